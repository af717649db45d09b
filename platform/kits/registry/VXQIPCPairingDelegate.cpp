#include "platform/kits/registry/VXQIPCPairingDelegate.h"

#include "platform/ipc/KQQIPCLastingInterface.h"
#include "platform/kits/registry/VXWatchPairingExtendedMetadata.h"

namespace {
std::vector<KQQIPCOperation> operations() {
    using P = VXQIPCPairingDelegate;
    return {
        KQQIPCOperation("qipcBeginDiscoveryWithBlock:", &P::qipcBeginDiscoveryWithBlock),
        KQQIPCOperation("qipcEndDiscoveryWithBlock:", &P::qipcEndDiscoveryWithBlock),
        KQQIPCOperation("qipcSubmitServerRequestReportWithRequestType:duration:errorCode:block:",
                        &P::qipcSubmitServerRequestReportWithRequestTypeDurationErrorCodeBlock),
        KQQIPCOperation("qipcSubmitVexlinPairingReport:", &P::qipcSubmitVexlinPairingReport),
        KQQIPCOperation("qipcPairingClientDidEnterPhase:withBlock:", &P::qipcPairingClientDidEnterPhaseWithBlock),
        KQQIPCOperation("qipcSuspendPairingClientCrashMonitoring:", &P::qipcSuspendPairingClientCrashMonitoring),
        KQQIPCOperation("qipcResumePairingClientCrashMonitoring:", &P::qipcResumePairingClientCrashMonitoring),
        KQQIPCOperation("qipcCheckIfFlaggedForRecoveryWithCompletion:",
                        &P::qipcCheckIfFlaggedForRecoveryWithCompletion),
        KQQIPCOperation("qipcClearRecoveryFlagWithCompletion:", &P::qipcClearRecoveryFlagWithCompletion),
        KQQIPCOperation("qipcRetriggerUnpairInfoDialogWithBlock:", &P::qipcRetriggerUnpairInfoDialogWithBlock),
        KQQIPCOperation("qipcPairWithSimulator:withCompletion:", &P::qipcPairWithSimulatorWithCompletion),
        KQQIPCOperation("qipcUnpairWithSimulator:withCompletion:", &P::qipcUnpairWithSimulatorWithCompletion),
        KQQIPCOperation("qipcSwitchToSimulator:withCompletion:", &P::qipcSwitchToSimulatorWithCompletion),
        KQQIPCOperation("qipcFakeTwinSyncIsCompleteWithCompletion:", &P::qipcFakeTwinSyncIsCompleteWithCompletion),
        KQQIPCOperation("qipcKeepPhoneUnlockedInternalTestSPI:", &P::qipcKeepPhoneUnlockedInternalTestSPI),
        KQQIPCOperation(
            "qipcCompanionOOBDiscoverAndPairWithName:withOutOfBandPairingKey:withOptions:operationHasBegun:",
            &P::qipcCompanionOOBDiscoverAndPairWithNameWithOutOfBandPairingKeyWithOptionsOperationHasBegun),
        KQQIPCOperation("qipcCompanionPasscodePairWithDeviceID:withOptions:operationHasBegun:",
                        &P::qipcCompanionPasscodePairWithDeviceIDWithOptionsOperationHasBegun),
        KQQIPCOperation("qipcTrovikOOBAdvertiseAndPairWithName:operationHasBegun:",
                        &P::qipcTrovikOOBAdvertiseAndPairWithNameOperationHasBegun),
        KQQIPCOperation("qipcTrovikPasscodeAdvertiseAndPairWithName:operationHasBegun:",
                        &P::qipcTrovikPasscodeAdvertiseAndPairWithNameOperationHasBegun),
        KQQIPCOperation("qipcAbortPairingReason:withBlock:", &P::qipcAbortPairingReasonWithBlock),
        KQQIPCOperation("qipcNotifyPasscode:withDeviceID:", &P::qipcNotifyPasscodeWithDeviceID),
        KQQIPCOperation("qipcEnterCompatibilityState:withDeviceID:", &P::qipcEnterCompatibilityStateWithDeviceID),
        KQQIPCOperation("qipcWaitForWatchPairingExtendedMetadataForAdvertisedName:completion:",
                        &P::qipcWaitForWatchPairingExtendedMetadataForAdvertisedNameCompletion),
        KQQIPCOperation("qipcPairingShouldContinue", &P::qipcPairingShouldContinue),
        KQQIPCOperation("qipcBeginMigrationWithDeviceID:completion:", &P::qipcBeginMigrationWithDeviceIDCompletion),
        KQQIPCOperation("qipcBeginMigrationWithDeviceID:passcode:withBlock:",
                        &P::qipcBeginMigrationWithDeviceIDPasscodeWithBlock),
        KQQIPCOperation("qipcBeginMigrationWithCompletion:", &P::qipcBeginMigrationWithCompletion),
        KQQIPCOperation("qipcGetLastMigrationRequestPhoneNameWithCompletion:",
                        &P::qipcGetLastMigrationRequestPhoneNameWithCompletion),
        KQQIPCOperation("qipcGetMigrationCountForPairingID:completion:",
                        &P::qipcGetMigrationCountForPairingIDCompletion),
        KQQIPCOperation("qipcScanForMigratableWatchesWithBlock:", &P::qipcScanForMigratableWatchesWithBlock),
        KQQIPCOperation("qipcGetMigrationPairingCharacteristicReadDataWithCompletion:",
                        &P::qipcGetMigrationPairingCharacteristicReadDataWithCompletion),
        KQQIPCOperation("qipcPutMigrationChallengeCharacteristicWriteData:completion:",
                        &P::qipcPutMigrationChallengeCharacteristicWriteDataCompletion),
        KQQIPCOperation("qipcStartWatchSetupPushWithBlock:", &P::qipcStartWatchSetupPushWithBlock),
        KQQIPCOperation("qipcStopWatchSetupPushWithBlock:", &P::qipcStopWatchSetupPushWithBlock),
        KQQIPCOperation("qipcSwitchActiveDeviceWithDeviceID:isMagicSwitch:operationHasCompleted:",
                        &P::qipcSwitchActiveDeviceWithDeviceIDIsMagicSwitchOperationHasCompleted),
        KQQIPCOperation("qipcSwitchActiveDeviceWithDeviceID:withAssertionHandler:",
                        &P::qipcSwitchActiveDeviceWithDeviceIDWithAssertionHandler),
        KQQIPCOperation("qipcInvalidateSwitchAssertionWithIdentifier:block:",
                        &P::qipcInvalidateSwitchAssertionWithIdentifierBlock),
        KQQIPCOperation("qipcActiveDeviceAssertions:", &P::qipcActiveDeviceAssertions),
        KQQIPCOperation("qipcGetLastSwitchIndex:", &P::qipcGetLastSwitchIndex),
        KQQIPCOperation("qipcUnpairWithDeviceID:withOptions:operationHasBegun:",
                        &P::qipcUnpairWithDeviceIDWithOptionsOperationHasBegun),
        KQQIPCOperation("qipcPingActiveTrovikWithPriority:withMessageSize:withBlock:",
                        &P::qipcPingActiveTrovikWithPriorityWithMessageSizeWithBlock),
        KQQIPCOperation("qipcTriggerVersion4Workaround", &P::qipcTriggerVersion4Workaround),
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
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<VXQIPCPairingDelegate, VXQIPCPairingRemote>(
        "VXQIPCPairingDelegate", operations()));
    return iface;
}

std::shared_ptr<KQQIPCInterface> VXQIPCPairingInterface::clientRemoteObjectInterface() {
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<VXQIPCPairingClientDelegate, VXQIPCPairingClientRemote>(
            "VXQIPCPairingClientDelegate", clientOperations()));
    return iface;
}

void VXQIPCPairingRemote::qipcBeginDiscoveryWithBlock(Done reply) {
    call("qipcBeginDiscoveryWithBlock:", std::move(reply));
}
void VXQIPCPairingRemote::qipcEndDiscoveryWithBlock(Done reply) {
    call("qipcEndDiscoveryWithBlock:", std::move(reply));
}
void VXQIPCPairingRemote::qipcSubmitServerRequestReportWithRequestTypeDurationErrorCodeBlock(std::string requestType,
                                                                                             double duration,
                                                                                             uint32_t errorCode,
                                                                                             Done reply) {
    call("qipcSubmitServerRequestReportWithRequestType:duration:errorCode:block:", requestType, duration, errorCode,
         std::move(reply));
}
void VXQIPCPairingRemote::qipcSubmitVexlinPairingReport(Done reply) {
    call("qipcSubmitVexlinPairingReport:", std::move(reply));
}
void VXQIPCPairingRemote::qipcPairingClientDidEnterPhaseWithBlock(std::string phase, Done reply) {
    call("qipcPairingClientDidEnterPhase:withBlock:", phase, std::move(reply));
}
void VXQIPCPairingRemote::qipcSuspendPairingClientCrashMonitoring(Done reply) {
    call("qipcSuspendPairingClientCrashMonitoring:", std::move(reply));
}
void VXQIPCPairingRemote::qipcResumePairingClientCrashMonitoring(Done reply) {
    call("qipcResumePairingClientCrashMonitoring:", std::move(reply));
}
void VXQIPCPairingRemote::qipcCheckIfFlaggedForRecoveryWithCompletion(std::function<void(bool, KQErrorRef)> reply) {
    call("qipcCheckIfFlaggedForRecoveryWithCompletion:", std::move(reply));
}
void VXQIPCPairingRemote::qipcClearRecoveryFlagWithCompletion(ErrorReply reply) {
    call("qipcClearRecoveryFlagWithCompletion:", std::move(reply));
}
void VXQIPCPairingRemote::qipcRetriggerUnpairInfoDialogWithBlock(Done reply) {
    call("qipcRetriggerUnpairInfoDialogWithBlock:", std::move(reply));
}
void VXQIPCPairingRemote::qipcPairWithSimulatorWithCompletion(std::string simulatorID, ErrorReply reply) {
    call("qipcPairWithSimulator:withCompletion:", simulatorID, std::move(reply));
}
void VXQIPCPairingRemote::qipcUnpairWithSimulatorWithCompletion(std::string simulatorID, ErrorReply reply) {
    call("qipcUnpairWithSimulator:withCompletion:", simulatorID, std::move(reply));
}
void VXQIPCPairingRemote::qipcSwitchToSimulatorWithCompletion(std::string simulatorID, ErrorReply reply) {
    call("qipcSwitchToSimulator:withCompletion:", simulatorID, std::move(reply));
}
void VXQIPCPairingRemote::qipcFakeTwinSyncIsCompleteWithCompletion(ErrorReply reply) {
    call("qipcFakeTwinSyncIsCompleteWithCompletion:", std::move(reply));
}
void VXQIPCPairingRemote::qipcKeepPhoneUnlockedInternalTestSPI(ErrorReply reply) {
    call("qipcKeepPhoneUnlockedInternalTestSPI:", std::move(reply));
}
void VXQIPCPairingRemote::qipcCompanionOOBDiscoverAndPairWithNameWithOutOfBandPairingKeyWithOptionsOperationHasBegun(
    std::string advertisedName, KQData oobKey, KQDictionary options, ErrorReply reply) {
    call("qipcCompanionOOBDiscoverAndPairWithName:withOutOfBandPairingKey:withOptions:operationHasBegun:",
         advertisedName, oobKey, options, std::move(reply));
}
void VXQIPCPairingRemote::qipcCompanionPasscodePairWithDeviceIDWithOptionsOperationHasBegun(KQUUID pairingID,
                                                                                            KQDictionary options,
                                                                                            ErrorReply reply) {
    call("qipcCompanionPasscodePairWithDeviceID:withOptions:operationHasBegun:", pairingID, options, std::move(reply));
}
void VXQIPCPairingRemote::qipcTrovikOOBAdvertiseAndPairWithNameOperationHasBegun(std::string advertisedName,
                                                                                 ErrorReply reply) {
    call("qipcTrovikOOBAdvertiseAndPairWithName:operationHasBegun:", advertisedName, std::move(reply));
}
void VXQIPCPairingRemote::qipcTrovikPasscodeAdvertiseAndPairWithNameOperationHasBegun(std::string advertisedName,
                                                                                      ErrorReply reply) {
    call("qipcTrovikPasscodeAdvertiseAndPairWithName:operationHasBegun:", advertisedName, std::move(reply));
}
void VXQIPCPairingRemote::qipcAbortPairingReasonWithBlock(std::string reason, Done reply) {
    call("qipcAbortPairingReason:withBlock:", reason, std::move(reply));
}
void VXQIPCPairingRemote::qipcNotifyPasscodeWithDeviceID(std::string passcode, KQUUID pairingID) {
    call("qipcNotifyPasscode:withDeviceID:", passcode, pairingID);
}
void VXQIPCPairingRemote::qipcEnterCompatibilityStateWithDeviceID(int64_t state, KQUUID pairingID) {
    call("qipcEnterCompatibilityState:withDeviceID:", state, pairingID);
}
void VXQIPCPairingRemote::qipcWaitForWatchPairingExtendedMetadataForAdvertisedNameCompletion(std::string advertisedName,
                                                                                    MetadataReply reply) {
    call("qipcWaitForWatchPairingExtendedMetadataForAdvertisedName:completion:", advertisedName, std::move(reply));
}
void VXQIPCPairingRemote::qipcPairingShouldContinue() { call("qipcPairingShouldContinue"); }
void VXQIPCPairingRemote::qipcPingActiveTrovikWithPriorityWithMessageSizeWithBlock(int32_t priority, uint64_t messageSize,
                                                                                   PingReply reply) {
    call("qipcPingActiveTrovikWithPriority:withMessageSize:withBlock:", priority, messageSize, std::move(reply));
}
void VXQIPCPairingRemote::qipcTriggerVersion4Workaround() { call("qipcTriggerVersion4Workaround"); }
void VXQIPCPairingRemote::qipcBeginMigrationWithDeviceIDCompletion(KQUUID pairingID, ErrorReply reply) {
    call("qipcBeginMigrationWithDeviceID:completion:", pairingID, std::move(reply));
}
void VXQIPCPairingRemote::qipcBeginMigrationWithDeviceIDPasscodeWithBlock(KQUUID pairingID, std::string passcode,
                                                                          Done reply) {
    call("qipcBeginMigrationWithDeviceID:passcode:withBlock:", pairingID, passcode, std::move(reply));
}
void VXQIPCPairingRemote::qipcBeginMigrationWithCompletion(ErrorReply reply) {
    call("qipcBeginMigrationWithCompletion:", std::move(reply));
}
void VXQIPCPairingRemote::qipcGetLastMigrationRequestPhoneNameWithCompletion(
    std::function<void(std::optional<std::string>)> reply) {
    call("qipcGetLastMigrationRequestPhoneNameWithCompletion:", std::move(reply));
}
void VXQIPCPairingRemote::qipcGetMigrationCountForPairingIDCompletion(KQUUID pairingID,
                                                                      std::function<void(int64_t, KQErrorRef)> reply) {
    call("qipcGetMigrationCountForPairingID:completion:", pairingID, std::move(reply));
}
void VXQIPCPairingRemote::qipcScanForMigratableWatchesWithBlock(Done reply) {
    call("qipcScanForMigratableWatchesWithBlock:", std::move(reply));
}
void VXQIPCPairingRemote::qipcGetMigrationPairingCharacteristicReadDataWithCompletion(
    std::function<void(std::optional<KQData>)> reply) {
    call("qipcGetMigrationPairingCharacteristicReadDataWithCompletion:", std::move(reply));
}
void VXQIPCPairingRemote::qipcPutMigrationChallengeCharacteristicWriteDataCompletion(KQData data, ErrorReply reply) {
    call("qipcPutMigrationChallengeCharacteristicWriteData:completion:", data, std::move(reply));
}
void VXQIPCPairingRemote::qipcStartWatchSetupPushWithBlock(Done reply) {
    call("qipcStartWatchSetupPushWithBlock:", std::move(reply));
}
void VXQIPCPairingRemote::qipcStopWatchSetupPushWithBlock(Done reply) {
    call("qipcStopWatchSetupPushWithBlock:", std::move(reply));
}
void VXQIPCPairingRemote::qipcSwitchActiveDeviceWithDeviceIDIsMagicSwitchOperationHasCompleted(
    std::optional<KQUUID> pairingID, bool isMagicSwitch, ErrorReply reply) {
    call("qipcSwitchActiveDeviceWithDeviceID:isMagicSwitch:operationHasCompleted:", pairingID, isMagicSwitch,
         std::move(reply));
}
void VXQIPCPairingRemote::qipcSwitchActiveDeviceWithDeviceIDWithAssertionHandler(
    std::optional<KQUUID> pairingID, std::function<void(KQErrorRef, std::optional<std::string>)> reply) {
    call("qipcSwitchActiveDeviceWithDeviceID:withAssertionHandler:", pairingID, std::move(reply));
}
void VXQIPCPairingRemote::qipcInvalidateSwitchAssertionWithIdentifierBlock(std::string identifier, ErrorReply reply) {
    call("qipcInvalidateSwitchAssertionWithIdentifier:block:", identifier, std::move(reply));
}
void VXQIPCPairingRemote::qipcActiveDeviceAssertions(
    std::function<void(std::optional<KQUUID>, std::optional<KQArray>)> reply) {
    call("qipcActiveDeviceAssertions:", std::move(reply));
}
void VXQIPCPairingRemote::qipcGetLastSwitchIndex(std::function<void(uint64_t, KQErrorRef)> reply) {
    call("qipcGetLastSwitchIndex:", std::move(reply));
}
void VXQIPCPairingRemote::qipcUnpairWithDeviceIDWithOptionsOperationHasBegun(KQUUID pairingID, KQDictionary options,
                                                                             ErrorReply reply) {
    call("qipcUnpairWithDeviceID:withOptions:operationHasBegun:", pairingID, options, std::move(reply));
}

void VXQIPCPairingClientRemote::qipcDeviceIDNeedsPasscode(KQUUID pairingID, std::string passcode) {
    call("qipcDeviceID:needsPasscode:", pairingID, passcode);
}
void VXQIPCPairingClientRemote::qipcHasNewOOBKey(KQData oobKey) { call("qipcHasNewOOBKey:", oobKey); }
