#pragma once

// The pairing endpoint: one per client connection of the registry service.
// It answers the registry service's name; the operation interface and the
// client's remote interface are set by the daemon that serves pairing
// (`setPairingInterfaces`) before its server resumes.
//
// The same service also gives registry access. An endpoint class that serves
// both names the registry-access interface (`registryAccessInterface`); its
// connections then export one interface joining the two, so one connection
// reaches both roles. The endpoint adopts both protocols: the registry
// operations with their access rules, the pairing operations as the daemon
// defines them.

#include <memory>
#include <mutex>

#include "platform/kits/registry/VXQIPCPairingDelegate.h"
#include "platform/kits/registry/VXQIPCProxy.h"

inline constexpr const char VXRegistryServiceName[] = "com.orvane.veska.veskaregistry.paireddeviceregistry";

// Forwards each pairing operation to the target (the daemon, which adopts
// VXQIPCPairingDelegate) on the target's pairing queue, after the hook of
// VXPairingServicesDelegate that announces it. Access rules, from the peer
// identity only: pair, unpair, abort, switch, migration and pushing need
// "…pairunpairobliterate", unpairing with brick also "…unpairwithbrick",
// test hooks "…internal" on an internal install; a refusal answers pairing
// error 5.
class VXPairingProxy : public VXQIPCProxy, public VXQIPCPairingDelegate {
    KQ_CLASS(VXPairingProxy, VXQIPCProxy)

public:
    static std::shared_ptr<VXPairingProxy> init();

    std::string connServiceName() const override { return VXRegistryServiceName; }
    // The pairing interface joined with the registry-access one, or whichever
    // of the two exists.
    std::shared_ptr<KQQIPCInterface> serverExportedInterface() const override;
    virtual std::shared_ptr<KQQIPCInterface> registryAccessInterface() const { return nullptr; }
    std::shared_ptr<KQQIPCInterface> clientRemoteObjectInterface() const override;

    // The client's exported object (of the client remote interface's protocol).
    template <class P>
    std::shared_ptr<P> remoteObjectProxy() const {
        return connection() ? connection()->remoteObjectProxy<P>() : nullptr;
    }

    static void setPairingInterfaces(std::shared_ptr<KQQIPCInterface> exported,
                                     std::shared_ptr<KQQIPCInterface> clientRemote);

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

protected:
    VXPairingProxy() = default;

    // A reply callback that hands the client's reply to the connection.
    template <class... R>
    std::function<void(R...)> throughConnection(std::function<void(R...)> reply) const {
        auto self = std::static_pointer_cast<const VXPairingProxy>(shared_from_this());
        return [self, reply = std::move(reply)](R... values) {
            self->runCompletionBlock([reply, values...] { reply(values...); });
        };
    }

private:
    using Hook = void (VXPairingServicesDelegate::*)(const std::shared_ptr<VXPairingProxy>&);
    void forward(const char* operation, Hook hook, bool allowed, std::function<void()> refuse,
                 std::function<void(VXQIPCPairingDelegate&)> call);
    bool _allowsTestHooks() const;
    bool _allowsUnpairWithOptions(const KQDictionary& options) const;
};
