#include "platform/kits/registry/VXQIPCPairingDelegate.h"

namespace {
std::vector<KQQIPCOperation> operations() {
    using P = VXQIPCPairingDelegate;
    return {
        KQQIPCOperation("qipcBeginDiscoveryWithBlock:", &P::qipcBeginDiscoveryWithBlock),
        KQQIPCOperation("qipcEndDiscoveryWithBlock:", &P::qipcEndDiscoveryWithBlock),
        KQQIPCOperation("qipcSubmitServerRequestReportWithRequestType:duration:errorCode:block:", &P::qipcSubmitServerRequestReportWithRequestTypeDurationErrorCodeBlock),
        KQQIPCOperation("qipcSubmitVexlinPairingReport:", &P::qipcSubmitVexlinPairingReport),
        KQQIPCOperation("qipcPairingClientDidEnterPhase:withBlock:", &P::qipcPairingClientDidEnterPhaseWithBlock),
        KQQIPCOperation("qipcSuspendPairingClientCrashMonitoring:", &P::qipcSuspendPairingClientCrashMonitoring),
        KQQIPCOperation("qipcResumePairingClientCrashMonitoring:", &P::qipcResumePairingClientCrashMonitoring),
        KQQIPCOperation("qipcCheckIfFlaggedForRecoveryWithCompletion:", &P::qipcCheckIfFlaggedForRecoveryWithCompletion),
        KQQIPCOperation("qipcClearRecoveryFlagWithCompletion:", &P::qipcClearRecoveryFlagWithCompletion),
        KQQIPCOperation("qipcRetriggerUnpairInfoDialogWithBlock:", &P::qipcRetriggerUnpairInfoDialogWithBlock),
        KQQIPCOperation("qipcPairWithSimulator:withCompletion:", &P::qipcPairWithSimulatorWithCompletion),
        KQQIPCOperation("qipcUnpairWithSimulator:withCompletion:", &P::qipcUnpairWithSimulatorWithCompletion),
        KQQIPCOperation("qipcSwitchToSimulator:withCompletion:", &P::qipcSwitchToSimulatorWithCompletion),
        KQQIPCOperation("qipcFakeTwinSyncIsCompleteWithCompletion:", &P::qipcFakeTwinSyncIsCompleteWithCompletion),
        KQQIPCOperation("qipcKeepPhoneUnlockedInternalTestSPI:", &P::qipcKeepPhoneUnlockedInternalTestSPI),
        KQQIPCOperation("qipcStartPairingWithAdvertisedName:oobKey:operationHasBegun:", &P::qipcStartPairingWithAdvertisedNameOOBKeyOperationHasBegun),
        KQQIPCOperation("qipcAbortPairingWithReason:operationHasBegun:", &P::qipcAbortPairingWithReasonOperationHasBegun),
        KQQIPCOperation("qipcUnpairWithDeviceID:options:operationHasBegun:", &P::qipcUnpairWithDeviceIDOptionsOperationHasBegun),
        KQQIPCOperation("qipcSwitchActiveDeviceWithDeviceID:operationHasBegun:", &P::qipcSwitchActiveDeviceWithDeviceIDOperationHasBegun),
        KQQIPCOperation("qipcBeginMigrationWithDeviceID:passcode:operationHasBegun:", &P::qipcBeginMigrationWithDeviceIDPasscodeOperationHasBegun),
        KQQIPCOperation("qipcBeginWatchPushingWithCompletion:", &P::qipcBeginWatchPushingWithCompletion),
        KQQIPCOperation("qipcEndWatchPushingWithCompletion:", &P::qipcEndWatchPushingWithCompletion),
    };
}

std::vector<KQQIPCOperation> clientOperations() {
    using C = VXQIPCPairingClientDelegate;
    return {
        KQQIPCOperation("qipcDeviceID:needsPasscode:", &C::qipcDeviceIDNeedsPasscode),
        KQQIPCOperation("qipcHasNewOOBKey:", &C::qipcHasNewOOBKey),
    };
}
}  // namespace

std::shared_ptr<KQQIPCInterface> VXQIPCPairingInterface::serverExportedInterface() {
    static const auto iface =
        KQQIPCInterface::interfaceWithProtocol<VXQIPCPairingDelegate, VXQIPCPairingRemote>("VXQIPCPairingDelegate", operations());
    return iface;
}

std::shared_ptr<KQQIPCInterface> VXQIPCPairingInterface::clientRemoteObjectInterface() {
    static const auto iface = KQQIPCInterface::interfaceWithProtocol<VXQIPCPairingClientDelegate, VXQIPCPairingClientRemote>(
        "VXQIPCPairingClientDelegate", clientOperations());
    return iface;
}

void VXQIPCPairingRemote::qipcBeginDiscoveryWithBlock(Done reply) { call("qipcBeginDiscoveryWithBlock:", std::move(reply)); }
void VXQIPCPairingRemote::qipcEndDiscoveryWithBlock(Done reply) { call("qipcEndDiscoveryWithBlock:", std::move(reply)); }
void VXQIPCPairingRemote::qipcSubmitServerRequestReportWithRequestTypeDurationErrorCodeBlock(std::string requestType, double duration, uint32_t errorCode, Done reply) { call("qipcSubmitServerRequestReportWithRequestType:duration:errorCode:block:", requestType, duration, errorCode, std::move(reply)); }
void VXQIPCPairingRemote::qipcSubmitVexlinPairingReport(Done reply) { call("qipcSubmitVexlinPairingReport:", std::move(reply)); }
void VXQIPCPairingRemote::qipcPairingClientDidEnterPhaseWithBlock(std::string phase, Done reply) { call("qipcPairingClientDidEnterPhase:withBlock:", phase, std::move(reply)); }
void VXQIPCPairingRemote::qipcSuspendPairingClientCrashMonitoring(Done reply) { call("qipcSuspendPairingClientCrashMonitoring:", std::move(reply)); }
void VXQIPCPairingRemote::qipcResumePairingClientCrashMonitoring(Done reply) { call("qipcResumePairingClientCrashMonitoring:", std::move(reply)); }
void VXQIPCPairingRemote::qipcCheckIfFlaggedForRecoveryWithCompletion(std::function<void(bool, KQErrorRef)> reply) { call("qipcCheckIfFlaggedForRecoveryWithCompletion:", std::move(reply)); }
void VXQIPCPairingRemote::qipcClearRecoveryFlagWithCompletion(ErrorReply reply) { call("qipcClearRecoveryFlagWithCompletion:", std::move(reply)); }
void VXQIPCPairingRemote::qipcRetriggerUnpairInfoDialogWithBlock(Done reply) { call("qipcRetriggerUnpairInfoDialogWithBlock:", std::move(reply)); }
void VXQIPCPairingRemote::qipcPairWithSimulatorWithCompletion(std::string simulatorID, ErrorReply reply) { call("qipcPairWithSimulator:withCompletion:", simulatorID, std::move(reply)); }
void VXQIPCPairingRemote::qipcUnpairWithSimulatorWithCompletion(std::string simulatorID, ErrorReply reply) { call("qipcUnpairWithSimulator:withCompletion:", simulatorID, std::move(reply)); }
void VXQIPCPairingRemote::qipcSwitchToSimulatorWithCompletion(std::string simulatorID, ErrorReply reply) { call("qipcSwitchToSimulator:withCompletion:", simulatorID, std::move(reply)); }
void VXQIPCPairingRemote::qipcFakeTwinSyncIsCompleteWithCompletion(ErrorReply reply) { call("qipcFakeTwinSyncIsCompleteWithCompletion:", std::move(reply)); }
void VXQIPCPairingRemote::qipcKeepPhoneUnlockedInternalTestSPI(ErrorReply reply) { call("qipcKeepPhoneUnlockedInternalTestSPI:", std::move(reply)); }
void VXQIPCPairingRemote::qipcStartPairingWithAdvertisedNameOOBKeyOperationHasBegun(std::string advertisedName, KQData oobKey, ErrorReply operationHasBegun) { call("qipcStartPairingWithAdvertisedName:oobKey:operationHasBegun:", advertisedName, oobKey, std::move(operationHasBegun)); }
void VXQIPCPairingRemote::qipcAbortPairingWithReasonOperationHasBegun(std::string reason, ErrorReply operationHasBegun) { call("qipcAbortPairingWithReason:operationHasBegun:", reason, std::move(operationHasBegun)); }
void VXQIPCPairingRemote::qipcUnpairWithDeviceIDOptionsOperationHasBegun(KQUUID pairingID, KQDictionary options, ErrorReply operationHasBegun) { call("qipcUnpairWithDeviceID:options:operationHasBegun:", pairingID, options, std::move(operationHasBegun)); }
void VXQIPCPairingRemote::qipcSwitchActiveDeviceWithDeviceIDOperationHasBegun(KQUUID pairingID, ErrorReply operationHasBegun) { call("qipcSwitchActiveDeviceWithDeviceID:operationHasBegun:", pairingID, std::move(operationHasBegun)); }
void VXQIPCPairingRemote::qipcBeginMigrationWithDeviceIDPasscodeOperationHasBegun(KQUUID pairingID, std::string passcode, ErrorReply operationHasBegun) { call("qipcBeginMigrationWithDeviceID:passcode:operationHasBegun:", pairingID, passcode, std::move(operationHasBegun)); }
void VXQIPCPairingRemote::qipcBeginWatchPushingWithCompletion(ErrorReply reply) { call("qipcBeginWatchPushingWithCompletion:", std::move(reply)); }
void VXQIPCPairingRemote::qipcEndWatchPushingWithCompletion(ErrorReply reply) { call("qipcEndWatchPushingWithCompletion:", std::move(reply)); }

void VXQIPCPairingClientRemote::qipcDeviceIDNeedsPasscode(KQUUID pairingID, std::string passcode) {
    call("qipcDeviceID:needsPasscode:", pairingID, passcode);
}
void VXQIPCPairingClientRemote::qipcHasNewOOBKey(KQData oobKey) { call("qipcHasNewOOBKey:", oobKey); }
