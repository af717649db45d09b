/*
 * Stands between a client's connection and the daemon's pairing code: each request is checked
 * against the client's entitlements, announced to the pairing services where a hook exists for it,
 * and passed on to the daemon object. The request methods share one shape, wrapping the reply with
 * throughConnection() if there is one and leaving the rest to forward(). Hook and daemon call run
 * together on the services' pairing queue when there is one. The interfaces offered to clients are
 * shared by all proxies and sit behind one mutex.
 */
#include "platform/kits/registry/VXPairingProxy.h"

#include "platform/ipc/KQCallerLines.h"
#include "platform/kits/registry/VXWatchPairingExtendedMetadata.h"

#include "platform/core/KQShared.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"

KQ_REGISTER_CLASS(VXPairingProxy)

namespace {
// State shared by all proxies of the process; the mutex guards every pointer in it.
struct PairingInterfaces {
    std::mutex mutex;
    std::shared_ptr<KQQIPCInterface> exported;
    std::shared_ptr<KQQIPCInterface> clientRemote;
    // The last join made, by its parts.
    std::shared_ptr<KQQIPCInterface> joinedAccess;
    // Kept next to the joined interface as its key: a join is reused only while both of its parts
    // are still the same objects.
    std::shared_ptr<KQQIPCInterface> joinedPairing;
    std::shared_ptr<KQQIPCInterface> joined;
};

// Returns the shared state and, on the first call, registers a hook that empties it between tests.
// The static initializer makes that registration happen once, even if several threads get here
// together.
PairingInterfaces& interfaces() {
    static PairingInterfaces shared;
    static const bool hooked = [] {
        kq::detail::addTestResetHook([] {
            // The hook takes the same lock as the readers and clears the join together with its
            // parts, so no later call can be handed a join of interfaces that were reset.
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

// Clients see registry access and pairing as one interface, so the two are joined here, and the
// result is kept because connections ask for it again and again.
std::shared_ptr<KQQIPCInterface> VXPairingProxy::serverExportedInterface() const {
    // Fetched before the lock is taken, so registryAccessInterface() doesn't run under the shared
    // mutex.
    auto access = registryAccessInterface();
    auto& shared = interfaces();
    std::lock_guard lock(shared.mutex);
    // With only one part present, that part is returned unjoined; with neither, the result is
    // null.
    if (!access || !shared.exported) return access ? access : shared.exported;
    // Compared by identity: a new access or pairing interface makes a new join, and the old one
    // lives on only with whoever still holds it.
    if (shared.joined && shared.joinedAccess == access && shared.joinedPairing == shared.exported) return shared.joined;
    // The protocol name of the join is made of both names with a plus sign, access first.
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

// Replaces both interfaces under one lock, so a reader can't see one half of a pair. The cached
// join isn't cleared here; the identity check in serverExportedInterface() notices the change.
void VXPairingProxy::setPairingInterfaces(std::shared_ptr<KQQIPCInterface> exported,
                                          std::shared_ptr<KQQIPCInterface> clientRemote) {
    std::lock_guard lock(interfaces().mutex);
    interfaces().exported = std::move(exported);
    interfaces().clientRemote = std::move(clientRemote);
}

// Two conditions at once: the install must be an internal one and the client must hold the
// internal entitlement. Either alone isn't enough.
bool VXPairingProxy::_allowsTestHooks() const {
    return VXIsInternalInstall() && hasEntitlement(VXRegistryEntitlementInternal);
}

// Unpairing needs the pairing entitlement in any case, and a brick request needs a second one on
// top. With the option at 1 the client must hold both; with 0, or without the option, the first is
// enough.
bool VXPairingProxy::_allowsUnpairWithOptions(const KQDictionary& options) const {
    if (!hasEntitlement(VXRegistryEntitlementPairUnpairObliterate)) return false;
    // An option counts only as a number, as the unpair flow reads it.
    const KQValue brick = options.get(VXUnpairOptionBrick);
    const bool bricks = brick.isNumber() && brick.boolValue();
    return !bricks || hasEntitlement(VXRegistryEntitlementUnpairWithBrick);
}

// The one way from a request to the daemon. The arguments are the name for the log, the hook to
// run first (null for none), the verdict on the client, how to answer a refusal (null where there
// is nothing to answer), and the call itself.
void VXPairingProxy::forward(const char* operation, Hook hook, bool allowed, std::function<void()> refuse,
                             std::function<void(VXQIPCPairingDelegate&)> call) {
    // The verdict was worked out by the caller, on the thread the request came in on, before
    // anything is queued. A refused request reaches neither the hook nor the daemon.
    if (!allowed) {
        KQCallerLogError(vx_framework_log(), "client %{public}@ is not entitled to %{public}s", appPath(), operation);
        if (refuse) refuse();
        return;
    }
    auto daemon = targetAs<VXQIPCPairingDelegate>();
    if (!daemon) return;
    auto services = targetAs<VXPairingServicesDelegate>();
    auto self = std::static_pointer_cast<VXPairingProxy>(shared_from_this());
    // The block owns the proxy, the services and the daemon object, so all of them outlive the
    // wait on the queue even if the connection goes away first.
    auto work = [self, services, daemon, hook, call = std::move(call)] {
        // Hook first, so that the services can prepare before the daemon acts. Both run in the
        // same block, so on a serial queue nothing can slip in between them.
        if (services && hook) ((*services).*hook)(self);
        call(*daemon);
    };
    // Without services, or with services that have no queue, the work runs right here and the
    // daemon has been called by the time the method returns.
    KQQueueRef queue = services ? services->pairingQueue() : nullptr;
    if (queue)
        queue->async(std::move(work));
    else
        work();
}

void VXPairingProxy::qipcBeginDiscoveryWithBlock(Done reply) {
    // Wrapped before the check so that the refusal and the daemon's real answer go back to the
    // client by the same route. The other methods with a reply do the same.
    auto send = throughConnection(std::move(reply));
    forward(
        "qipcBeginDiscoveryWithBlock:", &VXPairingServicesDelegate::proxyWillBeginDiscovering, true, [send] { send(); },
        [=](VXQIPCPairingDelegate& daemon) { daemon.qipcBeginDiscoveryWithBlock(send); });
}

void VXPairingProxy::qipcEndDiscoveryWithBlock(Done reply) {
    auto send = throughConnection(std::move(reply));
    // The counterpart of the begin request, with its own hook, so the services hear of both ends
    // of a discovery.
    forward(
        "qipcEndDiscoveryWithBlock:", &VXPairingServicesDelegate::proxyWillEndDiscovering, true, [send] { send(); },
        [=](VXQIPCPairingDelegate& daemon) { daemon.qipcEndDiscoveryWithBlock(send); });
}

void VXPairingProxy::qipcSubmitServerRequestReportWithRequestTypeDurationErrorCodeBlock(std::string requestType,
                                                                                        double duration,
                                                                                        uint32_t errorCode,
                                                                                        Done reply) {
    auto send = throughConnection(std::move(reply));
    // No hook: the report goes to the daemon without the services being told, though still on
    // their queue.
    forward(
        "qipcSubmitServerRequestReportWithRequestType:duration:errorCode:block:", nullptr, true, [send] { send(); },
        [=](VXQIPCPairingDelegate& daemon) {
            daemon.qipcSubmitServerRequestReportWithRequestTypeDurationErrorCodeBlock(requestType, duration, errorCode,
                                                                                      send);
        });
}

void VXPairingProxy::qipcSubmitVexlinPairingReport(Done reply) {
    auto send = throughConnection(std::move(reply));
    forward(
        "qipcSubmitVexlinPairingReport:", nullptr, true, [send] { send(); },
        [=](VXQIPCPairingDelegate& daemon) { daemon.qipcSubmitVexlinPairingReport(send); });
}

void VXPairingProxy::qipcPairingClientDidEnterPhaseWithBlock(std::string phase, Done reply) {
    auto send = throughConnection(std::move(reply));
    // The phase is passed on as plain text; it isn't checked against a list here.
    forward(
        "qipcPairingClientDidEnterPhase:withBlock:", nullptr, true, [send] { send(); },
        [=](VXQIPCPairingDelegate& daemon) { daemon.qipcPairingClientDidEnterPhaseWithBlock(phase, send); });
}

void VXPairingProxy::qipcSuspendPairingClientCrashMonitoring(Done reply) {
    auto send = throughConnection(std::move(reply));
    // The services are told of the suspension before the daemon is, and the resumption below keeps
    // the same order.
    forward(
        "qipcSuspendPairingClientCrashMonitoring:",
        &VXPairingServicesDelegate::proxyRequestsSuspensionOfCrashMonitoring, true, [send] { send(); },
        [=](VXQIPCPairingDelegate& daemon) { daemon.qipcSuspendPairingClientCrashMonitoring(send); });
}

void VXPairingProxy::qipcResumePairingClientCrashMonitoring(Done reply) {
    auto send = throughConnection(std::move(reply));
    forward(
        "qipcResumePairingClientCrashMonitoring:", &VXPairingServicesDelegate::proxyRequestsResumptionOfCrashMonitoring,
        true, [send] { send(); },
        [=](VXQIPCPairingDelegate& daemon) { daemon.qipcResumePairingClientCrashMonitoring(send); });
}

void VXPairingProxy::qipcCheckIfFlaggedForRecoveryWithCompletion(std::function<void(bool, KQErrorRef)> reply) {
    auto send = throughConnection(std::move(reply));
    // The verdict is a constant true, so a refusal can't occur and null stands in its place. If
    // this request is ever given an entitlement check, it needs a refusal too, or a refused client
    // would wait for its reply.
    forward("qipcCheckIfFlaggedForRecoveryWithCompletion:", nullptr, true, nullptr,
            [=](VXQIPCPairingDelegate& daemon) { daemon.qipcCheckIfFlaggedForRecoveryWithCompletion(send); });
}

void VXPairingProxy::qipcClearRecoveryFlagWithCompletion(ErrorReply reply) {
    auto send = throughConnection(std::move(reply));
    forward(
        "qipcClearRecoveryFlagWithCompletion:", nullptr, true, [send] { send(vxGetPairingError(5)); },
        [=](VXQIPCPairingDelegate& daemon) { daemon.qipcClearRecoveryFlagWithCompletion(send); });
}

void VXPairingProxy::qipcRetriggerUnpairInfoDialogWithBlock(Done reply) {
    auto send = throughConnection(std::move(reply));
    forward(
        "qipcRetriggerUnpairInfoDialogWithBlock:", nullptr, true, [send] { send(); },
        [=](VXQIPCPairingDelegate& daemon) { daemon.qipcRetriggerUnpairInfoDialogWithBlock(send); });
}

void VXPairingProxy::qipcPairWithSimulatorWithCompletion(std::string simulatorID, ErrorReply reply) {
    auto send = throughConnection(std::move(reply));
    forward(
        "qipcPairWithSimulator:withCompletion:", nullptr, true, [send] { send(vxGetPairingError(5)); },
        [=](VXQIPCPairingDelegate& daemon) { daemon.qipcPairWithSimulatorWithCompletion(simulatorID, send); });
}

void VXPairingProxy::qipcUnpairWithSimulatorWithCompletion(std::string simulatorID, ErrorReply reply) {
    auto send = throughConnection(std::move(reply));
    forward(
        "qipcUnpairWithSimulator:withCompletion:", nullptr, true, [send] { send(vxGetPairingError(5)); },
        [=](VXQIPCPairingDelegate& daemon) { daemon.qipcUnpairWithSimulatorWithCompletion(simulatorID, send); });
}

void VXPairingProxy::qipcSwitchToSimulatorWithCompletion(std::string simulatorID, ErrorReply reply) {
    auto send = throughConnection(std::move(reply));
    forward(
        "qipcSwitchToSimulator:withCompletion:", nullptr, true, [send] { send(vxGetPairingError(5)); },
        [=](VXQIPCPairingDelegate& daemon) { daemon.qipcSwitchToSimulatorWithCompletion(simulatorID, send); });
}

void VXPairingProxy::qipcFakeTwinSyncIsCompleteWithCompletion(ErrorReply reply) {
    auto send = throughConnection(std::move(reply));
    // The verdict comes from the test hook rule and not from the pairing entitlement, so a client
    // that may pair still can't use this on an ordinary install.
    forward(
        "qipcFakeTwinSyncIsCompleteWithCompletion:", nullptr, _allowsTestHooks(),
        [send] { send(vxGetPairingError(5)); },
        [=](VXQIPCPairingDelegate& daemon) { daemon.qipcFakeTwinSyncIsCompleteWithCompletion(send); });
}

void VXPairingProxy::qipcKeepPhoneUnlockedInternalTestSPI(ErrorReply reply) {
    auto send = throughConnection(std::move(reply));
    // Held to the same test hook rule; a refused client gets error 5, as if the operation had
    // failed internally.
    forward(
        "qipcKeepPhoneUnlockedInternalTestSPI:", nullptr, _allowsTestHooks(), [send] { send(vxGetPairingError(5)); },
        [=](VXQIPCPairingDelegate& daemon) { daemon.qipcKeepPhoneUnlockedInternalTestSPI(send); });
}

void VXPairingProxy::qipcCompanionOOBDiscoverAndPairWithNameWithOutOfBandPairingKeyWithOptionsOperationHasBegun(
    std::string advertisedName, KQData oobKey, KQDictionary options, ErrorReply reply) {
    auto send = throughConnection(std::move(reply));
    forward(
        "qipcCompanionOOBDiscoverAndPairWithName:withOutOfBandPairingKey:withOptions:operationHasBegun:",
        &VXPairingServicesDelegate::proxyWillBeginPairing, hasEntitlement(VXRegistryEntitlementPairUnpairObliterate),
        [send] { send(vxGetPairingError(5)); },
        [=](VXQIPCPairingDelegate& daemon) {
            daemon.qipcCompanionOOBDiscoverAndPairWithNameWithOutOfBandPairingKeyWithOptionsOperationHasBegun(
                advertisedName, oobKey, options, send);
        });
}

void VXPairingProxy::qipcCompanionPasscodePairWithDeviceIDWithOptionsOperationHasBegun(KQUUID pairingID,
                                                                                       KQDictionary options,
                                                                                       ErrorReply reply) {
    auto send = throughConnection(std::move(reply));
    // Refused clients get code 5 rather than a code of their own; the entitlement problem shows
    // only in the log.
    forward(
        "qipcCompanionPasscodePairWithDeviceID:withOptions:operationHasBegun:",
        &VXPairingServicesDelegate::proxyWillBeginPairing, hasEntitlement(VXRegistryEntitlementPairUnpairObliterate),
        [send] { send(vxGetPairingError(5)); },
        [=](VXQIPCPairingDelegate& daemon) {
            // The ID isn't checked here; an unknown watch is left for the daemon to answer.
            daemon.qipcCompanionPasscodePairWithDeviceIDWithOptionsOperationHasBegun(pairingID, options, send);
        });
}

void VXPairingProxy::qipcTrovikOOBAdvertiseAndPairWithNameOperationHasBegun(std::string advertisedName,
                                                                            ErrorReply reply) {
    auto send = throughConnection(std::move(reply));
    // The advertising side of a pairing needs the same entitlement and runs the same hook as the
    // discovering side.
    forward(
        "qipcTrovikOOBAdvertiseAndPairWithName:operationHasBegun:", &VXPairingServicesDelegate::proxyWillBeginPairing,
        hasEntitlement(VXRegistryEntitlementPairUnpairObliterate), [send] { send(vxGetPairingError(5)); },
        [=](VXQIPCPairingDelegate& daemon) {
            daemon.qipcTrovikOOBAdvertiseAndPairWithNameOperationHasBegun(advertisedName, send);
        });
}

void VXPairingProxy::qipcTrovikPasscodeAdvertiseAndPairWithNameOperationHasBegun(std::string advertisedName,
                                                                                 ErrorReply reply) {
    auto send = throughConnection(std::move(reply));
    // Differs from the out-of-band form only in the daemon method it ends in.
    forward(
        "qipcTrovikPasscodeAdvertiseAndPairWithName:operationHasBegun:",
        &VXPairingServicesDelegate::proxyWillBeginPairing, hasEntitlement(VXRegistryEntitlementPairUnpairObliterate),
        [send] { send(vxGetPairingError(5)); },
        [=](VXQIPCPairingDelegate& daemon) {
            daemon.qipcTrovikPasscodeAdvertiseAndPairWithNameOperationHasBegun(advertisedName, send);
        });
}

void VXPairingProxy::qipcAbortPairingReasonWithBlock(std::string reason, Done reply) {
    auto send = throughConnection(std::move(reply));
    // The reply carries no error, so a refused client gets the same empty answer as one whose
    // abort went through; the log line is the only difference.
    forward(
        "qipcAbortPairingReason:withBlock:", &VXPairingServicesDelegate::proxyWillAbortPairing,
        hasEntitlement(VXRegistryEntitlementPairUnpairObliterate), [send] { send(); },
        [=](VXQIPCPairingDelegate& daemon) { daemon.qipcAbortPairingReasonWithBlock(reason, send); });
}

void VXPairingProxy::qipcNotifyPasscodeWithDeviceID(std::string passcode, KQUUID pairingID) {
    // There is no reply to wrap, hence the null refusal: a refused passkey is logged and the
    // client hears nothing.
    forward("qipcNotifyPasscode:withDeviceID:", nullptr, hasEntitlement(VXRegistryEntitlementPairUnpairObliterate),
            nullptr,
            [=](VXQIPCPairingDelegate& daemon) { daemon.qipcNotifyPasscodeWithDeviceID(passcode, pairingID); });
}

void VXPairingProxy::qipcEnterCompatibilityStateWithDeviceID(int64_t state, KQUUID pairingID) {
    // Also a one-way message. The state number is passed on as received.
    forward("qipcEnterCompatibilityState:withDeviceID:", nullptr,
            hasEntitlement(VXRegistryEntitlementPairUnpairObliterate), nullptr,
            [=](VXQIPCPairingDelegate& daemon) { daemon.qipcEnterCompatibilityStateWithDeviceID(state, pairingID); });
}

void VXPairingProxy::qipcWaitForWatchPairingExtendedMetadataForAdvertisedNameCompletion(std::string advertisedName,
                                                                                        MetadataReply reply) {
    auto send = throughConnection(std::move(reply));
    forward(
        "qipcWaitForWatchPairingExtendedMetadataForAdvertisedName:completion:", nullptr,
        hasEntitlement(VXRegistryEntitlementPairUnpairObliterate), [send] { send(false, nullptr); },
        [=](VXQIPCPairingDelegate& daemon) {
            daemon.qipcWaitForWatchPairingExtendedMetadataForAdvertisedNameCompletion(advertisedName, send);
        });
}

// A diagnostic that makes the daemon send as much as the client asks for: a test hook.
void VXPairingProxy::qipcPingActiveTrovikWithPriorityWithMessageSizeWithBlock(int32_t priority, uint64_t messageSize,
                                                                              PingReply reply) {
    auto send = throughConnection(std::move(reply));
    forward("qipcPingActiveTrovikWithPriority:withMessageSize:withBlock:", nullptr, _allowsTestHooks(),
            [send] { send(false, 0, 0); },
            [=](VXQIPCPairingDelegate& daemon) {
                daemon.qipcPingActiveTrovikWithPriorityWithMessageSizeWithBlock(priority, messageSize, send);
            });
}

void VXPairingProxy::qipcTriggerVersion4Workaround() {
    // Takes no arguments and gives no answer, so the lambda captures nothing and a refusal only
    // reaches the log.
    forward("qipcTriggerVersion4Workaround", nullptr, hasEntitlement(VXRegistryEntitlementPairUnpairObliterate), nullptr,
            [](VXQIPCPairingDelegate& daemon) { daemon.qipcTriggerVersion4Workaround(); });
}

void VXPairingProxy::qipcPairingShouldContinue() {
    // One-way like the passkey message: a client without the entitlement can't tell that its
    // go-ahead was dropped.
    forward("qipcPairingShouldContinue", nullptr, hasEntitlement(VXRegistryEntitlementPairUnpairObliterate), nullptr,
            [](VXQIPCPairingDelegate& daemon) { daemon.qipcPairingShouldContinue(); });
}

void VXPairingProxy::qipcBeginMigrationWithDeviceIDCompletion(KQUUID pairingID, ErrorReply reply) {
    auto send = throughConnection(std::move(reply));
    // Migration has no hook of its own, so the services aren't told before the daemon starts on
    // it.
    forward(
        "qipcBeginMigrationWithDeviceID:completion:", nullptr,
        hasEntitlement(VXRegistryEntitlementPairUnpairObliterate), [send] { send(vxGetPairingError(5)); },
        [=](VXQIPCPairingDelegate& daemon) { daemon.qipcBeginMigrationWithDeviceIDCompletion(pairingID, send); });
}

void VXPairingProxy::qipcBeginMigrationWithDeviceIDPasscodeWithBlock(KQUUID pairingID, std::string passcode,
                                                                     Done reply) {
    auto send = throughConnection(std::move(reply));
    // This form answers with a bare block where the other two carry an error, so a refusal can't
    // be told from success by the reply.
    forward(
        "qipcBeginMigrationWithDeviceID:passcode:withBlock:", nullptr,
        hasEntitlement(VXRegistryEntitlementPairUnpairObliterate), [send] { send(); },
        [=](VXQIPCPairingDelegate& daemon) {
            daemon.qipcBeginMigrationWithDeviceIDPasscodeWithBlock(pairingID, passcode, send);
        });
}

void VXPairingProxy::qipcBeginMigrationWithCompletion(ErrorReply reply) {
    auto send = throughConnection(std::move(reply));
    // Names no watch; which one is meant is left to the daemon.
    forward(
        "qipcBeginMigrationWithCompletion:", nullptr, hasEntitlement(VXRegistryEntitlementPairUnpairObliterate),
        [send] { send(vxGetPairingError(5)); },
        [=](VXQIPCPairingDelegate& daemon) { daemon.qipcBeginMigrationWithCompletion(send); });
}

void VXPairingProxy::qipcGetLastMigrationRequestPhoneNameWithCompletion(
    std::function<void(std::optional<std::string>)> reply) {
    auto send = throughConnection(std::move(reply));
    // Open to every client, so there is no refusal. The reply's optional lets the daemon say that
    // it has no name to give.
    forward("qipcGetLastMigrationRequestPhoneNameWithCompletion:", nullptr, true, nullptr,
            [=](VXQIPCPairingDelegate& daemon) { daemon.qipcGetLastMigrationRequestPhoneNameWithCompletion(send); });
}

void VXPairingProxy::qipcGetMigrationCountForPairingIDCompletion(KQUUID pairingID,
                                                                 std::function<void(int64_t, KQErrorRef)> reply) {
    auto send = throughConnection(std::move(reply));
    // Reading the count needs no entitlement, whereas starting a migration does.
    forward(
        "qipcGetMigrationCountForPairingID:completion:", nullptr, true, nullptr,
        [=](VXQIPCPairingDelegate& daemon) { daemon.qipcGetMigrationCountForPairingIDCompletion(pairingID, send); });
}

void VXPairingProxy::qipcScanForMigratableWatchesWithBlock(Done reply) {
    auto send = throughConnection(std::move(reply));
    // Scanning is held to the pairing entitlement although it only looks, unlike plain discovery,
    // which is open to every client.
    forward(
        "qipcScanForMigratableWatchesWithBlock:", nullptr, hasEntitlement(VXRegistryEntitlementPairUnpairObliterate),
        [send] { send(); }, [=](VXQIPCPairingDelegate& daemon) { daemon.qipcScanForMigratableWatchesWithBlock(send); });
}

void VXPairingProxy::qipcGetMigrationPairingCharacteristicReadDataWithCompletion(
    std::function<void(std::optional<KQData>)> reply) {
    auto send = throughConnection(std::move(reply));
    forward(
        "qipcGetMigrationPairingCharacteristicReadDataWithCompletion:", nullptr,
        hasEntitlement(VXRegistryEntitlementPairUnpairObliterate), [send] { send(std::nullopt); },
        [=](VXQIPCPairingDelegate& daemon) {
            daemon.qipcGetMigrationPairingCharacteristicReadDataWithCompletion(send);
        });
}

void VXPairingProxy::qipcPutMigrationChallengeCharacteristicWriteDataCompletion(KQData data, ErrorReply reply) {
    auto send = throughConnection(std::move(reply));
    // The data is handed on as it came; its contents aren't looked at here.
    forward(
        "qipcPutMigrationChallengeCharacteristicWriteData:completion:", nullptr,
        hasEntitlement(VXRegistryEntitlementPairUnpairObliterate), [send] { send(vxGetPairingError(5)); },
        [=](VXQIPCPairingDelegate& daemon) {
            daemon.qipcPutMigrationChallengeCharacteristicWriteDataCompletion(data, send);
        });
}

void VXPairingProxy::qipcStartWatchSetupPushWithBlock(Done reply) {
    auto send = throughConnection(std::move(reply));
    // The hook tells the services that pushing is about to begin; the stop request below has the
    // matching one.
    forward(
        "qipcStartWatchSetupPushWithBlock:", &VXPairingServicesDelegate::proxyWillBeginPushing,
        hasEntitlement(VXRegistryEntitlementPairUnpairObliterate), [send] { send(); },
        [=](VXQIPCPairingDelegate& daemon) { daemon.qipcStartWatchSetupPushWithBlock(send); });
}

void VXPairingProxy::qipcStopWatchSetupPushWithBlock(Done reply) {
    auto send = throughConnection(std::move(reply));
    // Needs the same entitlement as the start, so a client that could start the push can also end
    // it.
    forward(
        "qipcStopWatchSetupPushWithBlock:", &VXPairingServicesDelegate::proxyWillEndPushing,
        hasEntitlement(VXRegistryEntitlementPairUnpairObliterate), [send] { send(); },
        [=](VXQIPCPairingDelegate& daemon) { daemon.qipcStopWatchSetupPushWithBlock(send); });
}

void VXPairingProxy::qipcSwitchActiveDeviceWithDeviceIDIsMagicSwitchOperationHasCompleted(
    std::optional<KQUUID> pairingID, bool isMagicSwitch, ErrorReply reply) {
    auto send = throughConnection(std::move(reply));
    // The ID is optional and an empty one is passed on as such, not refused here. There is no hook
    // for a plain switch, in contrast to the form with an assertion below.
    forward(
        "qipcSwitchActiveDeviceWithDeviceID:isMagicSwitch:operationHasCompleted:", nullptr,
        hasEntitlement(VXRegistryEntitlementPairUnpairObliterate), [send] { send(vxGetPairingError(5)); },
        [=](VXQIPCPairingDelegate& daemon) {
            daemon.qipcSwitchActiveDeviceWithDeviceIDIsMagicSwitchOperationHasCompleted(pairingID, isMagicSwitch, send);
        });
}

void VXPairingProxy::qipcSwitchActiveDeviceWithDeviceIDWithAssertionHandler(
    std::optional<KQUUID> pairingID, std::function<void(KQErrorRef, std::optional<std::string>)> reply) {
    auto send = throughConnection(std::move(reply));
    forward(
        "qipcSwitchActiveDeviceWithDeviceID:withAssertionHandler:",
        &VXPairingServicesDelegate::proxyWillTakeSwitchAssertion,
        hasEntitlement(VXRegistryEntitlementPairUnpairObliterate), [send] { send(vxGetPairingError(5), std::nullopt); },
        [=](VXQIPCPairingDelegate& daemon) {
            daemon.qipcSwitchActiveDeviceWithDeviceIDWithAssertionHandler(pairingID, send);
        });
}

void VXPairingProxy::qipcInvalidateSwitchAssertionWithIdentifierBlock(std::string identifier, ErrorReply reply) {
    auto send = throughConnection(std::move(reply));
    // The identifier isn't tied to the client here; it goes to the daemon as given, under the
    // general pairing entitlement.
    forward(
        "qipcInvalidateSwitchAssertionWithIdentifier:block:", nullptr,
        hasEntitlement(VXRegistryEntitlementPairUnpairObliterate), [send] { send(vxGetPairingError(5)); },
        [=](VXQIPCPairingDelegate& daemon) {
            daemon.qipcInvalidateSwitchAssertionWithIdentifierBlock(identifier, send);
        });
}

void VXPairingProxy::qipcActiveDeviceAssertions(
    std::function<void(std::optional<KQUUID>, std::optional<KQArray>)> reply) {
    auto send = throughConnection(std::move(reply));
    // A plain read, open to every client. Both parts of the reply are optional, so the daemon can
    // leave out either.
    forward("qipcActiveDeviceAssertions:", nullptr, true, nullptr,
            [=](VXQIPCPairingDelegate& daemon) { daemon.qipcActiveDeviceAssertions(send); });
}

void VXPairingProxy::qipcGetLastSwitchIndex(std::function<void(uint64_t, KQErrorRef)> reply) {
    auto send = throughConnection(std::move(reply));
    // Open as well; the error beside the number lets the daemon report a failed read without
    // reserving an index for it.
    forward("qipcGetLastSwitchIndex:", nullptr, true, nullptr,
            [=](VXQIPCPairingDelegate& daemon) { daemon.qipcGetLastSwitchIndex(send); });
}

void VXPairingProxy::qipcUnpairWithDeviceIDWithOptionsOperationHasBegun(KQUUID pairingID, KQDictionary options,
                                                                        ErrorReply reply) {
    auto send = throughConnection(std::move(reply));
    forward(
        "qipcUnpairWithDeviceID:withOptions:operationHasBegun:", &VXPairingServicesDelegate::proxyWillBeginUnpairing,
        _allowsUnpairWithOptions(options), [send] { send(vxGetPairingError(5)); },
        [=](VXQIPCPairingDelegate& daemon) {
            daemon.qipcUnpairWithDeviceIDWithOptionsOperationHasBegun(pairingID, options, send);
        });
}
