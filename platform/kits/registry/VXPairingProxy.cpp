#include "platform/kits/registry/VXPairingProxy.h"

#include "platform/core/KQShared.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"

KQ_REGISTER_CLASS(VXPairingProxy)

namespace {
struct PairingInterfaces {
    std::mutex mutex;
    std::shared_ptr<KQQIPCInterface> exported;
    std::shared_ptr<KQQIPCInterface> clientRemote;
    // The last join made, by its parts.
    std::shared_ptr<KQQIPCInterface> joinedAccess;
    std::shared_ptr<KQQIPCInterface> joinedPairing;
    std::shared_ptr<KQQIPCInterface> joined;
};

PairingInterfaces& interfaces() {
    static PairingInterfaces shared;
    static const bool hooked = [] {
        kq::detail::addTestResetHook([] {
            std::lock_guard lock(shared.mutex);
            shared.exported.reset();
            shared.clientRemote.reset();
            shared.joinedAccess.reset();
            shared.joinedPairing.reset();
            shared.joined.reset();
        });
        return true;
    }();
    (void)hooked;
    return shared;
}
}  // namespace

std::shared_ptr<VXPairingProxy> VXPairingProxy::init() { return std::shared_ptr<VXPairingProxy>(new VXPairingProxy()); }

std::shared_ptr<KQQIPCInterface> VXPairingProxy::serverExportedInterface() const {
    auto access = registryAccessInterface();
    auto& shared = interfaces();
    std::lock_guard lock(shared.mutex);
    if (!access || !shared.exported) return access ? access : shared.exported;
    if (shared.joined && shared.joinedAccess == access && shared.joinedPairing == shared.exported) return shared.joined;
    shared.joined = KQQIPCInterface::interfaceByJoining(access->protocolName() + "+" + shared.exported->protocolName(),
                                                        {access, shared.exported});
    shared.joinedAccess = access;
    shared.joinedPairing = shared.exported;
    return shared.joined;
}

std::shared_ptr<KQQIPCInterface> VXPairingProxy::clientRemoteObjectInterface() const {
    std::lock_guard lock(interfaces().mutex);
    return interfaces().clientRemote;
}

void VXPairingProxy::setPairingInterfaces(std::shared_ptr<KQQIPCInterface> exported,
                                          std::shared_ptr<KQQIPCInterface> clientRemote) {
    std::lock_guard lock(interfaces().mutex);
    interfaces().exported = std::move(exported);
    interfaces().clientRemote = std::move(clientRemote);
}

bool VXPairingProxy::_allowsTestHooks() const { return VXIsInternalInstall() && hasEntitlement(VXRegistryEntitlementInternal); }

bool VXPairingProxy::_allowsUnpairWithOptions(const KQDictionary& options) const {
    if (!hasEntitlement(VXRegistryEntitlementPairUnpairObliterate)) return false;
    return !options.get(VXUnpairOptionBrick).boolValue() || hasEntitlement(VXRegistryEntitlementUnpairWithBrick);
}

void VXPairingProxy::forward(const char* operation, Hook hook, bool allowed, std::function<void()> refuse,
                             std::function<void(VXQIPCPairingDelegate&)> call) {
    if (!allowed) {
        KQLogError(vx_framework_log(), "client %{public}@ is not entitled to %{public}s", appPath(), operation);
        if (refuse) refuse();
        return;
    }
    auto daemon = targetAs<VXQIPCPairingDelegate>();
    if (!daemon) return;
    auto services = targetAs<VXPairingServicesDelegate>();
    auto self = std::static_pointer_cast<VXPairingProxy>(shared_from_this());
    auto work = [self, services, daemon, hook, call = std::move(call)] {
        if (services && hook) ((*services).*hook)(self);
        call(*daemon);
    };
    KQQueueRef queue = services ? services->pairingQueue() : nullptr;
    if (queue) queue->async(std::move(work));
    else work();
}

void VXPairingProxy::qipcBeginDiscoveryWithBlock(Done reply) {
    auto send = throughConnection(std::move(reply));
    forward("qipcBeginDiscoveryWithBlock:", &VXPairingServicesDelegate::proxyWillBeginDiscovering, true, nullptr,
            [=](VXQIPCPairingDelegate& daemon) mutable { daemon.qipcBeginDiscoveryWithBlock(send); });
}

void VXPairingProxy::qipcEndDiscoveryWithBlock(Done reply) {
    auto send = throughConnection(std::move(reply));
    forward("qipcEndDiscoveryWithBlock:", &VXPairingServicesDelegate::proxyWillEndDiscovering, true, nullptr,
            [=](VXQIPCPairingDelegate& daemon) mutable { daemon.qipcEndDiscoveryWithBlock(send); });
}

void VXPairingProxy::qipcSubmitServerRequestReportWithRequestTypeDurationErrorCodeBlock(std::string requestType, double duration, uint32_t errorCode, Done reply) {
    auto send = throughConnection(std::move(reply));
    forward("qipcSubmitServerRequestReportWithRequestType:duration:errorCode:block:", nullptr, true, nullptr,
            [=](VXQIPCPairingDelegate& daemon) mutable { daemon.qipcSubmitServerRequestReportWithRequestTypeDurationErrorCodeBlock(std::move(requestType), duration, errorCode, send); });
}

void VXPairingProxy::qipcSubmitVexlinPairingReport(Done reply) {
    auto send = throughConnection(std::move(reply));
    forward("qipcSubmitVexlinPairingReport:", nullptr, true, nullptr,
            [=](VXQIPCPairingDelegate& daemon) mutable { daemon.qipcSubmitVexlinPairingReport(send); });
}

void VXPairingProxy::qipcPairingClientDidEnterPhaseWithBlock(std::string phase, Done reply) {
    auto send = throughConnection(std::move(reply));
    forward("qipcPairingClientDidEnterPhase:withBlock:", nullptr, true, nullptr,
            [=](VXQIPCPairingDelegate& daemon) mutable { daemon.qipcPairingClientDidEnterPhaseWithBlock(std::move(phase), send); });
}

void VXPairingProxy::qipcSuspendPairingClientCrashMonitoring(Done reply) {
    auto send = throughConnection(std::move(reply));
    forward("qipcSuspendPairingClientCrashMonitoring:", &VXPairingServicesDelegate::proxyRequestsSuspensionOfCrashMonitoring, true, nullptr,
            [=](VXQIPCPairingDelegate& daemon) mutable { daemon.qipcSuspendPairingClientCrashMonitoring(send); });
}

void VXPairingProxy::qipcResumePairingClientCrashMonitoring(Done reply) {
    auto send = throughConnection(std::move(reply));
    forward("qipcResumePairingClientCrashMonitoring:", &VXPairingServicesDelegate::proxyRequestsResumptionOfCrashMonitoring, true, nullptr,
            [=](VXQIPCPairingDelegate& daemon) mutable { daemon.qipcResumePairingClientCrashMonitoring(send); });
}

void VXPairingProxy::qipcCheckIfFlaggedForRecoveryWithCompletion(std::function<void(bool, KQErrorRef)> reply) {
    auto send = throughConnection(std::move(reply));
    forward("qipcCheckIfFlaggedForRecoveryWithCompletion:", nullptr, true, nullptr,
            [=](VXQIPCPairingDelegate& daemon) mutable { daemon.qipcCheckIfFlaggedForRecoveryWithCompletion(send); });
}

void VXPairingProxy::qipcClearRecoveryFlagWithCompletion(ErrorReply reply) {
    auto send = throughConnection(std::move(reply));
    forward("qipcClearRecoveryFlagWithCompletion:", nullptr, true, [send] { send(vxGetPairingError(5)); },
            [=](VXQIPCPairingDelegate& daemon) mutable { daemon.qipcClearRecoveryFlagWithCompletion(send); });
}

void VXPairingProxy::qipcRetriggerUnpairInfoDialogWithBlock(Done reply) {
    auto send = throughConnection(std::move(reply));
    forward("qipcRetriggerUnpairInfoDialogWithBlock:", nullptr, true, nullptr,
            [=](VXQIPCPairingDelegate& daemon) mutable { daemon.qipcRetriggerUnpairInfoDialogWithBlock(send); });
}

void VXPairingProxy::qipcPairWithSimulatorWithCompletion(std::string simulatorID, ErrorReply reply) {
    auto send = throughConnection(std::move(reply));
    forward("qipcPairWithSimulator:withCompletion:", nullptr, true, [send] { send(vxGetPairingError(5)); },
            [=](VXQIPCPairingDelegate& daemon) mutable { daemon.qipcPairWithSimulatorWithCompletion(std::move(simulatorID), send); });
}

void VXPairingProxy::qipcUnpairWithSimulatorWithCompletion(std::string simulatorID, ErrorReply reply) {
    auto send = throughConnection(std::move(reply));
    forward("qipcUnpairWithSimulator:withCompletion:", nullptr, true, [send] { send(vxGetPairingError(5)); },
            [=](VXQIPCPairingDelegate& daemon) mutable { daemon.qipcUnpairWithSimulatorWithCompletion(std::move(simulatorID), send); });
}

void VXPairingProxy::qipcSwitchToSimulatorWithCompletion(std::string simulatorID, ErrorReply reply) {
    auto send = throughConnection(std::move(reply));
    forward("qipcSwitchToSimulator:withCompletion:", nullptr, true, [send] { send(vxGetPairingError(5)); },
            [=](VXQIPCPairingDelegate& daemon) mutable { daemon.qipcSwitchToSimulatorWithCompletion(std::move(simulatorID), send); });
}

void VXPairingProxy::qipcFakeTwinSyncIsCompleteWithCompletion(ErrorReply reply) {
    auto send = throughConnection(std::move(reply));
    forward("qipcFakeTwinSyncIsCompleteWithCompletion:", nullptr, _allowsTestHooks(), [send] { send(vxGetPairingError(5)); },
            [=](VXQIPCPairingDelegate& daemon) mutable { daemon.qipcFakeTwinSyncIsCompleteWithCompletion(send); });
}

void VXPairingProxy::qipcKeepPhoneUnlockedInternalTestSPI(ErrorReply reply) {
    auto send = throughConnection(std::move(reply));
    forward("qipcKeepPhoneUnlockedInternalTestSPI:", nullptr, _allowsTestHooks(), [send] { send(vxGetPairingError(5)); },
            [=](VXQIPCPairingDelegate& daemon) mutable { daemon.qipcKeepPhoneUnlockedInternalTestSPI(send); });
}

void VXPairingProxy::qipcStartPairingWithAdvertisedNameOOBKeyOperationHasBegun(std::string advertisedName, KQData oobKey, ErrorReply operationHasBegun) {
    auto send = throughConnection(std::move(operationHasBegun));
    forward("qipcStartPairingWithAdvertisedName:oobKey:operationHasBegun:", &VXPairingServicesDelegate::proxyWillBeginPairing, hasEntitlement(VXRegistryEntitlementPairUnpairObliterate), [send] { send(vxGetPairingError(5)); },
            [=](VXQIPCPairingDelegate& daemon) mutable { daemon.qipcStartPairingWithAdvertisedNameOOBKeyOperationHasBegun(std::move(advertisedName), std::move(oobKey), send); });
}

void VXPairingProxy::qipcAbortPairingWithReasonOperationHasBegun(std::string reason, ErrorReply operationHasBegun) {
    auto send = throughConnection(std::move(operationHasBegun));
    forward("qipcAbortPairingWithReason:operationHasBegun:", &VXPairingServicesDelegate::proxyWillAbortPairing, hasEntitlement(VXRegistryEntitlementPairUnpairObliterate), [send] { send(vxGetPairingError(5)); },
            [=](VXQIPCPairingDelegate& daemon) mutable { daemon.qipcAbortPairingWithReasonOperationHasBegun(std::move(reason), send); });
}

void VXPairingProxy::qipcUnpairWithDeviceIDOptionsOperationHasBegun(KQUUID pairingID, KQDictionary options, ErrorReply operationHasBegun) {
    auto send = throughConnection(std::move(operationHasBegun));
    forward("qipcUnpairWithDeviceID:options:operationHasBegun:", &VXPairingServicesDelegate::proxyWillBeginUnpairing, _allowsUnpairWithOptions(options), [send] { send(vxGetPairingError(5)); },
            [=](VXQIPCPairingDelegate& daemon) mutable { daemon.qipcUnpairWithDeviceIDOptionsOperationHasBegun(pairingID, std::move(options), send); });
}

void VXPairingProxy::qipcSwitchActiveDeviceWithDeviceIDOperationHasBegun(KQUUID pairingID, ErrorReply operationHasBegun) {
    auto send = throughConnection(std::move(operationHasBegun));
    forward("qipcSwitchActiveDeviceWithDeviceID:operationHasBegun:", nullptr, hasEntitlement(VXRegistryEntitlementPairUnpairObliterate), [send] { send(vxGetPairingError(5)); },
            [=](VXQIPCPairingDelegate& daemon) mutable { daemon.qipcSwitchActiveDeviceWithDeviceIDOperationHasBegun(pairingID, send); });
}

void VXPairingProxy::qipcBeginMigrationWithDeviceIDPasscodeOperationHasBegun(KQUUID pairingID, std::string passcode, ErrorReply operationHasBegun) {
    auto send = throughConnection(std::move(operationHasBegun));
    forward("qipcBeginMigrationWithDeviceID:passcode:operationHasBegun:", nullptr, hasEntitlement(VXRegistryEntitlementPairUnpairObliterate), [send] { send(vxGetPairingError(5)); },
            [=](VXQIPCPairingDelegate& daemon) mutable { daemon.qipcBeginMigrationWithDeviceIDPasscodeOperationHasBegun(pairingID, std::move(passcode), send); });
}

void VXPairingProxy::qipcBeginWatchPushingWithCompletion(ErrorReply reply) {
    auto send = throughConnection(std::move(reply));
    forward("qipcBeginWatchPushingWithCompletion:", &VXPairingServicesDelegate::proxyWillBeginPushing, hasEntitlement(VXRegistryEntitlementPairUnpairObliterate), [send] { send(vxGetPairingError(5)); },
            [=](VXQIPCPairingDelegate& daemon) mutable { daemon.qipcBeginWatchPushingWithCompletion(send); });
}

void VXPairingProxy::qipcEndWatchPushingWithCompletion(ErrorReply reply) {
    auto send = throughConnection(std::move(reply));
    forward("qipcEndWatchPushingWithCompletion:", &VXPairingServicesDelegate::proxyWillEndPushing, hasEntitlement(VXRegistryEntitlementPairUnpairObliterate), [send] { send(vxGetPairingError(5)); },
            [=](VXQIPCPairingDelegate& daemon) mutable { daemon.qipcEndWatchPushingWithCompletion(send); });
}
