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

// The pairing operations, declared once for the interface and every side that
// implements it: X(name, (parameters)) for each.
#define VX_QIPC_PAIRING_OPERATIONS(X) \
    /* Registry service listener and clients. */ \
    X(qipcBeginDiscoveryWithBlock, (Done reply)) \
    X(qipcEndDiscoveryWithBlock, (Done reply)) \
    X(qipcSubmitServerRequestReportWithRequestTypeDurationErrorCodeBlock, \
      (std::string requestType, double duration, uint32_t errorCode, Done reply)) \
    X(qipcSubmitVexlinPairingReport, (Done reply)) \
    X(qipcPairingClientDidEnterPhaseWithBlock, (std::string phase, Done reply)) \
    X(qipcSuspendPairingClientCrashMonitoring, (Done reply)) \
    X(qipcResumePairingClientCrashMonitoring, (Done reply)) \
    X(qipcCheckIfFlaggedForRecoveryWithCompletion, (std::function<void(bool, KQErrorRef)> reply)) \
    X(qipcClearRecoveryFlagWithCompletion, (ErrorReply reply)) \
    X(qipcRetriggerUnpairInfoDialogWithBlock, (Done reply)) \
    X(qipcPairWithSimulatorWithCompletion, (std::string simulatorID, ErrorReply reply)) \
    X(qipcUnpairWithSimulatorWithCompletion, (std::string simulatorID, ErrorReply reply)) \
    X(qipcSwitchToSimulatorWithCompletion, (std::string simulatorID, ErrorReply reply)) \
    X(qipcFakeTwinSyncIsCompleteWithCompletion, (ErrorReply reply)) \
    X(qipcKeepPhoneUnlockedInternalTestSPI, (ErrorReply reply)) \
    /* Pairing requests. */ \
    X(qipcCompanionOOBDiscoverAndPairWithNameWithOutOfBandPairingKeyWithOptionsOperationHasBegun, \
      (std::string advertisedName, KQData oobKey, KQDictionary options, ErrorReply reply)) \
    X(qipcCompanionPasscodePairWithDeviceIDWithOptionsOperationHasBegun, \
      (KQUUID pairingID, KQDictionary options, ErrorReply reply)) \
    X(qipcTrovikOOBAdvertiseAndPairWithNameOperationHasBegun, (std::string advertisedName, ErrorReply reply)) \
    X(qipcTrovikPasscodeAdvertiseAndPairWithNameOperationHasBegun, (std::string advertisedName, ErrorReply reply)) \
    X(qipcAbortPairingReasonWithBlock, (std::string reason, Done reply)) \
    X(qipcNotifyPasscodeWithDeviceID, (std::string passcode, KQUUID pairingID)) \
    /* Asks for compatibility state `state` of the watch being paired (4: normal; 3: configure). */ \
    X(qipcEnterCompatibilityStateWithDeviceID, (int64_t state, KQUUID pairingID)) \
    X(qipcWaitForWatchPairingExtendedMetadataForAdvertisedNameCompletion, \
      (std::string advertisedName, MetadataReply reply)) \
    X(qipcPairingShouldContinue, ()) \
    /* Migration and watch pushing. */ \
    X(qipcBeginMigrationWithDeviceIDCompletion, (KQUUID pairingID, ErrorReply reply)) \
    X(qipcBeginMigrationWithDeviceIDPasscodeWithBlock, (KQUUID pairingID, std::string passcode, Done reply)) \
    X(qipcBeginMigrationWithCompletion, (ErrorReply reply)) \
    X(qipcGetLastMigrationRequestPhoneNameWithCompletion, (std::function<void(std::optional<std::string>)> reply)) \
    X(qipcGetMigrationCountForPairingIDCompletion, (KQUUID pairingID, std::function<void(int64_t, KQErrorRef)> reply)) \
    X(qipcScanForMigratableWatchesWithBlock, (Done reply)) \
    X(qipcGetMigrationPairingCharacteristicReadDataWithCompletion, (std::function<void(std::optional<KQData>)> reply)) \
    X(qipcPutMigrationChallengeCharacteristicWriteDataCompletion, (KQData data, ErrorReply reply)) \
    X(qipcStartWatchSetupPushWithBlock, (Done reply)) \
    X(qipcStopWatchSetupPushWithBlock, (Done reply)) \
    /* Switch requests of clients. */ \
    X(qipcSwitchActiveDeviceWithDeviceIDIsMagicSwitchOperationHasCompleted, \
      (std::optional<KQUUID> pairingID, bool isMagicSwitch, ErrorReply reply)) \
    X(qipcSwitchActiveDeviceWithDeviceIDWithAssertionHandler, \
      (std::optional<KQUUID> pairingID, std::function<void(KQErrorRef, std::optional<std::string>)> reply)) \
    X(qipcInvalidateSwitchAssertionWithIdentifierBlock, (std::string identifier, ErrorReply reply)) \
    X(qipcActiveDeviceAssertions, (std::function<void(std::optional<KQUUID>, std::optional<KQArray>)> reply)) \
    X(qipcGetLastSwitchIndex, (std::function<void(uint64_t, KQErrorRef)> reply)) \
    /* Unpair flows; options keyed by VXUnpairOptionObliterate, VXUnpairOptionBrick, … (numbers). */ \
    X(qipcUnpairWithDeviceIDWithOptionsOperationHasBegun, (KQUUID pairingID, KQDictionary options, ErrorReply reply)) \
    /* Device link and compatibility: a ping of the active watch; the version-4 properties pushed again. */ \
    X(qipcPingActiveTrovikWithPriorityWithMessageSizeWithBlock, (int32_t priority, uint64_t messageSize, PingReply reply)) \
    X(qipcTriggerVersion4Workaround, ())
#define VX_QIPC_PAIRING_PURE(name, parameters) virtual void name parameters = 0;
#define VX_QIPC_PAIRING_OVERRIDE(name, parameters) void name parameters override;

class VXQIPCPairingDelegate {
public:
    using Done = std::function<void()>;
    using ErrorReply = std::function<void(KQErrorRef)>;
    // Success, and the metadata of the watch advertising that name (none when it told nothing).
    using MetadataReply = std::function<void(bool, std::shared_ptr<VXWatchPairingExtendedMetadata>)>;
    // Whether the watch answered, and the two one-way durations in seconds (to the watch, back).
    using PingReply = std::function<void(bool answered, double outbound, double inbound)>;

    virtual ~VXQIPCPairingDelegate() = default;

    VX_QIPC_PAIRING_OPERATIONS(VX_QIPC_PAIRING_PURE)
};

class VXQIPCPairingRemote : public KQQIPCRemoteProxy<VXQIPCPairingDelegate> {
public:
    VX_QIPC_PAIRING_OPERATIONS(VX_QIPC_PAIRING_OVERRIDE)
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
