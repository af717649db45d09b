#include "registry/workflows/KWPhoneMigrator.h"

#include <gtest/gtest.h>

#include "platform/device/KQDeviceTesting.h"
#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/kits/registry/VXDeviceCollection.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/VXTestRegistry.h"
#include "registry/bluetooth/KWFactory.h"
#include "registry/bluetooth/KWScalablePipeManager.h"
#include "registry/bluetooth/KWVeskaRegistryStatusCodeElection.h"
#include "registry/store/VXDataFileHistoryHelpersMigration.h"
#include "registry/workflows/KWSagaMigrationTransactions.h"
#include "registry/workflows/KWSagaPairingTransactions.h"
#include "registry/workflows/KWSagaRegistryTransactions.h"
#include "registry/workflows/tests/KWSagaTestSupport.h"

namespace {

class FakeUnpairReason : public KWUpdateLastUnpairReason {
public:
    void updateLastUnpairReason(uint64_t reason) override { reasons.push_back(reason); }
    std::vector<uint64_t> reasons;
};

class KWPhoneMigratorTest : public KWSagaTest {
protected:
    void SetUp() override {
        KWSagaTest::SetUp();
        queue->sync([this] { KWFactory::sharedFactoryWithQueue(queue); });
        registry = VXTestRegistry::init();
        watch = registry->addDevice("Watch");
        other = registry->addDevice("Other");
        reasons = std::make_shared<FakeUnpairReason>();
        election = KWVeskaRegistryStatusCodeElection::initWithQueue(queue, {});
        migrator = KWPhoneMigrator::initWithRegistry(registry, nullptr, nullptr, nullptr, nullptr, nullptr, reasons, queue);
        migrator->setStatusCodeElection(election);
        diffToken = registry->addDiffObserverWithWriteBlock(
            queue, [this](const std::shared_ptr<const VXDeviceCollectionDiff>& diff, const VXRegistryServer::Collection&,
                          const VXRegistryServer::SecureStore&, uint64_t) { diffs.push_back(diff); });
    }
    void TearDown() override {
        registry->removeDiffObserver(diffToken);
        KWSagaTest::TearDown();
    }
    void onQueue(std::function<void()> block) {
        queue->async(std::move(block));
        runUntilIdle();
    }
    KQValue property(const KQUUID& device, const char* key) {
        return registry->collection()->objectForKeyedSubscript(device)->valueForProperty(key);
    }
    // An archived, in-process slip of scripted steps whose last one is running.
    void archiveInterruptedSlip() {
        auto slip = start({entry("e0", KWTestTransaction::kqClass()), entry("hold", KWTestTransaction::kqClass(), flag("hold"))});
        ASSERT_TRUE(VXDataFileHistoryHelpersMigration::archiveMigrationRoutingSlip(slip));
        KWTestTransaction::reset();
    }

    std::shared_ptr<VXTestRegistry> registry;
    KQUUID watch, other;
    std::shared_ptr<FakeUnpairReason> reasons;
    std::shared_ptr<KWVeskaRegistryStatusCodeElection> election;
    std::shared_ptr<KWPhoneMigrator> migrator;
    uint64_t diffToken = 0;
    std::vector<std::shared_ptr<const VXDeviceCollectionDiff>> diffs;
};

// ---- consent

TEST_F(KWPhoneMigratorTest, ConsentWritesOnlyWhatChangesStampsTheDateAndCoversEveryDeviceInOneDiff) {
    int completions = 0;
    onQueue([&] { migrator->setMigrationConsent(false, watch, [&] { ++completions; }); });
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(diffs.empty() || diffs.back()->isEmpty());  // nothing written for a device without consent
    EXPECT_TRUE(property(watch, VXDevicePropertyMigrationConsentDate).isNil());

    diffs.clear();
    onQueue([&] { migrator->setMigrationConsent(true, std::nullopt, nullptr); });
    ASSERT_EQ(diffs.size(), 1u);
    EXPECT_EQ(diffs[0]->count(), 2u);
    for (const auto& [id, entry] : diffs[0]->diffs()) {
        EXPECT_EQ(static_cast<int>(entry->changeType()), 1);
        for (const auto& [key, change] : entry->diff()->diffs()) EXPECT_EQ(static_cast<int>(change->changeType()), 1) << key;
    }
    for (const auto& id : {watch, other}) {
        EXPECT_EQ(property(id, VXDevicePropertyMigrationConsent), KQValue(true));
        EXPECT_FALSE(property(id, VXDevicePropertyMigrationConsentDate).isNil());
    }

    advance(60);
    const KQValue before = property(watch, VXDevicePropertyMigrationConsentDate);
    onQueue([&] { migrator->setMigrationConsent(false, watch, nullptr); });
    EXPECT_TRUE(property(watch, VXDevicePropertyMigrationConsent).isNil());
    EXPECT_NE(property(watch, VXDevicePropertyMigrationConsentDate), before);  // withdrawing still stamps
    EXPECT_EQ(property(other, VXDevicePropertyMigrationConsent), KQValue(true));
}

TEST_F(KWPhoneMigratorTest, TheConsentCompletionRunsOnlyAfterTheConsentIsStoredAndAnnounced) {
    std::vector<std::string> order;
    const uint64_t token = registry->addDiffObserverWithWriteBlock(
        queue, [&](const std::shared_ptr<const VXDeviceCollectionDiff>&, const VXRegistryServer::Collection&,
                   const VXRegistryServer::SecureStore&, uint64_t) { order.push_back("diff"); });
    bool storedAtCompletion = false;
    onQueue([&] {
        migrator->setMigrationConsent(true, watch, [&] {
            order.push_back("completion");
            storedAtCompletion = property(watch, VXDevicePropertyMigrationConsent) == KQValue(true);
        });
    });
    registry->removeDiffObserver(token);
    EXPECT_EQ(order, (std::vector<std::string>{"diff", "completion"}));
    EXPECT_TRUE(storedAtCompletion);
}

// ---- completion message, notifier, challenge and out-of-band read

TEST_F(KWPhoneMigratorTest, OnlyTheFirstCompletionMessageCountsAndItIsPosted) {
    int posts = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        KWSagaTransactionMigrationCompletionRequestNotification, nullptr, nullptr, [&](const KQNotification&) { ++posts; });
    KQErrorRef error;
    EXPECT_FALSE(migrator->getWatchMigrationCompletionStatusWithError(&error));
    migrator->migrationCompletionRequestReceivedWithStatus(3);
    migrator->migrationCompletionRequestReceivedWithStatus(0);
    runUntilIdle();
    EXPECT_TRUE(migrator->getWatchMigrationCompletionStatusWithError(&error));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is(KWSagaTransactionWaitForWatchCompletionErrorDomain, 1));
    EXPECT_EQ(error->localizedDescription(), "Watch migration failed on watch side");
    EXPECT_EQ(posts, 1);
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(KWPhoneMigratorTest, NotifierBlocksFireOnceAfterAllThreeFlagsAndClearingStartsOver) {
    const KQUUID bluetooth = KQUUID::random();
    std::vector<KQUUID> heard;
    auto block = std::make_shared<const std::function<void(const KQUUID&)>>([&](const KQUUID& id) { heard.push_back(id); });
    onQueue([&] {
        migrator->notifyWhenQLXSuppliesAccountPlusDeviceWithBlock(block);
        migrator->propertiesReceived();
        migrator->qlxAccountPlusDeviceReceivedWithBTID(bluetooth);
    });
    EXPECT_TRUE(heard.empty());
    onQueue([&] { migrator->propertiesSent(); });
    EXPECT_EQ(heard, (std::vector<KQUUID>{bluetooth}));
    onQueue([&] { migrator->propertiesSent(); });
    EXPECT_EQ(heard.size(), 1u);  // fired once: the list is empty now

    // Added after all three: fires on the next queue turn.
    onQueue([&] { migrator->notifyWhenQLXSuppliesAccountPlusDeviceWithBlock(block); });
    EXPECT_EQ(heard.size(), 2u);

    // A removed block never fires; cleared flags wait again.
    onQueue([&] {
        migrator->clearPairingFlags();
        migrator->notifyWhenQLXSuppliesAccountPlusDeviceWithBlock(block);
        migrator->propertiesReceived();
        migrator->propertiesSent();
    });
    EXPECT_EQ(heard.size(), 2u);
    onQueue([&] {
        migrator->removeNotifyWhenQLXSuppliesAccountPlusDeviceWithBlock(block);
        migrator->qlxAccountPlusDeviceReceivedWithBTID(bluetooth);
    });
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(KWPhoneMigratorTest, ChallengeWriteIsRefusedReadAnswersNoneAndNoMigratableDeviceIsNone) {
    std::vector<bool> answers;
    std::vector<std::optional<KQData>> reads;
    std::vector<std::optional<std::vector<KQUUID>>> lists;
    onQueue([&] {
        migrator->putMigrationChallengeCharacteristicWriteData(KQData{1, 2}, [&](bool ok) { answers.push_back(ok); });
        migrator->getMigrationPairingCharacteristicReadDataWithCompletion([&](const std::optional<KQData>& d) { reads.push_back(d); });
        migrator->getMigratableDeviceIDsWithBlock([&](std::optional<std::vector<KQUUID>> ids) { lists.push_back(ids); });
    });
    EXPECT_EQ(answers, (std::vector<bool>{false}));
    EXPECT_EQ(reads, (std::vector<std::optional<KQData>>{std::nullopt}));
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0], std::nullopt);

    registry->setProperty(other, VXDevicePropertyIsArchived, KQValue(true));
    onQueue([&] {
        migrator->getMigratableDeviceIDsWithBlock([&](std::optional<std::vector<KQUUID>> ids) { lists.push_back(ids); });
    });
    EXPECT_EQ(lists.back(), (std::optional<std::vector<KQUUID>>{{other}}));
}

TEST_F(KWPhoneMigratorTest, TheDaemonReportsThroughTheMigratorCompleteTheDeviceLinkPairingStep) {
    auto link = QLXTestLink::install();
    const KQUUID bluetooth = KQUUID::random();
    link->describeWatch(bluetooth, {});
    migrator->oobKeyStash()->storeOOBKeyWithTimeout(KQData{5});
    auto slip = KWRoutingSlip::initWithRoutingSlipEntries(
        {entry("pairQLX", KWSagaTransactionPairQLXDevice::kqClass(),
               {{KWOperandPelwaveID, KWSagaOperandUUID::initWithUUID(bluetooth)}})});
    attach(slip);
    resumeOnQueue(slip, migrator->newServiceRegistry(nullptr, nullptr, nullptr));
    EXPECT_EQ(slip->state(), KWRoutingSlipState::InProcess);
    EXPECT_EQ(migrator->oobKeyStash()->recallOOBKey(), std::nullopt);
    onQueue([&] {
        migrator->qlxAccountPlusDeviceReceivedWithBTID(bluetooth);
        migrator->propertiesReceived();
    });
    EXPECT_EQ(slip->state(), KWRoutingSlipState::InProcess);
    onQueue([&] { migrator->propertiesSent(); });
    EXPECT_EQ(slip->state(), KWRoutingSlipState::Completed);
    EXPECT_FALSE(slip->didFail());
    EXPECT_TRUE(QLXDeviceLinkTesting::isSetupCompleted(bluetooth));
}

// ---- the slip

TEST_F(KWPhoneMigratorTest, SlipHasTheStepsAndOperandsInOrderAndTheTestStepsOnlyOnAnInternalInstall) {
    registry->setProperty(watch, VXDevicePropertyMigrationCount, KQValue(int64_t(2)));
    const KQUUID bluetooth = KQUUID::random();
    const std::vector<std::string> names{
        "startAdvertising", "pairBluetooth", "checkIfVeskaRegistryIsBusy", "disableDaemons", "switchToCheckState",
        "quarantine", "createUpdateDiff", "updateDevice", "pairQLX", "switchToConfigureState", "wait4Watch2Pair",
        "pair", "updateUnpairTrigger", "migrateRecoveryManager", "delete", "enableDaemons", "updateTwinsync"};
    auto slipNames = [&] {
        std::vector<std::string> out;
        for (const auto& e : migrator->migrationRoutingSlipEntries(watch, bluetooth, "cloud-id")) out.push_back(e->name());
        return out;
    };
    auto prefs = KQPreferences::sharedInstance();
    prefs->setValueForKey(KWPhoneMigratorPreferenceDomain, "AlwaysFailMigration", KQValue(true));
    prefs->setValueForKey(KWPhoneMigratorPreferenceDomain, "SleepAfterQLX", KQValue(true));
    KQDeviceTesting::setInternalInstall(false);
    EXPECT_EQ(slipNames(), names);
    KQDeviceTesting::setInternalInstall(true);
    auto withTests = names;
    withTests.insert(withTests.begin() + 1, "FakeError");
    withTests.insert(withTests.end() - 2, "SleepAfterQLX");
    EXPECT_EQ(slipNames(), withTests);
    KQDeviceTesting::setInternalInstall(std::nullopt);

    auto entries = migrator->migrationRoutingSlipEntries(watch, bluetooth, "cloud-id");
    auto slip = KWRoutingSlip::initWithRoutingSlipEntries(entries);
    auto at = [&](const char* name) { return slip->objectForKeyedSubscript(name); };
    EXPECT_EQ(at("startAdvertising")->objectForKeyedSubscript("qlxDeviceIdentifier"), KQValue("cloud-id"));
    EXPECT_EQ(at("pairBluetooth")->transactionClassName(), "KWSagaTransactionPairing");
    EXPECT_EQ(at("pairBluetooth")->objectForKeyedSubscript("iAmACompanionDevice").boolValue(), true);
    EXPECT_EQ(at("pairBluetooth")->objectForKeyedSubscript("discoverablePelwaveID"), KQValue(bluetooth));
    EXPECT_EQ(at("pairQLX")->transactionClass(), KWSagaTransactionPairQLXDevice::kqClass());
    EXPECT_EQ(at("createUpdateDiff")->objectForKeyedSubscript(KWOperandVXDeviceIdentifier), KQValue(watch));
    EXPECT_EQ(at("disableDaemons")->objectForKeyedSubscript("setDaemonsEnabled").boolValue(), false);
    EXPECT_EQ(at("enableDaemons")->objectForKeyedSubscript("setDaemonsEnabled").boolValue(), true);
    EXPECT_EQ(at("switchToConfigureState")->objectForKeyedSubscript(KWOperandShouldSwitchToCheckState).boolValue(), false);

    // The final pair diff: paired, no longer archived, one more migration.
    auto pair = at("pair")->objectForKeyedSubscript(KWOperandTransactionDiff).objectAs<VXDeviceCollectionDiff>();
    ASSERT_TRUE(pair);
    auto device = pair->objectForKeyedSubscript(watch)->diff();
    EXPECT_EQ(device->objectForKeyedSubscript(VXDevicePropertyIsPaired)->value(), KQValue(true));
    // The numbers the slip archives: update 1 for the device and the values, remove 2.
    EXPECT_EQ(static_cast<int>(pair->objectForKeyedSubscript(watch)->changeType()), 1);
    EXPECT_EQ(static_cast<int>(device->objectForKeyedSubscript(VXDevicePropertyIsPaired)->changeType()), 1);
    EXPECT_EQ(static_cast<int>(device->objectForKeyedSubscript(VXDevicePropertyMigrationCount)->changeType()), 1);
    EXPECT_EQ(static_cast<int>(device->objectForKeyedSubscript(VXDevicePropertyIsArchived)->changeType()), 2);
    EXPECT_EQ(device->objectForKeyedSubscript(VXDevicePropertyMigrationCount)->value().integerValue(), 3);
    auto first = migrator->_deviceCollectionDiffWithPairingID(other);
    EXPECT_EQ(first->objectForKeyedSubscript(other)->diff()->objectForKeyedSubscript(VXDevicePropertyMigrationCount)->value().integerValue(), 1);
}

TEST_F(KWPhoneMigratorTest, ServiceRegistryHoldsTheNamesOfTheObjectsItHas) {
    auto machine = std::shared_ptr<KQObject>(KWStaticServiceRegistry::init());
    auto recovery = std::shared_ptr<KQObject>(KWStaticServiceRegistry::init());
    onQueue([&] {
        migrator->beginMigrationToDevice(watch, nullptr, nullptr, recovery, nullptr, machine, nullptr);
    });
    auto services = migrator->newServiceRegistry(nullptr, nullptr, recovery);
    std::vector<std::string> names;
    for (const auto& [name, service] : services->services()) names.push_back(name);
    for (const char* expected : {KWSagaServiceNameWaitForWatchCompletion, KWSagaServiceNameVXRecoveryManager,
                                 KWSagaServiceNameVXRegistry, KWSagaServiceNameQLXAccountPlusDeviceNotifier,
                                 KWSagaServiceNameKWPhoneMigrator, KWSagaServiceNameKWSagaServiceOOBStash})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    // Absent objects stay unregistered; the state machine is released at the end of a run.
    for (const char* absent : {KWSagaServiceNameVXRemoteObjectCloud, KWSagaServiceNameVXRemoteObjectClassD,
                               KWSagaServiceNameVXRootCommander, KWSagaServiceNameVXStateMachine})
        EXPECT_EQ(std::find(names.begin(), names.end(), absent), names.end()) << absent;
    EXPECT_EQ(services->serviceForName(KWSagaServiceNameKWPhoneMigrator), migrator);
}

TEST_F(KWPhoneMigratorTest, ABeginRunsTheSlipAndItsEndAnswersOnceAndReleasesEverything) {
    // No cloud identifier: the first step fails, the slip walks back and completes.
    migrator->setPasscode("1234");
    std::vector<KQErrorRef> answers;
    onQueue([&] {
        migrator->beginMigrationToDevice(watch, nullptr, nullptr, nullptr, nullptr,
                                         std::shared_ptr<KQObject>(KWStaticServiceRegistry::init()),
                                         [&](const KQErrorRef& e) { answers.push_back(e); });
        EXPECT_TRUE(migrator->isBusy());
        EXPECT_TRUE(migrator->migratingStatusCodeVote());
        EXPECT_TRUE(migrator->pipe());
    });
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0]);
    EXPECT_TRUE(answers[0]->is(KWSagaTransactionRequestMigrationErrorDomain, KWSagaTransactionRequestMigrationErrorNoDestination));
    EXPECT_FALSE(migrator->isBusy());
    EXPECT_FALSE(migrator->routingSlip());
    EXPECT_FALSE(migrator->migratingStatusCodeVote());
    EXPECT_FALSE(migrator->stateMachine());
    EXPECT_FALSE(migrator->pipe());
    EXPECT_EQ(migrator->passcode(), std::nullopt);
    EXPECT_FALSE(VXDataFileHistoryHelpersMigration::unarchiveMigrationRoutingSlip());
    EXPECT_TRUE(reasons->reasons.empty());
}

TEST_F(KWPhoneMigratorTest, ASlipWithoutStepsOrWithAnUnknownStepCannotRun) {
    EXPECT_EQ(KWPhoneMigrator::errorForUnrunnableEntries(migrator->migrationRoutingSlipEntries(watch, std::nullopt, "x")),
              nullptr);
    const std::vector<KWRoutingSlip::Entries> cases{
        {},
        {entry("e0", KWTestTransaction::kqClass()),
         KWRoutingSlipEntry::initWithNameTransactionClassNameOperands("odd", "KWSagaTransactionThatDoesNotExist")},
    };
    for (const auto& entries : cases) {
        auto error = KWPhoneMigrator::errorForUnrunnableEntries(entries);
        ASSERT_TRUE(error) << entries.size();
        EXPECT_TRUE(error->is(KWPhoneMigratorErrorDomain, KWPhoneMigratorErrorCannotRun));
    }
}

// ---- completion and restart

TEST_F(KWPhoneMigratorTest, ACompletedSlipDeletesItsArchiveAndOnlySuccessResetsTheUnpairReason) {
    for (bool fails : {false, true}) {
        reasons->reasons.clear();
        auto list = entries(2);
        if (fails) list.push_back(entry("fail", KWTestTransaction::kqClass(), flag("fail")));
        auto slip = KWRoutingSlip::initWithRoutingSlipEntries(list);
        slip->setQueue(queue);
        slip->setDelegate(migrator);
        resumeOnQueue(slip);
        EXPECT_EQ(slip->state(), KWRoutingSlipState::Completed);
        EXPECT_FALSE(VXDataFileHistoryHelpersMigration::unarchiveMigrationRoutingSlip()) << fails;
        EXPECT_EQ(reasons->reasons, fails ? std::vector<uint64_t>{} : std::vector<uint64_t>{0}) << fails;
        EXPECT_EQ(KWPhoneMigrator::getLastFirstError(slip) != nullptr, fails);
    }
}

TEST_F(KWPhoneMigratorTest, RestartRollsAnInterruptedSlipBackAndABeginMeanwhileAnswers111) {
    archiveInterruptedSlip();
    bool resumed = false;
    std::shared_ptr<KWRoutingSlip> slip;
    std::vector<KQErrorRef> answers;
    queue->async([&] {
        resumed = migrator->resumeRollbackIfNeeded(nullptr, nullptr, nullptr);
        slip = migrator->routingSlip();
        EXPECT_TRUE(migrator->isBusy());
        EXPECT_EQ(election->statusCode(), VXPairedDeviceRegistryStatusCodeMigrating);
        migrator->beginMigrationToDevice(watch, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         [&](const KQErrorRef& e) { answers.push_back(e); });
        EXPECT_EQ(migrator->routingSlip(), slip);  // untouched
    });
    runUntilIdle();
    ASSERT_TRUE(resumed);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0]->is(KWPhoneMigratorErrorDomain, KWPhoneMigratorErrorAlreadyInProgress));
    ASSERT_TRUE(slip);
    auto services = kq::as<KWStaticServiceRegistry>(slip->serviceRegistry());
    ASSERT_TRUE(services);
    EXPECT_FALSE(services->serviceForName(KWSagaServiceNameVXStateMachine));
    EXPECT_EQ(slip->state(), KWRoutingSlipState::Completed);
    EXPECT_TRUE(slip->didFail());
    auto error = KWPhoneMigrator::getLastFirstError(slip);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is(KWPhoneMigratorInterruptedErrorDomain, 0));
    EXPECT_EQ(error->localizedDescription(), "Migration was interrupted");
    EXPECT_EQ(KWTestTransaction::callNames("rollback"), (std::vector<std::string>{"hold", "e0"}));
    EXPECT_FALSE(migrator->isBusy());
    EXPECT_FALSE(migrator->migratingStatusCodeVote());
    EXPECT_FALSE(VXDataFileHistoryHelpersMigration::unarchiveMigrationRoutingSlip());
    EXPECT_TRUE(reasons->reasons.empty());
}

TEST_F(KWPhoneMigratorTest, RestartWithACompletedNotStartedOrMissingArchiveDeletesItAndAnswersNo) {
    auto done = start(entries(1));
    ASSERT_EQ(done->state(), KWRoutingSlipState::Completed);
    auto fresh = KWRoutingSlip::initWithRoutingSlipEntries(entries(1));
    for (const auto& slip : {done, fresh, std::shared_ptr<KWRoutingSlip>()}) {
        if (slip) {
            ASSERT_TRUE(VXDataFileHistoryHelpersMigration::archiveMigrationRoutingSlip(slip));
        }
        bool resumed = true;
        onQueue([&] { resumed = migrator->resumeRollbackIfNeeded(nullptr, nullptr, nullptr); });
        EXPECT_FALSE(resumed);
        EXPECT_FALSE(VXDataFileHistoryHelpersMigration::unarchiveMigrationRoutingSlip());
        EXPECT_FALSE(migrator->isBusy());
    }
}

}  // namespace
