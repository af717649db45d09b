#include "registry/store/VXTermsAcknowledgementRegistryProxy.h"

#include "platform/core/KQFormat.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/store/VXOSTransaction.h"

KQ_REGISTER_CLASS(VXTermsAcknowledgementRegistryProxy)

namespace {
constexpr const char* kAddOperation = "add:forDeviceID:withCompletion:";
constexpr const char* kCheckOperation = "checkForAcknowledgement:forDeviceID:withCompletion:";

KQValue described(const std::shared_ptr<VXTermsEvent>& event) { return event ? KQValue(event) : KQValue(); }
}  // namespace

std::shared_ptr<VXTermsAcknowledgementRegistryProxy> VXTermsAcknowledgementRegistryProxy::init() {
    return std::shared_ptr<VXTermsAcknowledgementRegistryProxy>(new VXTermsAcknowledgementRegistryProxy());
}

std::shared_ptr<KQQIPCInterface> VXTermsAcknowledgementRegistryProxy::serverExportedInterface() const {
    return VXTermsAcknowledgementRegistry::interface();
}

std::shared_ptr<VXTermsAcknowledgementRegistryProtocol> VXTermsAcknowledgementRegistryProxy::registryDelegate() const {
    return std::dynamic_pointer_cast<VXTermsAcknowledgementRegistryProtocol>(target());
}

std::shared_ptr<VXTermsAcknowledgementRegistryProtocol> VXTermsAcknowledgementRegistryProxy::prepare(
    const std::shared_ptr<VXTermsEvent>& event) const {
    if (!event) throw KQException(KQInvalidArgumentException, "a terms request needs a terms event");
    auto service = registryDelegate();
    if (!service) throw KQException(KQInvalidArgumentException, "the terms service is gone");
    event->setWritable(true);
    std::string path = appPath();
    event->_setLoggingProcessName(path.substr(path.rfind('/') + 1));
    return service;
}

void VXTermsAcknowledgementRegistryProxy::addForDeviceIDWithCompletion(std::shared_ptr<VXTermsEvent> event, KQUUID pairingID,
                                                                       std::function<void(KQErrorRef)> completion) {
    logCaller(kAddOperation, KQFormat("VXTermsAcknowlegementRegistryProxy: add:(%@) forDeviceID:(%@)", described(event), KQValue(pairingID)));
    // Held until the completion has run.
    auto token = std::make_shared<std::shared_ptr<VXOSTransaction>>(VXOSTransaction::transactionWithName("addTerms"));
    try {
        auto service = prepare(event);
        VXQueue::registryDaemonQueue()->dispatchAsync([service, event, pairingID, completion, token] {
            service->addForDeviceIDWithCompletion(event, pairingID, [event, pairingID, completion, token](KQErrorRef error) {
                KQLogDefault(vx_daemon_log(), "VXTermsAcknowlegementRegistryProxy: add:(%@) forDeviceID:(%@) completed with error %@",
                             described(event), KQValue(pairingID), error ? KQValue(error->description()) : KQValue());
                if (completion) completion(error);
                token->reset();
            });
        });
    } catch (const std::exception& e) {
        KQLogDefault(vx_daemon_log(), "VXTermsAcknowlegementRegistryProxy: add:(%@) forDeviceID:(%@) completed with exception %@",
                     described(event), KQValue(pairingID), std::string(e.what()));
        if (completion) completion(VXTermsAcknowledgementRegistry::errorWithException(e));
        token->reset();
    }
}

void VXTermsAcknowledgementRegistryProxy::checkForAcknowledgementForDeviceIDWithCompletion(
    std::shared_ptr<VXTermsEvent> event, KQUUID pairingID, std::function<void(bool, KQErrorRef)> completion) {
    logCaller(kCheckOperation, KQFormat("VXTermsAcknowlegementRegistryProxy: checkForAcknowledgement:(%@) forDeviceID:(%@)",
                                        described(event), KQValue(pairingID)));
    // Held until the completion has run.
    auto token = std::make_shared<std::shared_ptr<VXOSTransaction>>(VXOSTransaction::transactionWithName("checkTerms"));
    try {
        auto service = prepare(event);
        VXQueue::registryDaemonQueue()->dispatchAsync([service, event, pairingID, completion, token] {
            service->checkForAcknowledgementForDeviceIDWithCompletion(
                event, pairingID, [event, pairingID, completion, token](bool accepted, KQErrorRef error) {
                    KQLogDefault(vx_daemon_log(),
                                 "VXTermsAcknowlegementRegistryProxy: checkForAcknowledgement:(%@) forDeviceID:(%@) accepted=%@ error=%@",
                                 described(event), KQValue(pairingID), std::string(accepted ? "YES" : "NO"),
                                 error ? KQValue(error->description()) : KQValue());
                    if (completion) completion(accepted, error);
                    token->reset();
                });
        });
    } catch (const std::exception& e) {
        KQLogDefault(vx_daemon_log(),
                     "VXTermsAcknowlegementRegistryProxy: checkForAcknowledgement:(%@) forDeviceID:(%@) accepted=NO error=%@",
                     described(event), KQValue(pairingID), std::string(e.what()));
        if (completion) completion(false, VXTermsAcknowledgementRegistry::errorWithException(e));
        token->reset();
    }
}
