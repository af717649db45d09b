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


inline constexpr const char VXRegistryEntitlementPairUnpairObliterate[] =
    "com.orvane.veska.veskaregistry.pairunpairobliterate";
inline constexpr const char VXRegistryEntitlementInternal[] = "com.orvane.veska.veskaregistry.internal";
inline constexpr const char VXRegistryEntitlementUnpairWithBrick[] =
    "com.orvane.veska.veskaregistry.unpairwithbrick";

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
    virtual void qipcStartPairingWithAdvertisedNameOOBKeyOperationHasBegun(std::string advertisedName, KQData oobKey,
                                                                            ErrorReply operationHasBegun) = 0;
    virtual void qipcAbortPairingWithReasonOperationHasBegun(std::string reason, ErrorReply operationHasBegun) = 0;
    // Unpair flows; options keyed by VXUnpairOptionObliterate / VXUnpairOptionBrick.
    virtual void qipcUnpairWithDeviceIDOptionsOperationHasBegun(KQUUID pairingID, KQDictionary options,
                                                                ErrorReply operationHasBegun) = 0;
    // Switch requests of clients.
    virtual void qipcSwitchActiveDeviceWithDeviceIDOperationHasBegun(KQUUID pairingID, ErrorReply operationHasBegun) = 0;
    // Migration and watch pushing.
    virtual void qipcBeginMigrationWithDeviceIDPasscodeOperationHasBegun(KQUUID pairingID, std::string passcode,
                                                                         ErrorReply operationHasBegun) = 0;
    virtual void qipcBeginWatchPushingWithCompletion(ErrorReply reply) = 0;
    virtual void qipcEndWatchPushingWithCompletion(ErrorReply reply) = 0;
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
    void qipcStartPairingWithAdvertisedNameOOBKeyOperationHasBegun(std::string advertisedName, KQData oobKey,
                                                                    ErrorReply operationHasBegun) override;
    void qipcAbortPairingWithReasonOperationHasBegun(std::string reason, ErrorReply operationHasBegun) override;
    void qipcUnpairWithDeviceIDOptionsOperationHasBegun(KQUUID pairingID, KQDictionary options,
                                                        ErrorReply operationHasBegun) override;
    void qipcSwitchActiveDeviceWithDeviceIDOperationHasBegun(KQUUID pairingID, ErrorReply operationHasBegun) override;
    void qipcBeginMigrationWithDeviceIDPasscodeOperationHasBegun(KQUUID pairingID, std::string passcode,
                                                                 ErrorReply operationHasBegun) override;
    void qipcBeginWatchPushingWithCompletion(ErrorReply reply) override;
    void qipcEndWatchPushingWithCompletion(ErrorReply reply) override;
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
