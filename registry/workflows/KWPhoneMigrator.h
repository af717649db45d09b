#pragma once

// Moves a watch paired with another phone to this one: builds the migration
// routing slip, archives it on every change, reports its end, and rolls an
// interrupted one back after a restart. It is also where the running steps
// and the registry daemon meet: consent, the watch's completion message, the
// device-link notifier and the out-of-band read of the Bluetooth exchange.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/launch/KQPersistentTimer.h"
#include "registry/bluetooth/KWResource.h"
#include "registry/workflows/KWRoutingSlip.h"
#include "registry/workflows/KWSagaServices.h"

class KQProgress;
class KWFactory;
class KWKey;
class KWKeymaster;
class KWOOBKeyGenerator;
class KWSagaServiceOOBStash;
class KWScalablePipeManager;
class KWScalablePipeManagerManager;
class KWUnlockAssertion;
class KWUnlockAssertionManager;
class KWVeskaRegistryStatusCodeElection;
class KWVeskaRegistryStatusCodeVote;
class VXDeviceCollectionDiff;
class VXPBBTMigrationOOBRead;
class VXPowerAssertionActivity;
class VXRegistryServer;

inline constexpr const char* KWPhoneMigratorErrorDomain = "com.orvane.KWPhoneMigrator";
inline constexpr int64_t KWPhoneMigratorErrorAlreadyInProgress = 111;
inline constexpr int64_t KWPhoneMigratorErrorCannotRun = 112;
inline constexpr const char* KWPhoneMigratorInterruptedErrorDomain = "com.orvane.veskaregistry.saga.migrator";
inline constexpr const char* KWPhoneMigratorPowerAssertionName = "migrationSaga";
inline constexpr const char* KWPhoneMigratorPipeName = "com.orvane.kw";
inline constexpr const char* KWPhoneMigratorPreferenceDomain = "com.orvane.veskaregistryd";

// The registry daemon records why the last pairing ended.
class KWUpdateLastUnpairReason {
public:
    virtual ~KWUpdateLastUnpairReason() = default;
    virtual void updateLastUnpairReason(uint64_t reason) = 0;
};

class KWPhoneMigrator : public KQObject,
                        public KWRoutingSlipDelegate,
                        public KWResourceOwnerDelegate,
                        public KWSagaTransactionPairingIsReadyToPair,
                        public KWRegisterQLXAccountPlusDeviceNotificationRequest,
                        public KWSagaTransactionWaitForWatchCompletionService,
                        public KWPhoneMigrationCommitting {
    KQ_CLASS(KWPhoneMigrator, KQObject)

public:
    using Completion = std::function<void(const KQErrorRef& error)>;
    using ReadResponseBlock = std::function<void(const std::optional<KQData>& data)>;
    using ChallengeResponseBlock = std::function<void(bool success)>;

    // The root commander, recovery manager and state machine are the
    // registry's own objects; the migrator only hands them to the steps.
    static std::shared_ptr<KWPhoneMigrator> initWithRegistry(
        std::shared_ptr<VXRegistryServer> registry, std::shared_ptr<KWKeymaster> keymaster,
        std::shared_ptr<KQObject> rootCommander, std::shared_ptr<KQObject> disconnector,
        std::shared_ptr<KQObject> unpairTriggerFile, std::shared_ptr<KWUnlockAssertionManager> unlockAssertionManager,
        std::shared_ptr<KWUpdateLastUnpairReason> updateLastUnpairReason, KQQueueRef queue);
    ~KWPhoneMigrator() override;

    // ---- the run
    // Called on the migrator's queue; the completion runs there once the slip
    // has completed (with the first error of the last failing entry), or at
    // once with 111 while a migration runs.
    void beginMigrationToDevice(const KQUUID& pairingID, std::shared_ptr<KQObject> qlxServiceClassD,
                                std::shared_ptr<KQObject> qlxService, std::shared_ptr<KQObject> recoveryManager,
                                std::shared_ptr<KQProgress> progress, std::shared_ptr<KQObject> stateMachine,
                                Completion completion);
    // The migration slip's entries for the device (reads the preferences of
    // the test entries on an internal install).
    KWRoutingSlip::Entries migrationRoutingSlipEntries(const KQUUID& pairingID, const std::optional<KQUUID>& bluetoothID,
                                                       const std::optional<std::string>& cloudIdentifier);
    std::shared_ptr<KWStaticServiceRegistry> newServiceRegistry(const std::shared_ptr<KQObject>& qlxCloudService,
                                                                const std::shared_ptr<KQObject>& qlxClassDService,
                                                                const std::shared_ptr<KQObject>& recoveryManager);
    // YES when an unfinished slip was found and is being rolled back.
    bool resumeRollbackIfNeeded(const std::shared_ptr<KQObject>& qlxCloudService,
                                const std::shared_ptr<KQObject>& qlxClassDService,
                                const std::shared_ptr<KQObject>& recoveryManager);
    std::shared_ptr<VXDeviceCollectionDiff> _deviceCollectionDiffWithPairingID(const KQUUID& pairingID);
    static KQErrorRef getLastFirstError(const std::shared_ptr<KWRoutingSlip>& slip);
    // Why the slip cannot run (no entries, or an entry whose class is not a
    // registered transaction); none when it can.
    static KQErrorRef errorForUnrunnableEntries(const KWRoutingSlip::Entries& entries);

    void routingSlipRequestsArchiving(const std::shared_ptr<KWRoutingSlip>& slip) override;
    void routingSlipEntryDidCompleteTransaction(const std::shared_ptr<KWRoutingSlip>&,
                                                const std::shared_ptr<KWRoutingSlipEntry>&) override {}
    void routingSlipEntryDidCompleteRollback(const std::shared_ptr<KWRoutingSlip>&,
                                             const std::shared_ptr<KWRoutingSlipEntry>&) override {}

    // ---- services to the steps and the daemon
    void setMigrationConsent(bool consent, const std::optional<KQUUID>& pairingID, std::function<void()> completion);
    void migrationCompletionRequestReceivedWithStatus(uint64_t status);
    bool getWatchMigrationCompletionStatusWithError(KQErrorRef* error) override;
    bool isBusy() const { return powerAssertion_ != nullptr; }
    const std::shared_ptr<KWKeymaster>& keymaster() const { return keymaster_; }
    void getMigratableDeviceIDsWithBlock(std::function<void(std::optional<std::vector<KQUUID>>)> block);
    void phoneMigrationCommitted() override;
    const std::string& lastMigrationRequestPhoneName() const { return lastMigrationRequestPhoneName_; }

    void clearPairingFlags() override;
    void notifyWhenQLXSuppliesAccountPlusDeviceWithBlock(Block block) override;
    void removeNotifyWhenQLXSuppliesAccountPlusDeviceWithBlock(const Block& block) override;
    void qlxAccountPlusDeviceReceivedWithBTID(const KQUUID& bluetoothID);
    void propertiesReceived();
    void propertiesSent();
    void pairingTransactionIsReadyToPair(const std::shared_ptr<KWTransaction>& transaction) override;

    void putMigrationChallengeCharacteristicWriteData(const KQData& challenge, ChallengeResponseBlock completion);
    bool checkIfMigrationIsPossible(const std::shared_ptr<VXPBBTMigrationOOBRead>& record) const;
    void failChallengeWrites() { respondToChallengeWritesWithSuccess(false); }
    void confirmChallengeWrites() { respondToChallengeWritesWithSuccess(true); }
    void respondToChallengeWritesWithSuccess(bool success);
    void getMigrationPairingCharacteristicReadDataWithCompletion(ReadResponseBlock completion);
    void keyTimerTimeout(const KQPersistentTimerRef& timer);
    void wipeCharacteristicHandlers();
    void resourceAvailabilityDidChange(const std::shared_ptr<KWResource>& resource) override;
    std::shared_ptr<KWFactory> factory() const;
    void update();

    // Kept in memory only, never logged; cleared when the slip completes.
    void setPasscode(std::optional<std::string> passcode) { passcode_ = std::move(passcode); }
    const std::optional<std::string>& passcode() const { return passcode_; }

    const std::shared_ptr<KWRoutingSlip>& routingSlip() const { return routingSlip_; }
    const std::shared_ptr<KWSagaServiceOOBStash>& oobKeyStash() const { return oobKeyStash_; }
    const KQQueueRef& queue() const { return queue_; }
    bool readyToPair() const { return readyToPair_; }
    bool watchMigrationComplete() const { return watchMigrationComplete_; }
    const KQErrorRef& watchMigrationCompleteError() const { return watchMigrationCompleteError_; }
    const std::shared_ptr<KWVeskaRegistryStatusCodeVote>& migratingStatusCodeVote() const {
        return migratingStatusCodeVote_;
    }
    const std::shared_ptr<KWUnlockAssertion>& unlock() const { return unlock_; }
    const std::shared_ptr<KWScalablePipeManager>& pipe() const { return pipe_; }
    const std::shared_ptr<KQObject>& stateMachine() const { return stateMachine_; }
    // The election the migrating vote goes to; the process's shared one when none is set.
    void setStatusCodeElection(std::shared_ptr<KWVeskaRegistryStatusCodeElection> election) {
        election_ = std::move(election);
    }

protected:
    KWPhoneMigrator() = default;

private:
    // A slip it cannot run ends at once, as a failure, with everything released.
    void failUnrunnableSlip(const std::shared_ptr<KWRoutingSlip>& slip, const KQErrorRef& error);
    void releaseRun();
    void castMigratingVote();

    std::shared_ptr<KWRoutingSlip> routingSlip_;
    Completion startedBlock_;
    KQQueueRef queue_;
    KQPersistentTimerRef keyTimer_;
    std::shared_ptr<KWOOBKeyGenerator> oobKeyGenerator_;
    std::optional<KQData> currentChallenge_;
    std::vector<ReadResponseBlock> migrationReadResponseBlocks_;
    std::shared_ptr<KWKey> sharedKey_;
    std::vector<ChallengeResponseBlock> migrationChallengeResponseBlocks_;
    std::shared_ptr<KQObject> rootCommander_;
    std::vector<Block> qlxAccountPlusDeviceBlocks_;
    std::optional<KQUUID> bluetoothUUIDReceivedWithAccountAndDevice_;
    bool propertiesReceivedFlag_ = false;
    bool propertiesSentFlag_ = false;
    std::shared_ptr<KQObject> disconnector_;
    std::shared_ptr<KQObject> unpairTrigger_;
    std::shared_ptr<KWUpdateLastUnpairReason> updateLastUnpairReason_;
    std::shared_ptr<VXPowerAssertionActivity> powerAssertion_;
    std::shared_ptr<KWVeskaRegistryStatusCodeVote> migratingStatusCodeVote_;
    std::shared_ptr<KWScalablePipeManagerManager> pipeManager_;
    std::shared_ptr<KWScalablePipeManager> pipe_;
    std::shared_ptr<KWUnlockAssertionManager> unlockManager_;
    std::shared_ptr<KWUnlockAssertion> unlock_;
    std::shared_ptr<KQObject> stateMachine_;
    bool readyToPair_ = false;
    bool watchMigrationComplete_ = false;
    KQErrorRef watchMigrationCompleteError_;
    std::shared_ptr<VXRegistryServer> registry_;
    std::shared_ptr<KWSagaServiceOOBStash> oobKeyStash_;
    std::string lastMigrationRequestPhoneName_;
    std::shared_ptr<KWKeymaster> keymaster_;
    std::optional<std::string> passcode_;
    std::shared_ptr<KWVeskaRegistryStatusCodeElection> election_;
};
