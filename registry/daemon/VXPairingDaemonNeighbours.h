#pragma once

// What the daemon controller asks of the registry daemon's neighbours (the
// pairing states, the status-code election, the pairing engine facade, the
// repeating alerts, the privileged-daemon client, the switch progress tracker
// and the companion badge): exactly the operations it relies on, so each can
// be a scripted double in the tests. `VXProcessNeighbours` is what the binary
// uses: the real objects, and the placeholder of the pairing engine facade
// until the facade lands.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

class KQObject;
class KWFactory;
class KWKeymaster;
class KWMigrationAutoTrigger;
class KQProgress;
class VXRemoteObjectCloud;
class KWPhoneMigrator;
class KWVeskaRegistryStatusCodeElection;
class VXRepeatingAlertEngine;
class VXRepeatingAlertMigrator;
class VXRootCommander;
class VXPairingDaemon;
class VXTethraFacade;

class VXPairingDaemonNeighbours {
public:
    virtual ~VXPairingDaemonNeighbours() = default;

    // The production state kinds, registered before the first state machine is made.
    virtual void registerPairingStates() = 0;
    // Status-code election: made once on the queue with the daemon as delegate.
    virtual std::shared_ptr<KWVeskaRegistryStatusCodeElection> createStatusCodeElection(
        KQQueueRef queue, std::weak_ptr<VXPairingDaemon> delegate) = 0;
    // Pairing engine facade over the engine's shared factory.
    virtual std::shared_ptr<VXTethraFacade> createTethra(const std::shared_ptr<KWFactory>& factory) = 0;
    // Repeating alerts: made paused on the queue; `resume` starts presenting,
    // `sigTerm` dismisses what they show; the retry button reaches the migrator.
    virtual void createRepeatingAlertEngine(KQQueueRef queue) = 0;
    virtual void repeatingAlertEngineResume() = 0;
    virtual void repeatingAlertEngineSigTerm() = 0;
    virtual void repeatingAlertEngineSetPhoneMigrator(std::weak_ptr<VXRepeatingAlertMigrator> migrator) = 0;
    virtual void repeatingAlertEngineSetEnabled(bool enabled, const std::string& name) = 0;
    // Client of the privileged registry daemon. Each completion is called once, on the queue.
    virtual void createRootCommander() = 0;
    virtual void rootCommanderCheckIfFlaggedForRecovery(
        KQQueueRef queue, std::function<void(bool flagged, KQErrorRef error)> completion) = 0;
    virtual void rootCommanderClearRecoveryFlag(KQQueueRef queue, std::function<void(KQErrorRef)> completion) = 0;
    virtual void rootCommanderEnableVeskaDaemons(bool enable, KQQueueRef queue,
                                                 std::function<void(KQErrorRef)> completion) = 0;
    // The digest of the phone's last restore date (empty: never restored; none: no watches on this phone).
    virtual std::optional<KQData> rootCommanderBackupHash() = 0;
    virtual void rootCommanderCleanupPairedStores(std::vector<KQUUID> keep, uint64_t index, KQQueueRef queue,
                                                  std::function<void(KQErrorRef)> completion) = 0;
    // Switch progress tracker.
    virtual void switchTrackerSetRegistry(std::weak_ptr<VXPairingDaemon> registry) = 0;
    virtual void switchTrackerAddObserver(std::weak_ptr<VXPairingDaemon> observer, KQQueueRef queue) = 0;
    // The device link's default paired device changed, or connected.
    virtual void switchTrackerReceivedQLXDevicesChanged(const KQUUID& pairingID) = 0;
    virtual void switchTrackerReceivedQLXConnected(const KQUUID& pairingID) = 0;
    virtual void switchTrackerReceivedCompatibilityStateNormal(const KQUUID& pairingID) = 0;
    virtual void switchTrackerSetFirstUnlocked(bool firstUnlocked) = 0;
    // A switch request to `pairingID` (opens a switch record), the device-link switch called, and its answer.
    virtual void switchTrackerReceivedUserSwitchRequest(const KQUUID& pairingID, const std::optional<KQUUID>& previous,
                                                        uint32_t switchType) = 0;
    virtual void switchTrackerCalledQLXSwitch(const KQUUID& pairingID) = 0;
    virtual void switchTrackerReceivedQLXSwitchCompletion() = 0;
    // Companion badge: only the first registry given takes effect.
    virtual void badgerSetRegistry(std::weak_ptr<VXPairingDaemon> registry) = 0;

    // Asks the privileged daemon to delete a watch's paired store; not waited for.
    virtual void rootCommanderDeletePairedStore(const KQUUID& pairingID, KQQueueRef queue) = 0;
    virtual void repeatingAlertEngineResetState(const std::string& name) = 0;
    virtual void repeatingAlertEnginePresentAlertsIfNeeded() = 0;
    // The paired-sync advisor's sync status (none: unknown) and advising flag, as the idle settle reads them.
    virtual std::optional<uint64_t> twinSyncStatus() = 0;
    virtual bool twinSyncAdvising() = 0;
    // The migration machinery (unlock assertions, the migration key, the phone
    // migrator), made once after the first unlock; the key may be made only
    // while `okayToCreateKey` answers YES.
    virtual void createPhoneMigrator(std::shared_ptr<VXPairingDaemon> daemon, KQQueueRef queue,
                                     std::function<bool()> okayToCreateKey) = 0;
    // YES when an interrupted migration was found and its rollback began.
    virtual bool phoneMigratorResumeRollbackIfNeeded(const std::shared_ptr<KQObject>& cloud,
                                                     const std::shared_ptr<KQObject>& classD,
                                                     const std::shared_ptr<KQObject>& recoveryManager) = 0;
    // What the migration requests ask of the migrator once it exists; each completion is called once
    // (without a migrator: consent answers at once, a migration with an error).
    virtual void phoneMigratorSetMigrationConsent(bool consent, const KQUUID& pairingID,
                                                  std::function<void()> completion) {
        (void)consent;
        (void)pairingID;
        if (completion) completion();
    }
    virtual void phoneMigratorSetPasscode(std::optional<std::string> passcode) { (void)passcode; }
    virtual void phoneMigratorBeginMigration(const KQUUID& pairingID, const std::shared_ptr<KQObject>& classD,
                                             const std::shared_ptr<KQObject>& cloud,
                                             const std::shared_ptr<KQObject>& recoveryManager,
                                             const std::shared_ptr<KQProgress>& progress,
                                             const std::shared_ptr<KQObject>& stateMachine,
                                             std::function<void(KQErrorRef)> completion);
    virtual void phoneMigratorMigrationCompletionReceived(uint64_t status) { (void)status; }
    virtual std::optional<std::string> phoneMigratorLastMigrationRequestPhoneName() { return std::nullopt; }
    // The pairing milestones a migration waits for: the phone's full property set reached the watch, the
    // watch's full set arrived, the device link has the watch's account and device (none without a migrator).
    virtual void phoneMigratorPropertiesSent() {}
    virtual void phoneMigratorPropertiesReceived() {}
    virtual void phoneMigratorQLXAccountPlusDeviceReceived(const KQUUID& bluetoothID) { (void)bluetoothID; }
    // The migration key's keymaster (none before the migrator).
    virtual std::shared_ptr<KWKeymaster> keymaster() { return nullptr; }
    // The migration auto-trigger, when one runs.
    virtual void migrationAutoTriggerCheckIfShouldRetry() {}
    virtual void migrationAutoTriggerSetCloud(const std::shared_ptr<VXRemoteObjectCloud>& cloud) { (void)cloud; }
};

class VXProcessNeighbours : public VXPairingDaemonNeighbours {
public:
    void registerPairingStates() override;
    std::shared_ptr<KWVeskaRegistryStatusCodeElection> createStatusCodeElection(
        KQQueueRef queue, std::weak_ptr<VXPairingDaemon> delegate) override;
    std::shared_ptr<VXTethraFacade> createTethra(const std::shared_ptr<KWFactory>& factory) override;
    void createRepeatingAlertEngine(KQQueueRef queue) override;
    void repeatingAlertEngineResume() override;
    void repeatingAlertEngineSigTerm() override;
    void repeatingAlertEngineSetPhoneMigrator(std::weak_ptr<VXRepeatingAlertMigrator> migrator) override;
    void repeatingAlertEngineSetEnabled(bool enabled, const std::string& name) override;
    void createRootCommander() override;
    void rootCommanderCheckIfFlaggedForRecovery(KQQueueRef queue,
                                                std::function<void(bool, KQErrorRef)> completion) override;
    void rootCommanderClearRecoveryFlag(KQQueueRef queue, std::function<void(KQErrorRef)> completion) override;
    void rootCommanderEnableVeskaDaemons(bool enable, KQQueueRef queue,
                                         std::function<void(KQErrorRef)> completion) override;
    std::optional<KQData> rootCommanderBackupHash() override;
    void rootCommanderCleanupPairedStores(std::vector<KQUUID> keep, uint64_t index, KQQueueRef queue,
                                          std::function<void(KQErrorRef)> completion) override;
    void switchTrackerSetRegistry(std::weak_ptr<VXPairingDaemon> registry) override;
    void switchTrackerAddObserver(std::weak_ptr<VXPairingDaemon> observer, KQQueueRef queue) override;
    void switchTrackerReceivedQLXDevicesChanged(const KQUUID& pairingID) override;
    void switchTrackerReceivedQLXConnected(const KQUUID& pairingID) override;
    void switchTrackerReceivedCompatibilityStateNormal(const KQUUID& pairingID) override;
    void switchTrackerSetFirstUnlocked(bool firstUnlocked) override;
    void switchTrackerReceivedUserSwitchRequest(const KQUUID& pairingID, const std::optional<KQUUID>& previous,
                                                uint32_t switchType) override;
    void switchTrackerCalledQLXSwitch(const KQUUID& pairingID) override;
    void switchTrackerReceivedQLXSwitchCompletion() override;
    void badgerSetRegistry(std::weak_ptr<VXPairingDaemon> registry) override;
    void rootCommanderDeletePairedStore(const KQUUID& pairingID, KQQueueRef queue) override;
    void repeatingAlertEngineResetState(const std::string& name) override;
    void repeatingAlertEnginePresentAlertsIfNeeded() override;
    std::optional<uint64_t> twinSyncStatus() override;
    bool twinSyncAdvising() override;
    void createPhoneMigrator(std::shared_ptr<VXPairingDaemon> daemon, KQQueueRef queue,
                             std::function<bool()> okayToCreateKey) override;
    bool phoneMigratorResumeRollbackIfNeeded(const std::shared_ptr<KQObject>& cloud,
                                             const std::shared_ptr<KQObject>& classD,
                                             const std::shared_ptr<KQObject>& recoveryManager) override;
    void phoneMigratorSetMigrationConsent(bool consent, const KQUUID& pairingID, std::function<void()> completion) override;
    void phoneMigratorSetPasscode(std::optional<std::string> passcode) override;
    void phoneMigratorBeginMigration(const KQUUID& pairingID, const std::shared_ptr<KQObject>& classD,
                                     const std::shared_ptr<KQObject>& cloud,
                                     const std::shared_ptr<KQObject>& recoveryManager,
                                     const std::shared_ptr<KQProgress>& progress,
                                     const std::shared_ptr<KQObject>& stateMachine,
                                     std::function<void(KQErrorRef)> completion) override;
    void phoneMigratorMigrationCompletionReceived(uint64_t status) override;
    std::optional<std::string> phoneMigratorLastMigrationRequestPhoneName() override;
    void phoneMigratorPropertiesSent() override;
    void phoneMigratorPropertiesReceived() override;
    void phoneMigratorQLXAccountPlusDeviceReceived(const KQUUID& bluetoothID) override;
    std::shared_ptr<KWKeymaster> keymaster() override { return keymaster_; }
    const std::shared_ptr<KWMigrationAutoTrigger>& migrationAutoTrigger() const { return autoTrigger_; }
    void migrationAutoTriggerCheckIfShouldRetry() override;
    void migrationAutoTriggerSetCloud(const std::shared_ptr<VXRemoteObjectCloud>& cloud) override;

private:
    std::shared_ptr<KWVeskaRegistryStatusCodeElection> election_;
    std::shared_ptr<VXRootCommander> rootCommander_;
    std::shared_ptr<VXRepeatingAlertEngine> alerts_;
    std::shared_ptr<KWPhoneMigrator> phoneMigrator_;
    std::shared_ptr<KWKeymaster> keymaster_;
    std::shared_ptr<KWMigrationAutoTrigger> autoTrigger_;  // made with the phone migrator
    // The alert engine holds it weakly; it retries migration through the phone migrator.
    std::shared_ptr<VXRepeatingAlertMigrator> alertMigrator_;
};
