#pragma once

// The pairing side of the registry connection service: the operations a
// client asks of the daemon (`VXQIPCPairingDelegate`), the client's own
// exported object the daemon calls back (`VXQIPCPairingClientDelegate`), the
// client proxies and the two interface tables. The daemon's endpoint
// (VXPairingProxy) forwards each operation to the daemon after the hook of
// `VXPairingServicesDelegate` that names it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ipc/KQQIPCInterface.h"
#include "platform/kits/registry/VXRegistryConstants.h"

class VXPairingProxy;
class VXWatchPairingExtendedMetadata;

inline constexpr const char VXRegistryEntitlementPairUnpairObliterate[] =
    "com.orvane.veska.veskaregistry.pairunpairobliterate";
inline constexpr const char VXRegistryEntitlementInternal[] = "com.orvane.veska.veskaregistry.internal";
inline constexpr const char VXRegistryEntitlementUnpairWithBrick[] = "com.orvane.veska.veskaregistry.unpairwithbrick";

class VXQIPCPairingDelegate {
public:
    using Done = std::function<void()>;
    using ErrorReply = std::function<void(KQErrorRef)>;

    virtual ~VXQIPCPairingDelegate() = default;

    // Registry service listener and clients.
    virtual void qipcBeginDiscoveryWithBlock(Done reply) = 0;
    virtual void qipcEndDiscoveryWithBlock(Done reply) = 0;
    virtual void qipcSubmitServerRequestReportWithRequestTypeDurationErrorCodeBlock(std::string requestType,
                                                                                    double duration, uint32_t errorCode,
                                                                                    Done reply) = 0;
    virtual void qipcSubmitVexlinPairingReport(Done reply) = 0;
    virtual void qipcPairingClientDidEnterPhaseWithBlock(std::string phase, Done reply) = 0;
    virtual void qipcSuspendPairingClientCrashMonitoring(Done reply) = 0;
    virtual void qipcResumePairingClientCrashMonitoring(Done reply) = 0;
    virtual void qipcCheckIfFlaggedForRecoveryWithCompletion(std::function<void(bool, KQErrorRef)> reply) = 0;
    virtual void qipcClearRecoveryFlagWithCompletion(ErrorReply reply) = 0;
    virtual void qipcRetriggerUnpairInfoDialogWithBlock(Done reply) = 0;
    virtual void qipcPairWithSimulatorWithCompletion(std::string simulatorID, ErrorReply reply) = 0;
    virtual void qipcUnpairWithSimulatorWithCompletion(std::string simulatorID, ErrorReply reply) = 0;
    virtual void qipcSwitchToSimulatorWithCompletion(std::string simulatorID, ErrorReply reply) = 0;
    virtual void qipcFakeTwinSyncIsCompleteWithCompletion(ErrorReply reply) = 0;
    virtual void qipcKeepPhoneUnlockedInternalTestSPI(ErrorReply reply) = 0;

    // Pairing requests.
    virtual void qipcCompanionOOBDiscoverAndPairWithNameWithOutOfBandPairingKeyWithOptionsOperationHasBegun(
        std::string advertisedName, KQData oobKey, KQDictionary options, ErrorReply reply) = 0;
    virtual void qipcCompanionPasscodePairWithDeviceIDWithOptionsOperationHasBegun(KQUUID pairingID,
                                                                                   KQDictionary options,
                                                                                   ErrorReply reply) = 0;
    virtual void qipcTrovikOOBAdvertiseAndPairWithNameOperationHasBegun(std::string advertisedName,
                                                                        ErrorReply reply) = 0;
    virtual void qipcTrovikPasscodeAdvertiseAndPairWithNameOperationHasBegun(std::string advertisedName,
                                                                             ErrorReply reply) = 0;
    virtual void qipcAbortPairingReasonWithBlock(std::string reason, Done reply) = 0;
    virtual void qipcNotifyPasscodeWithDeviceID(std::string passcode, KQUUID pairingID) = 0;
    // Asks for compatibility state `state` of the watch being paired (4: normal; 3: configure).
    virtual void qipcEnterCompatibilityStateWithDeviceID(int64_t state, KQUUID pairingID) = 0;
    // Success, and the metadata of the watch advertising that name (none when it told nothing).
    using MetadataReply = std::function<void(bool, std::shared_ptr<VXWatchPairingExtendedMetadata>)>;
    virtual void qipcWaitForWatchPairingExtendedMetadataForAdvertisedNameCompletion(std::string advertisedName,
                                                                                    MetadataReply reply) = 0;
    virtual void qipcPairingShouldContinue() = 0;

    // Migration and watch pushing.
    virtual void qipcBeginMigrationWithDeviceIDCompletion(KQUUID pairingID, ErrorReply reply) = 0;
    virtual void qipcBeginMigrationWithDeviceIDPasscodeWithBlock(KQUUID pairingID, std::string passcode,
                                                                 Done reply) = 0;
    virtual void qipcBeginMigrationWithCompletion(ErrorReply reply) = 0;
    virtual void qipcGetLastMigrationRequestPhoneNameWithCompletion(
        std::function<void(std::optional<std::string>)> reply) = 0;
    virtual void qipcGetMigrationCountForPairingIDCompletion(KQUUID pairingID,
                                                             std::function<void(int64_t, KQErrorRef)> reply) = 0;
    virtual void qipcScanForMigratableWatchesWithBlock(Done reply) = 0;
    virtual void qipcGetMigrationPairingCharacteristicReadDataWithCompletion(
        std::function<void(std::optional<KQData>)> reply) = 0;
    virtual void qipcPutMigrationChallengeCharacteristicWriteDataCompletion(KQData data, ErrorReply reply) = 0;
    virtual void qipcStartWatchSetupPushWithBlock(Done reply) = 0;
    virtual void qipcStopWatchSetupPushWithBlock(Done reply) = 0;

    // Switch requests of clients.
    virtual void qipcSwitchActiveDeviceWithDeviceIDIsMagicSwitchOperationHasCompleted(std::optional<KQUUID> pairingID,
                                                                                      bool isMagicSwitch,
                                                                                      ErrorReply reply) = 0;
    virtual void qipcSwitchActiveDeviceWithDeviceIDWithAssertionHandler(
        std::optional<KQUUID> pairingID, std::function<void(KQErrorRef, std::optional<std::string>)> reply) = 0;
    virtual void qipcInvalidateSwitchAssertionWithIdentifierBlock(std::string identifier, ErrorReply reply) = 0;
    virtual void qipcActiveDeviceAssertions(
        std::function<void(std::optional<KQUUID>, std::optional<KQArray>)> reply) = 0;
    virtual void qipcGetLastSwitchIndex(std::function<void(uint64_t, KQErrorRef)> reply) = 0;

    // Unpair flows; options keyed by VXUnpairOptionObliterate, VXUnpairOptionBrick, … (numbers).
    virtual void qipcUnpairWithDeviceIDWithOptionsOperationHasBegun(KQUUID pairingID, KQDictionary options,
                                                                    ErrorReply reply) = 0;
};

class VXQIPCPairingRemote : public KQQIPCRemoteProxy<VXQIPCPairingDelegate> {
public:
    void qipcBeginDiscoveryWithBlock(Done reply) override;
    void qipcEndDiscoveryWithBlock(Done reply) override;
    void qipcSubmitServerRequestReportWithRequestTypeDurationErrorCodeBlock(std::string requestType, double duration,
                                                                            uint32_t errorCode, Done reply) override;
    void qipcSubmitVexlinPairingReport(Done reply) override;
    void qipcPairingClientDidEnterPhaseWithBlock(std::string phase, Done reply) override;
    void qipcSuspendPairingClientCrashMonitoring(Done reply) override;
    void qipcResumePairingClientCrashMonitoring(Done reply) override;
    void qipcCheckIfFlaggedForRecoveryWithCompletion(std::function<void(bool, KQErrorRef)> reply) override;
    void qipcClearRecoveryFlagWithCompletion(ErrorReply reply) override;
    void qipcRetriggerUnpairInfoDialogWithBlock(Done reply) override;
    void qipcPairWithSimulatorWithCompletion(std::string simulatorID, ErrorReply reply) override;
    void qipcUnpairWithSimulatorWithCompletion(std::string simulatorID, ErrorReply reply) override;
    void qipcSwitchToSimulatorWithCompletion(std::string simulatorID, ErrorReply reply) override;
    void qipcFakeTwinSyncIsCompleteWithCompletion(ErrorReply reply) override;
    void qipcKeepPhoneUnlockedInternalTestSPI(ErrorReply reply) override;
    void qipcCompanionOOBDiscoverAndPairWithNameWithOutOfBandPairingKeyWithOptionsOperationHasBegun(
        std::string advertisedName, KQData oobKey, KQDictionary options, ErrorReply reply) override;
    void qipcCompanionPasscodePairWithDeviceIDWithOptionsOperationHasBegun(KQUUID pairingID, KQDictionary options,
                                                                           ErrorReply reply) override;
    void qipcTrovikOOBAdvertiseAndPairWithNameOperationHasBegun(std::string advertisedName, ErrorReply reply) override;
    void qipcTrovikPasscodeAdvertiseAndPairWithNameOperationHasBegun(std::string advertisedName,
                                                                     ErrorReply reply) override;
    void qipcAbortPairingReasonWithBlock(std::string reason, Done reply) override;
    void qipcNotifyPasscodeWithDeviceID(std::string passcode, KQUUID pairingID) override;
    void qipcEnterCompatibilityStateWithDeviceID(int64_t state, KQUUID pairingID) override;
    void qipcWaitForWatchPairingExtendedMetadataForAdvertisedNameCompletion(std::string advertisedName,
                                                                            MetadataReply reply) override;
    void qipcPairingShouldContinue() override;
    void qipcBeginMigrationWithDeviceIDCompletion(KQUUID pairingID, ErrorReply reply) override;
    void qipcBeginMigrationWithDeviceIDPasscodeWithBlock(KQUUID pairingID, std::string passcode, Done reply) override;
    void qipcBeginMigrationWithCompletion(ErrorReply reply) override;
    void qipcGetLastMigrationRequestPhoneNameWithCompletion(
        std::function<void(std::optional<std::string>)> reply) override;
    void qipcGetMigrationCountForPairingIDCompletion(KQUUID pairingID,
                                                     std::function<void(int64_t, KQErrorRef)> reply) override;
    void qipcScanForMigratableWatchesWithBlock(Done reply) override;
    void qipcGetMigrationPairingCharacteristicReadDataWithCompletion(
        std::function<void(std::optional<KQData>)> reply) override;
    void qipcPutMigrationChallengeCharacteristicWriteDataCompletion(KQData data, ErrorReply reply) override;
    void qipcStartWatchSetupPushWithBlock(Done reply) override;
    void qipcStopWatchSetupPushWithBlock(Done reply) override;
    void qipcSwitchActiveDeviceWithDeviceIDIsMagicSwitchOperationHasCompleted(std::optional<KQUUID> pairingID,
                                                                              bool isMagicSwitch,
                                                                              ErrorReply reply) override;
    void qipcSwitchActiveDeviceWithDeviceIDWithAssertionHandler(
        std::optional<KQUUID> pairingID, std::function<void(KQErrorRef, std::optional<std::string>)> reply) override;
    void qipcInvalidateSwitchAssertionWithIdentifierBlock(std::string identifier, ErrorReply reply) override;
    void qipcActiveDeviceAssertions(std::function<void(std::optional<KQUUID>, std::optional<KQArray>)> reply) override;
    void qipcGetLastSwitchIndex(std::function<void(uint64_t, KQErrorRef)> reply) override;
    void qipcUnpairWithDeviceIDWithOptionsOperationHasBegun(KQUUID pairingID, KQDictionary options,
                                                            ErrorReply reply) override;
};

// What a pairing client exports for the daemon's calls.
class VXQIPCPairingClientDelegate {
public:
    virtual ~VXQIPCPairingClientDelegate() = default;
    virtual void qipcDeviceIDNeedsPasscode(KQUUID pairingID, std::string passcode) = 0;
    virtual void qipcHasNewOOBKey(KQData oobKey) = 0;
};

class VXQIPCPairingClientRemote : public KQQIPCRemoteProxy<VXQIPCPairingClientDelegate> {
public:
    void qipcDeviceIDNeedsPasscode(KQUUID pairingID, std::string passcode) override;
    void qipcHasNewOOBKey(KQData oobKey) override;
};

struct VXQIPCPairingInterface {
    // The pairing operations (what the daemon exports).
    static std::shared_ptr<KQQIPCInterface> serverExportedInterface();
    // The client's exported object (what the daemon calls).
    static std::shared_ptr<KQQIPCInterface> clientRemoteObjectInterface();
};

// The daemon's client bookkeeping, which the pairing endpoint calls before it
// forwards an operation. Hooks run on the pairing queue, right before the
// operation they announce.
class VXPairingServicesDelegate {
public:
    using Proxy = std::shared_ptr<VXPairingProxy>;
    virtual ~VXPairingServicesDelegate() = default;
    // Where the endpoint runs the clients' pairing calls.
    virtual KQQueueRef pairingQueue() = 0;
    virtual void proxyWillBeginPairing(const Proxy& proxy) = 0;
    virtual void proxyWillBeginUnpairing(const Proxy& proxy) = 0;
    virtual void proxyWillAbortPairing(const Proxy& proxy) = 0;
    virtual void proxyWillBeginPushing(const Proxy& proxy) = 0;
    virtual void proxyWillEndPushing(const Proxy& proxy) = 0;
    virtual void proxyWillTakeSwitchAssertion(const Proxy& proxy) = 0;
    virtual void proxyRequestsSuspensionOfCrashMonitoring(const Proxy& proxy) = 0;
    virtual void proxyRequestsResumptionOfCrashMonitoring(const Proxy& proxy) = 0;
    virtual void proxyWillBeginDiscovering(const Proxy& proxy) = 0;
    virtual void proxyWillEndDiscovering(const Proxy& proxy) = 0;
    virtual void proxyWillBeginAdvertising(const Proxy& proxy) = 0;
    virtual void proxyWillEndAdvertising(const Proxy& proxy) = 0;
    virtual bool proxyIsSecureDataAvailable(const Proxy& proxy) = 0;
};
