/*
 * Carries two requests to the terms service, one adding a terms event and one checking for its
 * acknowledgement, over a single connection made on first use and kept until the client is
 * destroyed. The interface table ties operation names to protocol methods, and the remote proxy
 * sends its calls under the same names. Each request gives its completion to both the error
 * handler and the reply, so a failed connection still gets an answer. The error builders turn
 * codes and exceptions into errors of one domain.
 */
#include "platform/kits/registry/VXTermsAcknowledgementRegistry.h"

#include "platform/ipc/KQQIPCLastingInterface.h"

KQ_REGISTER_CLASS(VXTermsAcknowledgementRegistry)

namespace {
// The table and the proxy's calls must use the same names, so both take them from these constants.
// Changing one alters what goes between client and daemon, and both sides must change together.
constexpr const char* kAdd = "add:forDeviceID:withCompletion:";
constexpr const char* kCheck = "checkForAcknowledgement:forDeviceID:withCompletion:";

const char* textFor(VXTermsAcknowledgementRegistryError code) {
    switch (code) {
        case VXTermsAcknowledgementRegistryError::RequestFailed: return "The terms request could not be carried out.";
        case VXTermsAcknowledgementRegistryError::ServiceUnavailable: return "The terms service is not available.";
        case VXTermsAcknowledgementRegistryError::WrongDevice: return "The terms were not shown on this phone.";
        case VXTermsAcknowledgementRegistryError::NoActiveWatch: return "No active watch has that pairing ID.";
        case VXTermsAcknowledgementRegistryError::WatchNotConnected: return "The watch is not connected.";
    }
    // Reached only by a number cast to the enum that matches none of its cases. With no default in
    // the switch, compilers can warn when a new code lacks a text.
    return "Unknown terms error.";
}
}  // namespace

void VXTermsAcknowledgementRegistryRemote::addForDeviceIDWithCompletion(std::shared_ptr<VXTermsEvent> event, KQUUID pairingID,
                                                                        std::function<void(KQErrorRef)> completion) {
    call(kAdd, event, pairingID, std::move(completion));
}

void VXTermsAcknowledgementRegistryRemote::checkForAcknowledgementForDeviceIDWithCompletion(
    std::shared_ptr<VXTermsEvent> event, KQUUID pairingID, std::function<void(bool, KQErrorRef)> completion) {
    call(kCheck, event, pairingID, std::move(completion));
}

std::shared_ptr<VXTermsAcknowledgementRegistry> VXTermsAcknowledgementRegistry::init() {
    return std::shared_ptr<VXTermsAcknowledgementRegistry>(new VXTermsAcknowledgementRegistry());
}

VXTermsAcknowledgementRegistry::~VXTermsAcknowledgementRegistry() {
    // There is no connection when no request was ever made, hence the check.
    if (connection_) connection_->invalidate();
}

std::shared_ptr<KQQIPCInterface> VXTermsAcknowledgementRegistry::interface() {
    using P = VXTermsAcknowledgementRegistryProtocol;
    // Built on the first call and reused after that, so every connection in the process shares one
    // table.
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<P, VXTermsAcknowledgementRegistryRemote>(
        "VXTermsAcknowledgementRegistry", {
                                              KQQIPCOperation(kAdd, &P::addForDeviceIDWithCompletion),
                                              KQQIPCOperation(kCheck, &P::checkForAcknowledgementForDeviceIDWithCompletion),
                                          }));
    return iface;
}

KQErrorRef VXTermsAcknowledgementRegistry::errorWithEnum(VXTermsAcknowledgementRegistryError code) {
    // The enum's number becomes the error code as it stands: WrongDevice gives code 6 with its
    // text as the description. Renumbering the enum would change what clients see.
    return KQError::make(VXTermsAcknowledgementRegistryErrorDomain, static_cast<int64_t>(code),
                         {{KQLocalizedDescriptionKey, textFor(code)}});
}

KQErrorRef VXTermsAcknowledgementRegistry::errorWithException(const std::exception& exception) {
    // Every exception is reported as RequestFailed, code 1, with the general text as its
    // description. The exception's own message goes under a separate key, where it can be logged
    // without replacing that text.
    return KQError::make(VXTermsAcknowledgementRegistryErrorDomain,
                         static_cast<int64_t>(VXTermsAcknowledgementRegistryError::RequestFailed),
                         {{KQLocalizedDescriptionKey, textFor(VXTermsAcknowledgementRegistryError::RequestFailed)},
                          {"KQExceptionReason", std::string(exception.what())}});
}

std::shared_ptr<KQQIPCConnection> VXTermsAcknowledgementRegistry::connection() {
    // Held through the whole set-up, so two first requests on different threads cannot each make a
    // connection.
    std::lock_guard lock(mutex_);
    if (!connection_) {
        connection_ = KQQIPCConnection::initWithServiceName(VXTermsAcknowledgementRegistryServiceName);
        // The interface is set before resume, so the connection knows its operations before it
        // starts to carry messages.
        connection_->setRemoteObjectInterface(interface());
        connection_->resume();
    }
    return connection_;
}

// The connection runs either the reply or the error handler of a call.
void VXTermsAcknowledgementRegistry::addForDeviceIDWithCompletion(const std::shared_ptr<VXTermsEvent>& event,
                                                                  const KQUUID& pairingID,
                                                                  std::function<void(KQErrorRef)> completion) {
    // The wrapper allows an empty completion, since calling an empty std::function would throw. It
    // is copied into both the error handler and the reply.
    auto done = [completion = std::move(completion)](KQErrorRef error) {
        if (completion) completion(std::move(error));
    };
    connection()
        ->remoteObjectProxyWithErrorHandler<VXTermsAcknowledgementRegistryProtocol>(done)
        ->addForDeviceIDWithCompletion(event, pairingID, done);
}

void VXTermsAcknowledgementRegistry::checkForAcknowledgementForDeviceIDWithCompletion(
    const std::shared_ptr<VXTermsEvent>& event, const KQUUID& pairingID, std::function<void(bool, KQErrorRef)> completion) {
    auto done = [completion = std::move(completion)](bool accepted, KQErrorRef error) {
        if (completion) completion(accepted, std::move(error));
    };
    connection()
        ->remoteObjectProxyWithErrorHandler<VXTermsAcknowledgementRegistryProtocol>(
            [done](KQErrorRef error) { done(false, std::move(error)); })
        ->checkForAcknowledgementForDeviceIDWithCompletion(event, pairingID, done);
}
