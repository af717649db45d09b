#pragma once

// A fake of the registry daemon's pairing operations for the tests of their
// clients: it listens on the registry service, records the migrations and
// unpairs it is asked for and answers them with a scripted error (none by
// default). The other operations are not served: they answer nothing.
//
//   auto server = VXTestPairingServer::init();
//   server->startListening();
//   ... server->beganMigrations() == {watch}

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/registry/VXQIPCPairingDelegate.h"

class VXTestPairingServer : public KQObject, public KQQIPCListenerDelegate, public VXQIPCPairingDelegate {
    KQ_CLASS(VXTestPairingServer, KQObject)

public:
    struct Unpair {
        KQUUID pairingID;
        KQDictionary options;
    };

    static std::shared_ptr<VXTestPairingServer> init();
    ~VXTestPairingServer() override;
    void startListening();
    void invalidate();

    // The answer of the next migrations (nullptr: success).
    void setMigrationError(KQErrorRef error);
    // Runs each migration instead of answering at once, as the daemon would (the reply must be called once).
    void setMigrationHandler(std::function<void(const KQUUID& pairingID, ErrorReply reply)> handler);
    std::vector<KQUUID> beganMigrations() const;
    std::vector<Unpair> unpairs() const;

    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;

    void qipcBeginMigrationWithDeviceIDCompletion(KQUUID pairingID, ErrorReply reply) override;
    void qipcUnpairWithDeviceIDWithOptionsOperationHasBegun(KQUUID pairingID, KQDictionary options,
                                                            ErrorReply reply) override;

    // Not served.
    void qipcBeginDiscoveryWithBlock(Done) override {}
    void qipcEndDiscoveryWithBlock(Done) override {}
    void qipcSubmitServerRequestReportWithRequestTypeDurationErrorCodeBlock(std::string, double, uint32_t, Done) override {}
    void qipcSubmitVexlinPairingReport(Done) override {}
    void qipcPairingClientDidEnterPhaseWithBlock(std::string, Done) override {}
    void qipcSuspendPairingClientCrashMonitoring(Done) override {}
    void qipcResumePairingClientCrashMonitoring(Done) override {}
    void qipcCheckIfFlaggedForRecoveryWithCompletion(std::function<void(bool, KQErrorRef)>) override {}
    void qipcClearRecoveryFlagWithCompletion(ErrorReply) override {}
    void qipcRetriggerUnpairInfoDialogWithBlock(Done) override {}
    void qipcPairWithSimulatorWithCompletion(std::string, ErrorReply) override {}
    void qipcUnpairWithSimulatorWithCompletion(std::string, ErrorReply) override {}
    void qipcSwitchToSimulatorWithCompletion(std::string, ErrorReply) override {}
    void qipcFakeTwinSyncIsCompleteWithCompletion(ErrorReply) override {}
    void qipcKeepPhoneUnlockedInternalTestSPI(ErrorReply) override {}
    void qipcCompanionOOBDiscoverAndPairWithNameWithOutOfBandPairingKeyWithOptionsOperationHasBegun(std::string, KQData, KQDictionary, ErrorReply) override {}
    void qipcCompanionPasscodePairWithDeviceIDWithOptionsOperationHasBegun(KQUUID, KQDictionary, ErrorReply) override {}
    void qipcTrovikOOBAdvertiseAndPairWithNameOperationHasBegun(std::string, ErrorReply) override {}
    void qipcTrovikPasscodeAdvertiseAndPairWithNameOperationHasBegun(std::string, ErrorReply) override {}
    void qipcAbortPairingReasonWithBlock(std::string, Done) override {}
    void qipcNotifyPasscodeWithDeviceID(std::string, KQUUID) override {}
    void qipcBeginMigrationWithDeviceIDPasscodeWithBlock(KQUUID, std::string, Done) override {}
    void qipcBeginMigrationWithCompletion(ErrorReply) override {}
    void qipcGetLastMigrationRequestPhoneNameWithCompletion(std::function<void(std::optional<std::string>)>) override {}
    void qipcGetMigrationCountForPairingIDCompletion(KQUUID, std::function<void(int64_t, KQErrorRef)>) override {}
    void qipcScanForMigratableWatchesWithBlock(Done) override {}
    void qipcGetMigrationPairingCharacteristicReadDataWithCompletion(std::function<void(std::optional<KQData>)>) override {}
    void qipcPutMigrationChallengeCharacteristicWriteDataCompletion(KQData, ErrorReply) override {}
    void qipcStartWatchSetupPushWithBlock(Done) override {}
    void qipcStopWatchSetupPushWithBlock(Done) override {}
    void qipcSwitchActiveDeviceWithDeviceIDIsMagicSwitchOperationHasCompleted(std::optional<KQUUID>, bool, ErrorReply) override {}
    void qipcSwitchActiveDeviceWithDeviceIDWithAssertionHandler(std::optional<KQUUID>, std::function<void(KQErrorRef, std::optional<std::string>)>) override {}
    void qipcInvalidateSwitchAssertionWithIdentifierBlock(std::string, ErrorReply) override {}
    void qipcActiveDeviceAssertions(std::function<void(std::optional<KQUUID>, std::optional<KQArray>)>) override {}
    void qipcGetLastSwitchIndex(std::function<void(uint64_t, KQErrorRef)>) override {}

protected:
    VXTestPairingServer() = default;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<KQQIPCListener> listener_;
    std::vector<std::weak_ptr<KQQIPCConnection>> connections_;  // each holds the server while open
    KQErrorRef migrationError_;
    std::function<void(const KQUUID&, ErrorReply)> migrationHandler_;
    std::vector<KQUUID> migrations_;
    std::vector<Unpair> unpairs_;
};
