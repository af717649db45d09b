#include "registry/workflows/KWPhoneMigrator.h"

#include "platform/device/KQDeviceAnswers.h"
#include "platform/kits/registry/VXDeviceCollection.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/kits/registry/VXRegistryServer.h"
#include "platform/kits/registry/VXSecureDevicePropertyStore.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/KQPreferences.h"
#include "registry/bluetooth/KWFactory.h"
#include "registry/bluetooth/KWKeymaster.h"
#include "registry/bluetooth/KWOOBKeyGenerator.h"
#include "registry/bluetooth/KWScalablePipeManager.h"
#include "registry/bluetooth/KWUnlockAssertionManager.h"
#include "registry/bluetooth/KWVeskaRegistryStatusCodeElection.h"
#include "registry/devicelink/wire/VXPBMessages.h"
#include "registry/store/OWDVeskaRegistryMigrationReport.h"
#include "registry/store/VXDataCollector.h"
#include "registry/store/VXDataFileHistoryHelpersMigration.h"
#include "registry/store/VXPowerAssertion.h"
#include "registry/workflows/KWRoutingSlipEntry.h"
#include "registry/workflows/KWSagaDaemonTransactions.h"
#include "registry/workflows/KWSagaMigrationTransactions.h"
#include "registry/workflows/KWSagaOperand.h"
#include "registry/workflows/KWSagaPairingTransactions.h"
#include "registry/workflows/KWSagaRegistryTransactions.h"
#include "registry/workflows/KWSagaTransactionCreateUnpairTriggerFile.h"
#include "registry/workflows/KWSagaUnpairTransactions.h"

KQ_REGISTER_CLASS(KWPhoneMigrator)

namespace {

constexpr const char* kPairingTransactionClassName = "KWSagaTransactionPairing";
constexpr size_t kChallengeLength = 32;

using Operands = KWRoutingSlipEntry::Operands;

std::shared_ptr<KWRoutingSlipEntry> slipEntry(const char* name, const KQClass* cls, Operands operands = {}) {
    return KWRoutingSlipEntry::initWithNameTransactionClassOperands(name, cls, std::move(operands));
}
std::shared_ptr<KWSagaOperand> fromPairing() {
    return KWSagaOperandDynamic::initWithEntryNameOperandName("pairBluetooth", "newlyPairedPelwaveID");
}
std::shared_ptr<KWSagaOperand> number(bool value) { return KWSagaOperandNumber::initWithNumber(KQValue(value)); }

}  // namespace

std::shared_ptr<KWPhoneMigrator> KWPhoneMigrator::initWithRegistry(
    std::shared_ptr<VXRegistryServer> registry, std::shared_ptr<KWKeymaster> keymaster,
    std::shared_ptr<KQObject> rootCommander, std::shared_ptr<KQObject> disconnector,
    std::shared_ptr<KQObject> unpairTriggerFile, std::shared_ptr<KWUnlockAssertionManager> unlockAssertionManager,
    std::shared_ptr<KWUpdateLastUnpairReason> updateLastUnpairReason, KQQueueRef queue) {
    auto migrator = std::shared_ptr<KWPhoneMigrator>(new KWPhoneMigrator());
    migrator->registry_ = std::move(registry);
    migrator->keymaster_ = std::move(keymaster);
    migrator->rootCommander_ = std::move(rootCommander);
    migrator->disconnector_ = std::move(disconnector);
    migrator->unpairTrigger_ = std::move(unpairTriggerFile);
    migrator->unlockManager_ = std::move(unlockAssertionManager);
    migrator->updateLastUnpairReason_ = std::move(updateLastUnpairReason);
    migrator->queue_ = std::move(queue);
    migrator->oobKeyStash_ = KWSagaServiceOOBStash::init();
    VXPowerAssertionActivity::addActivityGroup({KWPhoneMigratorPowerAssertionName});
    return migrator;
}

KWPhoneMigrator::~KWPhoneMigrator() {
    if (keyTimer_) keyTimer_->invalidate();
}

// ---- begin

void KWPhoneMigrator::beginMigrationToDevice(const KQUUID& pairingID, std::shared_ptr<KQObject> qlxServiceClassD,
                                             std::shared_ptr<KQObject> qlxService,
                                             std::shared_ptr<KQObject> recoveryManager,
                                             std::shared_ptr<KQProgress> progress,
                                             std::shared_ptr<KQObject> stateMachine, Completion completion) {
    if (powerAssertion_) {
        if (completion)
            completion(KQError::make(KWPhoneMigratorErrorDomain, KWPhoneMigratorErrorAlreadyInProgress,
                                     {{KQLocalizedDescriptionKey, "Migration already in progress"}}));
        return;
    }
    watchMigrationComplete_ = false;
    watchMigrationCompleteError_ = nullptr;
    if (auto collector = VXDataCollector::sharedInstance()) collector->incrementCounterForKey("migrationAttemptCounter");
    powerAssertion_ = VXPowerAssertionActivity::initWithName(KWPhoneMigratorPowerAssertionName);
    if (!unlock_ && unlockManager_)
        unlock_ = unlockManager_->newUnlockAssertionWithDelegate(kq::as<KWPhoneMigrator>(shared_from_this()));
    stateMachine_ = std::move(stateMachine);
    // The pipe managers run on the engine queue, which the shared factory brings.
    if (!pipeManager_ && KWFactory::sharedFactory()) {
        pipeManager_ = KWScalablePipeManagerManagerFactory::sharedPipeManagerManagerFactory()
                           ->pipeManagerManagerWithNameTypePriority(KWPhoneMigratorPipeName, 1, 1);
        if (pipeManager_) pipe_ = pipeManager_->newManagerWithDelegate(kq::as<KWPhoneMigrator>(shared_from_this()));
    }
    startedBlock_ = std::move(completion);

    std::optional<KQUUID> bluetoothID;
    std::optional<std::string> cloudIdentifier;
    if (registry_) {
        registry_->grabRegistryWithReadBlock([&](const VXRegistryServer::Collection& collection,
                                                 const VXRegistryServer::SecureStore& secure) {
            auto device = collection ? collection->objectForKeyedSubscript(pairingID) : nullptr;
            if (!device) return;
            if (KQValue bt = device->valueForProperty(VXDevicePropertyBluetoothIdentifier); bt.isUUID())
                bluetoothID = bt.uuidValue();
            KQValue key = device->valueForProperty(VXDevicePropertyMigrationQLXCloudIdentifier);
            std::shared_ptr<VXSecureDevicePropertyID> propertyID = key.objectAs<VXSecureDevicePropertyID>();
            if (!propertyID && key.isUUID()) propertyID = VXSecureDevicePropertyID::initWithUUID(key.uuidValue());
            if (propertyID && secure) {
                if (KQValue value = secure->securePropertyForID(*propertyID); value.isString())
                    cloudIdentifier = value.stringValue();
            }
        });
    }
    auto slip = KWRoutingSlip::initWithRoutingSlipEntries(migrationRoutingSlipEntries(pairingID, bluetoothID, cloudIdentifier));
    slip->setQueue(queue_);
    slip->setDelegate(kq::as<KWPhoneMigrator>(shared_from_this()));
    slip->setProgress(std::move(progress));
    auto services = newServiceRegistry(qlxService, qlxServiceClassD, recoveryManager);
    routingSlip_ = slip;
    castMigratingVote();
    if (auto error = errorForUnrunnableEntries(slip->entries())) {
        failUnrunnableSlip(slip, error);
        return;
    }
    slip->resumeWithServiceRegistry(services);
}

KWRoutingSlip::Entries KWPhoneMigrator::migrationRoutingSlipEntries(const KQUUID& pairingID,
                                                                    const std::optional<KQUUID>& bluetoothID,
                                                                    const std::optional<std::string>& cloudIdentifier) {
    const auto registryID = [&] { return KWSagaOperandUUID::initWithUUID(pairingID); };
    Operands advertising;
    if (cloudIdentifier) advertising[KWOperandQLXDeviceIdentifier] = KWSagaOperandString::initWithString(*cloudIdentifier);
    Operands pairing{{"iAmACompanionDevice", number(true)}};
    if (bluetoothID) pairing["discoverablePelwaveID"] = KWSagaOperandUUID::initWithUUID(*bluetoothID);

    KWRoutingSlip::Entries entries;
    entries.push_back(slipEntry("startAdvertising", KWSagaTransactionRequestMigration::kqClass(), std::move(advertising)));
    if (KWMigrationInternalPreference("AlwaysFailMigration")) {
        KQLogDefault(vx_daemon_log(), "Always Fail migration set");
        entries.push_back(slipEntry("FakeError", KWSagaTransactionFakeError::kqClass()));
    }
    entries.push_back(KWRoutingSlipEntry::initWithNameTransactionClassNameOperands("pairBluetooth",
                                                                                   kPairingTransactionClassName,
                                                                                   std::move(pairing)));
    entries.push_back(slipEntry("checkIfVeskaRegistryIsBusy", KWSagaTransactionCheckIfVeskaRegistryIsBusy::kqClass()));
    entries.push_back(slipEntry("disableDaemons", KWSagaTransactionSetDaemonsEnabled::kqClass(),
                                {{KWOperandSetDaemonsEnabled, number(false)}}));
    entries.push_back(slipEntry("switchToCheckState", KWSagaTransactionSwitchToCheckState::kqClass(),
                                {{KWOperandShouldSwitchToCheckState, number(true)}}));
    entries.push_back(slipEntry("quarantine", KWSagaTransactionQuarantineFiles::kqClass(),
                                {{KWOperandVXDeviceIdentifier, registryID()}}));
    entries.push_back(slipEntry("createUpdateDiff", KWSagaTransactionUpdateVXDeviceWithNewBluetoothDevice::kqClass(),
                                {{KWOperandPelwaveID, fromPairing()}, {KWOperandVXDeviceIdentifier, registryID()}}));
    entries.push_back(slipEntry("updateDevice", KWSagaTransactionApplyDiff::kqClass(),
                                {{KWOperandTransactionDiff,
                                  KWSagaOperandDynamic::initWithEntryNameOperandName("createUpdateDiff", KWOperandTransactionDiff)}}));
    entries.push_back(slipEntry("pairQLX", KWSagaTransactionPairQLXDevice::kqClass(), {{KWOperandPelwaveID, fromPairing()}}));
    entries.push_back(slipEntry("switchToConfigureState", KWSagaTransactionSwitchToCheckState::kqClass(),
                                {{KWOperandShouldSwitchToCheckState, number(false)}}));
    entries.push_back(slipEntry("wait4Watch2Pair", KWSagaTransactionWaitForWatchCompletion::kqClass()));
    Operands pair;
    if (auto diff = _deviceCollectionDiffWithPairingID(pairingID))
        pair[KWOperandTransactionDiff] = KWSagaOperandDiff::initWithDiff(diff);
    entries.push_back(slipEntry("pair", KWSagaTransactionApplyDiff::kqClass(), std::move(pair)));
    entries.push_back(slipEntry("updateUnpairTrigger", KWSagaTransactionCreateUnpairTriggerFile::kqClass(),
                                {{KWOperandShouldCreateUnpairTriggerFile, number(true)}}));
    entries.push_back(slipEntry("migrateRecoveryManager", KWSagaTransactionMigrateRecoveryManager::kqClass(),
                                {{KWOperandPelwaveID, fromPairing()}}));
    entries.push_back(slipEntry("delete", KWSagaTransactionDeleteQuarantinedFiles::kqClass(),
                                {{KWOperandVXDeviceIdentifier, registryID()}}));
    if (KWMigrationInternalPreference("SleepAfterQLX")) {
        KQLogDefault(vx_daemon_log(), "Waiting 5 minutes to allow for metric testing");
        entries.push_back(slipEntry("SleepAfterQLX", KWSagaTransactionSleepAfterQLX::kqClass()));
    }
    entries.push_back(slipEntry("enableDaemons", KWSagaTransactionSetDaemonsEnabled::kqClass(),
                                {{KWOperandSetDaemonsEnabled, number(true)}}));
    entries.push_back(slipEntry("updateTwinsync", KWSagaTransactionUpdateTwinsync::kqClass(),
                                {{KWOperandVXDeviceIdentifier, registryID()}}));
    return entries;
}

std::shared_ptr<KWStaticServiceRegistry> KWPhoneMigrator::newServiceRegistry(
    const std::shared_ptr<KQObject>& qlxCloudService, const std::shared_ptr<KQObject>& qlxClassDService,
    const std::shared_ptr<KQObject>& recoveryManager) {
    auto services = KWStaticServiceRegistry::init();
    auto self = kq::as<KWPhoneMigrator>(shared_from_this());
    const std::pair<const char*, std::shared_ptr<KQObject>> table[] = {
        {KWSagaServiceNameKWFactory, KWFactory::sharedFactory()},
        {KWSagaServiceNameKWMigrationKeymaster, keymaster_},
        {KWSagaServiceNameVXRemoteObjectCloud, qlxCloudService},
        {KWSagaServiceNameWaitForWatchCompletion, self},
        {KWSagaServiceNameVXRemoteObjectClassD, qlxClassDService},
        {KWSagaServiceNameVXRecoveryManager, recoveryManager},
        {KWSagaServiceNameVXRootCommander, rootCommander_},
        {KWSagaServiceNameVXRegistry, registry_},
        {KWSagaServiceNameQLXAccountPlusDeviceNotifier, self},
        {KWSagaServiceNameSetServiceDisconnection, disconnector_},
        {KWSagaServiceNameVXCreateUnpairTriggerFile, unpairTrigger_},
        {KWSagaServiceNameKWPhoneMigrator, self},
        {KWSagaServiceNameVXStateMachine, stateMachine_},
        {KWSagaServiceNameKWSagaServiceOOBStash, oobKeyStash_},
    };
    for (const auto& [name, service] : table)
        if (service) services->addServiceForName(service, name);
    return services;
}

std::shared_ptr<VXDeviceCollectionDiff> KWPhoneMigrator::_deviceCollectionDiffWithPairingID(const KQUUID& pairingID) {
    int64_t count = 0;
    if (registry_) {
        registry_->grabRegistryWithReadBlock([&](const VXRegistryServer::Collection& collection,
                                                 const VXRegistryServer::SecureStore&) {
            auto device = collection ? collection->objectForKeyedSubscript(pairingID) : nullptr;
            if (device) count = device->valueForProperty(VXDevicePropertyMigrationCount).integerValue();
        });
    }
    return VXDeviceCollectionDiff::initWithDevice(pairingID,
                                                  {{VXDevicePropertyIsPaired, VXDevicePropertyDiffType::setValue(KQValue(true))},
                                                   {VXDevicePropertyIsArchived, VXDevicePropertyDiffType::remove()},
                                                   {VXDevicePropertyMigrationCount,
                                                    VXDevicePropertyDiffType::setValue(KQValue(count + 1))}},
                                                  VXDiffChangeType::Update);
}

KQErrorRef KWPhoneMigrator::errorForUnrunnableEntries(const KWRoutingSlip::Entries& entries) {
    const auto cannotRun = [](const std::string& why) {
        return KQError::make(KWPhoneMigratorErrorDomain, KWPhoneMigratorErrorCannotRun, {{KQLocalizedDescriptionKey, why}});
    };
    if (entries.empty()) return cannotRun("The migration slip has no steps");
    for (const auto& entry : entries) {
        if (!entry->transactionClass())
            return cannotRun("Migration step " + entry->name() + " names an unknown transaction class " +
                             entry->transactionClassName());
    }
    return nullptr;
}

KQErrorRef KWPhoneMigrator::getLastFirstError(const std::shared_ptr<KWRoutingSlip>& slip) {
    KQErrorRef last;
    if (!slip) return last;
    for (const auto& entry : *slip)
        if (!entry->errors().empty()) last = entry->errors().front();
    return last;
}

// ---- archiving, completion, restart

void KWPhoneMigrator::routingSlipRequestsArchiving(const std::shared_ptr<KWRoutingSlip>& slip) {
    KQLogDefault(vx_daemon_log(), "Archiving saga routing slip");
    VXDataFileHistoryHelpersMigration::archiveMigrationRoutingSlip(slip);
    if (slip->state() != KWRoutingSlipState::Completed) return;
    KQLogDefault(vx_daemon_log(), "Saga routing slip completed");
    stateMachine_.reset();
    VXDataFileHistoryHelpersMigration::removeMigrationRoutingSlip();
    const KQErrorRef error = getLastFirstError(slip);
    if (auto started = std::move(startedBlock_)) {
        startedBlock_ = nullptr;
        started(error);
    }
    if (registry_) {
        registry_->grabHistoryWithReadBlock([&](const std::shared_ptr<const VXDeviceCollectionHistory>& history,
                                                const VXRegistryServer::SecureStore&) {
            OWDVeskaRegistryMigrationReport::submitWithDeviceHistoryError(history, error);
        });
    }
    if (!error && updateLastUnpairReason_) updateLastUnpairReason_->updateLastUnpairReason(0);
    releaseRun();
}

void KWPhoneMigrator::releaseRun() {
    routingSlip_.reset();
    if (migratingStatusCodeVote_) migratingStatusCodeVote_->invalidate();
    migratingStatusCodeVote_.reset();
    pipe_.reset();
    pipeManager_.reset();
    powerAssertion_.reset();
    unlock_.reset();
    sharedKey_.reset();
    passcode_.reset();
}

void KWPhoneMigrator::castMigratingVote() {
    if (migratingStatusCodeVote_) migratingStatusCodeVote_->invalidate();
    migratingStatusCodeVote_.reset();
    auto election = election_ ? election_ : KWVeskaRegistryStatusCodeElection::sharedInstanceWithQueue(queue_, {});
    if (election) migratingStatusCodeVote_ = election->newStatusCodeVote(VXPairedDeviceRegistryStatusCodeMigrating);
}

void KWPhoneMigrator::failUnrunnableSlip(const std::shared_ptr<KWRoutingSlip>& slip, const KQErrorRef& error) {
    KQLogError(vx_daemon_log(), "KWPhoneMigrator: cannot run the migration slip: %@", error->description());
    slip->setDelegate({});
    stateMachine_.reset();
    VXDataFileHistoryHelpersMigration::removeMigrationRoutingSlip();
    auto started = std::move(startedBlock_);
    startedBlock_ = nullptr;
    releaseRun();
    if (started) started(error);
}

bool KWPhoneMigrator::resumeRollbackIfNeeded(const std::shared_ptr<KQObject>& qlxCloudService,
                                             const std::shared_ptr<KQObject>& qlxClassDService,
                                             const std::shared_ptr<KQObject>& recoveryManager) {
    KQLogDefault(vx_daemon_log(), "Unarchiving saga routing slip");
    auto slip = kq::as<KWRoutingSlip>(VXDataFileHistoryHelpersMigration::unarchiveMigrationRoutingSlip());
    if (!slip || slip->state() != KWRoutingSlipState::InProcess) {
        VXDataFileHistoryHelpersMigration::removeMigrationRoutingSlip();
        return false;
    }
    KQLogDefault(vx_daemon_log(), "Resuming migration saga routing slip (rollback)");
    routingSlip_ = slip;
    powerAssertion_ = VXPowerAssertionActivity::initWithName(KWPhoneMigratorPowerAssertionName);
    castMigratingVote();
    slip->setQueue(queue_);
    slip->setDelegate(kq::as<KWPhoneMigrator>(shared_from_this()));
    if (auto entry = slip->currentEntry())
        entry->addError(KQError::make(KWPhoneMigratorInterruptedErrorDomain, 0,
                                      {{KQLocalizedDescriptionKey, "Migration was interrupted"}}));
    slip->printDescription();
    slip->resumeWithServiceRegistry(newServiceRegistry(qlxCloudService, qlxClassDService, recoveryManager));
    return true;
}

// ---- consent and completion

void KWPhoneMigrator::setMigrationConsent(bool consent, const std::optional<KQUUID>& pairingID,
                                          std::function<void()> completion) {
    if (!registry_) return;
    auto queue = queue_;
    registry_->grabRegistryWithWriteBlockAsync(
        [consent, pairingID](const VXRegistryServer::Collection& collection, const VXRegistryServer::SecureStore&) {
            std::vector<KQUUID> targets;
            if (pairingID) targets.push_back(*pairingID);
            else if (collection) targets = collection->allPairingIDs();
            const KQDate now = KQDate::now();
            VXDeviceDiffs diffs;
            for (const auto& id : targets) {
                KQLogDefault(vx_daemon_log(), "setMigrationConsent: Setting migration consent to %@ for device ID %@",
                             consent ? "YES" : "NO", id.UUIDString());
                auto device = collection ? collection->objectForKeyedSubscript(id) : nullptr;
                const bool current = device && device->valueForProperty(VXDevicePropertyMigrationConsent).boolValue();
                if (!current && !consent) continue;
                VXDevicePropertyDiffs changes{
                    {VXDevicePropertyMigrationConsent,
                     consent ? VXDevicePropertyDiffType::setValue(KQValue(true)) : VXDevicePropertyDiffType::remove()},
                    {VXDevicePropertyMigrationConsentDate, VXDevicePropertyDiffType::setValue(KQValue(now))}};
                diffs[id] = VXDeviceDiffType::initWithDiff(VXDeviceDiff::initWithDiffs(std::move(changes)),
                                                           VXDiffChangeType::Update);
            }
            return VXDeviceCollectionDiff::initWithDiffs(std::move(diffs));
        });
    if (!completion || !queue) return;
    // The registry's writes run in order, each applied and committed before the next: a second,
    // empty write finds the consent stored and its diff observers queued ahead of the completion.
    registry_->grabRegistryWithWriteBlockAsync(
        [completion = std::move(completion), queue](const VXRegistryServer::Collection&,
                                                    const VXRegistryServer::SecureStore&) {
            queue->async(completion);
            return std::shared_ptr<VXDeviceCollectionDiff>();
        });
}

void KWPhoneMigrator::migrationCompletionRequestReceivedWithStatus(uint64_t status) {
    if (watchMigrationComplete_) return;
    watchMigrationComplete_ = true;
    watchMigrationCompleteError_ =
        status == 0 ? nullptr
                    : KQError::make(KWSagaTransactionWaitForWatchCompletionErrorDomain, 1,
                                    {{KQLocalizedDescriptionKey, "Watch migration failed on watch side"}});
    KQNotificationCenter::defaultCenter().postNotificationName(KWSagaTransactionMigrationCompletionRequestNotification);
}

bool KWPhoneMigrator::getWatchMigrationCompletionStatusWithError(KQErrorRef* error) {
    if (error) *error = watchMigrationCompleteError_;
    return watchMigrationComplete_;
}

void KWPhoneMigrator::getMigratableDeviceIDsWithBlock(std::function<void(std::optional<std::vector<KQUUID>>)> block) {
    std::vector<KQUUID> ids;
    if (registry_) {
        registry_->grabRegistryWithReadBlock([&](const VXRegistryServer::Collection& collection,
                                                 const VXRegistryServer::SecureStore&) {
            if (!collection) return;
            for (const auto& [id, device] : *collection)
                if (device && device->isArchived()) ids.push_back(id);
        });
    }
    if (!block || !queue_) return;
    queue_->async([block = std::move(block), ids = std::move(ids)] {
        if (ids.empty()) block(std::nullopt);
        else block(ids);
    });
}

void KWPhoneMigrator::phoneMigrationCommitted() {
    KQLogDefault(vx_daemon_log(),
                 "KWPhoneMigrator: phoneMigrationCommitted called, setting status code to "
                 "VXPairedDeviceRegistryStatusCodeMigrating");
}

// ---- pairing hand-offs

void KWPhoneMigrator::clearPairingFlags() {
    KQLogDefault(vx_daemon_log(), "Clearing Migration pairing flags");
    bluetoothUUIDReceivedWithAccountAndDevice_.reset();
    propertiesReceivedFlag_ = false;
    propertiesSentFlag_ = false;
}

void KWPhoneMigrator::notifyWhenQLXSuppliesAccountPlusDeviceWithBlock(Block block) {
    if (block) qlxAccountPlusDeviceBlocks_.push_back(std::move(block));
    update();
}

void KWPhoneMigrator::removeNotifyWhenQLXSuppliesAccountPlusDeviceWithBlock(const Block& block) {
    if (block) std::erase(qlxAccountPlusDeviceBlocks_, block);
}

void KWPhoneMigrator::qlxAccountPlusDeviceReceivedWithBTID(const KQUUID& bluetoothID) {
    KQLogDefault(vx_daemon_log(), "Migration: Saw account and device were received");
    bluetoothUUIDReceivedWithAccountAndDevice_ = bluetoothID;
    update();
}

void KWPhoneMigrator::propertiesReceived() {
    KQLogDefault(vx_daemon_log(), "Migration: Saw properties were received");
    propertiesReceivedFlag_ = true;
    update();
}

void KWPhoneMigrator::propertiesSent() {
    KQLogDefault(vx_daemon_log(), "Migration: Saw properties were sent");
    propertiesSentFlag_ = true;
    update();
}

void KWPhoneMigrator::pairingTransactionIsReadyToPair(const std::shared_ptr<KWTransaction>&) {
    readyToPair_ = true;
    confirmChallengeWrites();
}

// ---- out-of-band read and challenge writes

void KWPhoneMigrator::putMigrationChallengeCharacteristicWriteData(const KQData&, ChallengeResponseBlock completion) {
    if (completion) completion(false);
}

bool KWPhoneMigrator::checkIfMigrationIsPossible(const std::shared_ptr<VXPBBTMigrationOOBRead>&) const { return true; }

void KWPhoneMigrator::respondToChallengeWritesWithSuccess(bool success) {
    if (migrationChallengeResponseBlocks_.empty()) return;
    KQLogDefault(vx_daemon_log(), success ? "Ready to pair, responding to Challenge write"
                                          : "Migration timed out or was cancelled. Responding negatively to challenge "
                                            "write requests.");
    auto blocks = std::move(migrationChallengeResponseBlocks_);
    migrationChallengeResponseBlocks_.clear();
    for (auto& block : blocks) block(success);
}

void KWPhoneMigrator::getMigrationPairingCharacteristicReadDataWithCompletion(ReadResponseBlock completion) {
    if (completion) migrationReadResponseBlocks_.push_back(std::move(completion));
    update();
}

void KWPhoneMigrator::keyTimerTimeout(const KQPersistentTimerRef&) {
    std::weak_ptr<KWPhoneMigrator> weak = kq::as<KWPhoneMigrator>(shared_from_this());
    queue_->async([weak] {
        if (auto self = weak.lock()) {
            self->keyTimer_.reset();
            self->update();
        }
    });
}

void KWPhoneMigrator::wipeCharacteristicHandlers() {
    auto blocks = std::move(migrationReadResponseBlocks_);
    migrationReadResponseBlocks_.clear();
    for (auto& block : blocks) block(std::nullopt);
}

void KWPhoneMigrator::resourceAvailabilityDidChange(const std::shared_ptr<KWResource>&) { update(); }

std::shared_ptr<KWFactory> KWPhoneMigrator::factory() const { return KWFactory::sharedFactory(); }

void KWPhoneMigrator::update() {
    if (keyTimer_) {
        auto self = kq::as<KWPhoneMigrator>(shared_from_this());
        if (!sharedKey_ && keymaster_) sharedKey_ = keymaster_->newKeyWithDelegate(self);
        if (sharedKey_ && sharedKey_->availability() == KWResourceAvailability::ResourceIsAvailable) {
            if (!oobKeyGenerator_) {
                if (auto f = factory()) oobKeyGenerator_ = f->newKeyGeneratorWithDelegate(self);
            }
            if (oobKeyGenerator_ && oobKeyGenerator_->availability() == KWResourceAvailability::ResourceIsAvailable &&
                oobKeyGenerator_->key()) {
                auto record = VXPBBTMigrationOOBRead::init();
                if (checkIfMigrationIsPossible(record)) {
                    if (!currentChallenge_) {
                        auto random = KWKey::randomData(kChallengeLength);
                        if (random && random->size() == kChallengeLength) currentChallenge_ = random;
                    }
                    if (currentChallenge_) {
                        record->setOobKey(oobKeyGenerator_->key());
                        record->setChallenge(currentChallenge_);
                    }
                }
                if (auto sealed = sharedKey_->encryptPayload(record->data())) {
                    auto blocks = std::move(migrationReadResponseBlocks_);
                    migrationReadResponseBlocks_.clear();
                    for (auto& block : blocks) block(sealed);
                } else {
                    KQLogError(vx_daemon_log(), "Failed to encrypt challenge response");
                }
            } else if (!oobKeyGenerator_ || oobKeyGenerator_->availability() != KWResourceAvailability::ResourceIsAvailable) {
                currentChallenge_.reset();
            }
        }
    } else {
        sharedKey_.reset();
        oobKeyGenerator_.reset();
        currentChallenge_.reset();
        wipeCharacteristicHandlers();
    }
    if (!qlxAccountPlusDeviceBlocks_.empty() && propertiesReceivedFlag_ && propertiesSentFlag_ &&
        bluetoothUUIDReceivedWithAccountAndDevice_) {
        KQLogDefault(vx_daemon_log(), "Migration: Calling blocks to alert of end of pairing");
        auto blocks = std::move(qlxAccountPlusDeviceBlocks_);
        qlxAccountPlusDeviceBlocks_.clear();
        const KQUUID bluetoothID = *bluetoothUUIDReceivedWithAccountAndDevice_;
        queue_->async([blocks = std::move(blocks), bluetoothID] {
            for (const auto& block : blocks) (*block)(bluetoothID);
        });
    }
}
