#include "registry/daemon/VXPairingDaemonNeighbours.h"

#include "registry/bluetooth/KWKeymaster.h"
#include "registry/bluetooth/KWUnlockAssertionManager.h"
#include "registry/bluetooth/KWVeskaRegistryStatusCodeElection.h"
#include "registry/bluetooth/VXTethra.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/daemon/VXTethraFacade.h"
#include "registry/statemachine/VXRepeatingAlertEngine.h"
#include "registry/statemachine/VXPairingStates.h"
#include "registry/statemachine/VXRootCommander.h"
#include "registry/statemachine/VXSwitchProgressTracker.h"
#include "registry/statemachine/VXZizaziBadger.h"
#include "registry/store/VXTwinSyncAdvisor.h"
#include "registry/workflows/KWMigrationAutoTrigger.h"
#include "registry/workflows/KWPhoneMigrator.h"

namespace {
// The trigger raises its migration alerts through the daemon's one alert engine.
class AutoTriggerAlerts : public KWMigrationAlertPresenter {
public:
    explicit AutoTriggerAlerts(std::shared_ptr<VXRepeatingAlertEngine> engine) : engine_(std::move(engine)) {}
    void resetStateForAlertWithName(const std::string& name) override { engine_->resetStateForAlertWithName(name); }
    void setEnabledWithName(bool enabled, const std::string& name) override { engine_->setEnabledWithName(enabled, name); }
    void presentAlertsIfNeeded() override { engine_->presentAlertsIfNeeded(); }

private:
    std::shared_ptr<VXRepeatingAlertEngine> engine_;
};

// The migration-failed alert's retry button, reaching the daemon's phone migrator.
class PhoneMigratorRetry : public VXRepeatingAlertMigrator {
public:
    explicit PhoneMigratorRetry(std::weak_ptr<KWPhoneMigrator> migrator) : migrator_(std::move(migrator)) {}
    void setMigrationConsentForDeviceIDCompletion(bool consent, const std::optional<KQUUID>& deviceID,
                                                  std::function<void(KQErrorRef)> completion) override {
        auto migrator = migrator_.lock();
        if (!migrator) return;
        migrator->setMigrationConsent(consent, deviceID, completion ? [completion] { completion(nullptr); }
                                                                    : std::function<void()>());
    }

private:
    std::weak_ptr<KWPhoneMigrator> migrator_;
};
}  // namespace

void VXProcessNeighbours::registerPairingStates() { VXRegisterPairingStates(); }

std::shared_ptr<KWVeskaRegistryStatusCodeElection> VXProcessNeighbours::createStatusCodeElection(
    KQQueueRef queue, std::weak_ptr<VXPairingDaemon> delegate) {
    election_ = KWVeskaRegistryStatusCodeElection::sharedInstanceWithQueue(
        std::move(queue), std::weak_ptr<KWVeskaRegistryStatusCodeElectionDelegate>(delegate.lock()));
    return election_;
}

std::shared_ptr<VXTethraFacade> VXProcessNeighbours::createTethra(const std::shared_ptr<KWFactory>& factory) {
    return std::make_shared<VXTethraAdapter>(VXTethra::initWithFactory(factory));
}

void VXProcessNeighbours::createRepeatingAlertEngine(KQQueueRef queue) {
    alerts_ = VXRepeatingAlertEngine::sharedInstanceWithQueue(std::move(queue));
}

void VXProcessNeighbours::repeatingAlertEngineResume() {
    if (alerts_) alerts_->resume();
}

void VXProcessNeighbours::repeatingAlertEngineSigTerm() {
    if (alerts_) alerts_->sigTerm();
}

void VXProcessNeighbours::repeatingAlertEngineSetPhoneMigrator(std::weak_ptr<VXRepeatingAlertMigrator> migrator) {
    if (alerts_) alerts_->setPhoneMigrator(std::move(migrator));
}

void VXProcessNeighbours::switchTrackerSetRegistry(std::weak_ptr<VXPairingDaemon> registry) {
    VXSwitchProgressTracker::sharedInstance()->setRegistry(std::weak_ptr<VXRegistryServer>(registry.lock()));
}

void VXProcessNeighbours::switchTrackerAddObserver(std::weak_ptr<VXPairingDaemon> observer, KQQueueRef queue) {
    VXSwitchProgressTracker::sharedInstance()->addObserverWithQueue(
        std::weak_ptr<VXSwitchProgressTrackerObserving>(observer.lock()), std::move(queue));
}

void VXProcessNeighbours::badgerSetRegistry(std::weak_ptr<VXPairingDaemon> registry) {
    if (auto daemon = registry.lock()) VXZizaziBadger::sharedInstance()->setRegistry(daemon);
}

void VXProcessNeighbours::createRootCommander() { rootCommander_ = VXRootCommander::init(); }

void VXProcessNeighbours::rootCommanderCheckIfFlaggedForRecovery(KQQueueRef queue,
                                                                 std::function<void(bool, KQErrorRef)> completion) {
    rootCommander_->checkIfFlaggedForRecoveryWithQueueCompletion(std::move(queue), std::move(completion));
}

void VXProcessNeighbours::rootCommanderClearRecoveryFlag(KQQueueRef queue, std::function<void(KQErrorRef)> completion) {
    rootCommander_->clearRecoveryFlagWithQueueCompletion(std::move(queue), std::move(completion));
}

void VXProcessNeighbours::rootCommanderCleanupPairedStores(std::vector<KQUUID> keep, uint64_t index, KQQueueRef queue,
                                                           std::function<void(KQErrorRef)> completion) {
    rootCommander_->cleanupPairedStoreWithUUIDsWithIndexWithQueueWithCompletion(keep, index, std::move(queue),
                                                                               std::move(completion));
}

void VXProcessNeighbours::switchTrackerReceivedQLXDevicesChanged(const KQUUID& pairingID) {
    VXSwitchProgressTracker::sharedInstance()->receivedQLXDevicesChangedNotificationWithDPDDeviceID(pairingID);
}

void VXProcessNeighbours::switchTrackerReceivedQLXConnected(const KQUUID& pairingID) {
    VXSwitchProgressTracker::sharedInstance()->receivedQLXConnectedNotificationWithDPDDeviceID(pairingID);
}

void VXProcessNeighbours::rootCommanderEnableVeskaDaemons(bool enable, KQQueueRef queue,
                                                          std::function<void(KQErrorRef)> completion) {
    rootCommander_->enableVeskaDaemonsWithBoolWithQueueWithCompletion(enable, std::move(queue), std::move(completion));
}

std::optional<KQData> VXProcessNeighbours::rootCommanderBackupHash() { return rootCommander_->backupHash(); }

void VXProcessNeighbours::switchTrackerReceivedCompatibilityStateNormal(const KQUUID& pairingID) {
    VXSwitchProgressTracker::sharedInstance()->receivedCompatibilityStateNormalNotificationWithDeviceID(pairingID);
}

void VXProcessNeighbours::repeatingAlertEngineSetEnabled(bool enabled, const std::string& name) {
    if (alerts_) alerts_->setEnabledWithName(enabled, name);
}

void VXProcessNeighbours::switchTrackerSetFirstUnlocked(bool firstUnlocked) {
    VXSwitchProgressTracker::sharedInstance()->setFirstUnlocked(firstUnlocked);
}

void VXProcessNeighbours::switchTrackerReceivedUserSwitchRequest(const KQUUID& pairingID,
                                                                 const std::optional<KQUUID>& previous,
                                                                 uint32_t switchType) {
    VXSwitchProgressTracker::sharedInstance()->receivedUserSwitchRequestWithDeviceIDWithSwitchToDeviceIDSwitchType(
        pairingID, previous.value_or(KQUUID()), switchType);
}

void VXProcessNeighbours::switchTrackerCalledQLXSwitch(const KQUUID& pairingID) {
    VXSwitchProgressTracker::sharedInstance()->calledQLXSwitchWithDeviceID(pairingID);
}

void VXProcessNeighbours::switchTrackerReceivedQLXSwitchCompletion() {
    VXSwitchProgressTracker::sharedInstance()->receivedQLXSwitchCompletion();
}

void VXProcessNeighbours::rootCommanderDeletePairedStore(const KQUUID& pairingID, KQQueueRef queue) {
    rootCommander_->deletePairedStoreWithUUIDWithQueueWithCompletion(pairingID, std::move(queue), nullptr);
}

void VXProcessNeighbours::repeatingAlertEngineResetState(const std::string& name) {
    if (alerts_) alerts_->resetStateForAlertWithName(name);
}

void VXProcessNeighbours::repeatingAlertEnginePresentAlertsIfNeeded() {
    if (alerts_) alerts_->presentAlertsIfNeeded();
}

std::optional<uint64_t> VXProcessNeighbours::twinSyncStatus() { return VXTwinSyncAdvisor::sharedInstance()->syncStatus(); }

bool VXProcessNeighbours::twinSyncAdvising() {
    return VXTwinSyncAdvisor::sharedInstance()->advising().value_or(false);
}

void VXProcessNeighbours::createPhoneMigrator(std::shared_ptr<VXPairingDaemon> daemon, KQQueueRef queue,
                                              std::function<bool()> okayToCreateKey) {
    if (phoneMigrator_ || !daemon) return;
    auto unlockAssertions = KWUnlockAssertionManager::initWithQueue(queue);
    keymaster_ = KWKeymaster::initWithKeyName("migration2", true, unlockAssertions, std::move(okayToCreateKey), queue);
    phoneMigrator_ = KWPhoneMigrator::initWithRegistry(daemon, keymaster_, rootCommander_, daemon, daemon,
                                                       unlockAssertions, daemon, std::move(queue));
    autoTrigger_ = KWMigrationAutoTrigger::initWithRegistryMigrator(daemon, phoneMigrator_);
    if (alerts_) {
        autoTrigger_->setAlertPresenter(std::make_shared<AutoTriggerAlerts>(alerts_));
        alertMigrator_ = std::make_shared<PhoneMigratorRetry>(phoneMigrator_);
        alerts_->setPhoneMigrator(alertMigrator_);
    }
}

bool VXProcessNeighbours::phoneMigratorResumeRollbackIfNeeded(const std::shared_ptr<KQObject>& cloud,
                                                              const std::shared_ptr<KQObject>& classD,
                                                              const std::shared_ptr<KQObject>& recoveryManager) {
    return phoneMigrator_ && phoneMigrator_->resumeRollbackIfNeeded(cloud, classD, recoveryManager);
}

void VXProcessNeighbours::phoneMigratorSetMigrationConsent(bool consent, const KQUUID& pairingID,
                                                          std::function<void()> completion) {
    if (phoneMigrator_)
        phoneMigrator_->setMigrationConsent(consent, pairingID, std::move(completion));
    else if (completion)
        completion();
}

void VXProcessNeighbours::phoneMigratorSetPasscode(std::optional<std::string> passcode) {
    if (phoneMigrator_) phoneMigrator_->setPasscode(std::move(passcode));
}

void VXPairingDaemonNeighbours::phoneMigratorBeginMigration(const KQUUID&, const std::shared_ptr<KQObject>&,
                                                            const std::shared_ptr<KQObject>&,
                                                            const std::shared_ptr<KQObject>&,
                                                            const std::shared_ptr<KQProgress>&,
                                                            const std::shared_ptr<KQObject>&,
                                                            std::function<void(KQErrorRef)> completion) {
    if (completion) completion(KQError::make(KWPhoneMigratorErrorDomain, KWPhoneMigratorErrorCannotRun));
}

void VXProcessNeighbours::phoneMigratorBeginMigration(const KQUUID& pairingID, const std::shared_ptr<KQObject>& classD,
                                                      const std::shared_ptr<KQObject>& cloud,
                                                      const std::shared_ptr<KQObject>& recoveryManager,
                                                      const std::shared_ptr<KQProgress>& progress,
                                                      const std::shared_ptr<KQObject>& stateMachine,
                                                      std::function<void(KQErrorRef)> completion) {
    if (!phoneMigrator_)
        return VXPairingDaemonNeighbours::phoneMigratorBeginMigration(pairingID, classD, cloud, recoveryManager,
                                                                      progress, stateMachine, std::move(completion));
    phoneMigrator_->beginMigrationToDevice(pairingID, classD, cloud, recoveryManager, progress, stateMachine,
                                           [completion](const KQErrorRef& error) {
                                               if (completion) completion(error);
                                           });
}

void VXProcessNeighbours::phoneMigratorMigrationCompletionReceived(uint64_t status) {
    if (phoneMigrator_) phoneMigrator_->migrationCompletionRequestReceivedWithStatus(status);
}

void VXProcessNeighbours::phoneMigratorPropertiesSent() {
    if (phoneMigrator_) phoneMigrator_->propertiesSent();
}

void VXProcessNeighbours::phoneMigratorPropertiesReceived() {
    if (phoneMigrator_) phoneMigrator_->propertiesReceived();
}

void VXProcessNeighbours::phoneMigratorQLXAccountPlusDeviceReceived(const KQUUID& bluetoothID) {
    if (phoneMigrator_) phoneMigrator_->qlxAccountPlusDeviceReceivedWithBTID(bluetoothID);
}

std::optional<std::string> VXProcessNeighbours::phoneMigratorLastMigrationRequestPhoneName() {
    if (!phoneMigrator_) return std::nullopt;
    return phoneMigrator_->lastMigrationRequestPhoneName();
}

void VXProcessNeighbours::migrationAutoTriggerCheckIfShouldRetry() {
    if (autoTrigger_) autoTrigger_->checkIfShouldRetryMigrationWhenQLXDevicesChange();
}

void VXProcessNeighbours::migrationAutoTriggerSetCloud(const std::shared_ptr<VXRemoteObjectCloud>& cloud) {
    if (autoTrigger_) autoTrigger_->setCloud(cloud);
}
