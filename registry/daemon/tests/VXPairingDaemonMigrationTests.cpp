// Migration requests, the watches' migration messages, the key machinery and
// watch pushing.

#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/notify/KQKelpraTesting.h"
#include "platform/prefs/KQPreferences.h"
#include "registry/bluetooth/KWKeymaster.h"
#include "registry/bluetooth/KWUnlockAssertionManager.h"
#include "registry/daemon/tests/VXPairingDaemonTestSupport.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/statemachine/VXRecoveryStepRemoteUnpair.h"
#include "registry/store/VXSimpleReferenceCounter.h"
#include "registry/workflows/KWMigrationKeyPusher.h"
#include "registry/workflows/KWWatchPusher.h"

namespace {

class VXPairingDaemonMigrationTest : public VXPairingDaemonTest {
protected:
    // The phone is unlocked: the first settle makes the migrator.
    void startWithArchivedWatch(bool consented) {
        start({{"Active", true, true}, {"Archived", false, false, true}});
        archived = seeded[1];
        setProperty(archived, VXDevicePropertyMigrationConsent, KQValue(consented));
        ASSERT_EQ(neighbours->migratorsMade, 1);
    }
    void setProperty(const KQUUID& id, const char* key, KQValue value) {
        auto diff = VXDeviceCollectionDiff::initWithDevice(id, {{key, VXDevicePropertyDiffType::setValue(value)}},
                                                           VXDiffChangeType::Add);
        daemon->grabHistoryWithWriteBlock([&](const auto& history, const auto&) { return history->applyDiff(*diff) != nullptr; });
        runUntilIdle();
    }
    std::vector<KQErrorRef> begin(const KQUUID& id) {
        auto answers = std::make_shared<std::vector<KQErrorRef>>();
        daemon->qipcBeginMigrationWithDeviceIDCompletion(id, [answers](KQErrorRef e) { answers->push_back(e); });
        runUntilIdle();
        lastAnswers = answers;
        return *answers;
    }
    static int64_t codeOf(const std::vector<KQErrorRef>& answers) {
        return answers.size() == 1 && answers[0] ? answers[0]->code() : -1;
    }
    KQUUID archived;
    std::shared_ptr<std::vector<KQErrorRef>> lastAnswers;
};

TEST_F(VXPairingDaemonMigrationTest, ConsentIsRecordedOnlyForArchivedWatches) {
    startWithArchivedWatch(false);
    int blocks = 0;
    onDaemonQueue([&] {
        daemon->qipcSetMigrationConsentedForDeviceIDWithBlock(true, seeded[0], [&] { ++blocks; });
        daemon->qipcSetMigrationConsentedForDeviceIDWithBlock(true, archived, [&] { ++blocks; });
        daemon->qipcBeginMigrationWithDeviceIDPasscodeWithBlock(archived, "123456", [&] { ++blocks; });
    });
    EXPECT_EQ(blocks, 3);
    EXPECT_EQ(neighbours->consents, (std::vector<std::pair<bool, KQUUID>>{{true, archived}, {true, archived}}));
    EXPECT_EQ(neighbours->passcodes, std::vector<std::string>{"123456"});
    EXPECT_FALSE(log().contains("123456"));
}

// A consent comes in on the registry connection's queue: the stand-alone check
// it sets off writes daemon state, so it runs on the daemon queue.
TEST_F(VXPairingDaemonMigrationTest, AConsentChecksForStandAloneModeOnTheDaemonQueue) {
    auto prefs = KQPreferences::sharedInstance();
    prefs->setValueForKey(VXPairingDaemon::kBluetoothDebugDomain, "Clingor",
                          KQValue(KQDictionary{{"DisableWatchConnection", true}}));
    startWithArchivedWatch(false);
    auto flagged = [&] {
        return prefs->valueForKey(VXPairingDaemon::kBluetoothDebugDomain, "Clingor").dictionaryValue().contains(
            "DisableWatchConnection");
    };
    ASSERT_TRUE(flagged());
    VXQueue::registryDaemonQueue()->suspend();
    int blocks = 0;
    daemon->qipcSetMigrationConsentedForDeviceIDWithBlock(true, archived, [&] { ++blocks; });
    runUntilIdle();
    EXPECT_TRUE(flagged());
    EXPECT_FALSE(log().contains("Checking for standalone mode..."));
    VXQueue::registryDaemonQueue()->resume();
    runUntilIdle();
    EXPECT_FALSE(flagged());
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(neighbours->consents, (std::vector<std::pair<bool, KQUUID>>{{true, archived}}));
}

TEST_F(VXPairingDaemonMigrationTest, ARunPinsTheWatchHandsItToTheMigratorAndEndsCleanly) {
    startWithArchivedWatch(true);
    const auto client = takeAssertion(seeded[0]);
    ASSERT_TRUE(client);
    EXPECT_TRUE(begin(archived).empty());  // answered when the migration ends
    auto first = lastAnswers;
    ASSERT_EQ(neighbours->migrations.size(), 1u);
    EXPECT_EQ(neighbours->migrations[0].pairingID, archived);
    EXPECT_NE(daemon->migrationActivity(), nullptr);
    EXPECT_NE(daemon->migrationVote(), nullptr);
    EXPECT_EQ(daemon->statusCode(), VXPairedDeviceRegistryStatusCodeMigrating);
    auto assertions = VXActiveDeviceAssertionManager::sharedInstance()->activeAssertions();
    ASSERT_TRUE(assertions);
    ASSERT_EQ(assertions->size(), 1u);  // the client's is gone
    EXPECT_NE(assertions->front().find("VeskaRegistry.migration"), std::string::npos);
    EXPECT_TRUE(log().containsLine("Switching active device to: " + archived.UUIDString() + " forceVXSwitch=YES"));

    // A second request while it runs is told at once.
    EXPECT_EQ(codeOf(begin(archived)), 1101);
    EXPECT_EQ(neighbours->migrations.size(), 1u);

    auto done = KQError::make("com.orvane.KWPhoneMigrator", 3);
    onDaemonQueue([&] { neighbours->migrations[0].completion(done); });
    EXPECT_EQ(codeOf(*first), 3);
    EXPECT_EQ(daemon->migrationActivity(), nullptr);
    EXPECT_EQ(daemon->migrationVote(), nullptr);
    EXPECT_EQ(VXActiveDeviceAssertionManager::sharedInstance()->activeAssertions(), std::nullopt);
    EXPECT_FALSE(log().contains("watch returned fatal error"));
    // Released, so the next request is taken.
    EXPECT_TRUE(begin(archived).empty());
    EXPECT_EQ(neighbours->migrations.size(), 2u);
}

TEST_F(VXPairingDaemonMigrationTest, WithoutConsentOrReadinessTheRequestIsRefused) {
    startWithArchivedWatch(false);
    EXPECT_EQ(codeOf(begin(archived)), 1100);
    EXPECT_EQ(daemon->migrationActivity(), nullptr);
    EXPECT_EQ(daemon->migrationVote(), nullptr);

    // Not Ready when the queued request runs: 1101, with the activity released.
    setProperty(archived, VXDevicePropertyMigrationConsent, KQValue(true));
    auto pairing = holdIdleSettle();
    EXPECT_EQ(codeOf(begin(archived)), 1101);
    EXPECT_EQ(daemon->migrationActivity(), nullptr);
    EXPECT_EQ(daemon->migrationVote(), nullptr);
    EXPECT_TRUE(neighbours->migrations.empty());

    // The fixed answers.
    KQErrorRef old;
    daemon->qipcBeginMigrationWithCompletion([&](KQErrorRef e) { old = e; });
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->code(), 1200);
    int64_t count = -1;
    daemon->qipcGetMigrationCountForPairingIDCompletion(archived, [&](int64_t c, KQErrorRef) { count = c; });
    EXPECT_EQ(count, 0);
}

TEST_F(VXPairingDaemonMigrationTest, TheWatchsFatalErrorStartsItsRecoveryBeforeTheAnswer) {
    startWithArchivedWatch(true);
    EXPECT_TRUE(begin(archived).empty());
    ASSERT_EQ(neighbours->migrations.size(), 1u);
    auto answers = lastAnswers;
    log().clear();
    onDaemonQueue([&] { neighbours->migrations[0].completion(KQError::make("com.orvane.KWPhoneMigrator", 8)); });
    EXPECT_TRUE(log().containsLine(
        "qipcBeginMigrationWithDeviceID:completion: Migration done- watch returned fatal error, unpairing"));
    EXPECT_LT(logIndexOf("startRecovery"), log().texts().size());
    EXPECT_EQ(codeOf(*answers), 8);
}

TEST_F(VXPairingDaemonMigrationTest, BeforeTheMigratorExistsRequestsAreAnsweredAtOnce) {
    KQDeviceTesting::setLockedSinceBoot();
    start({{"Active", true, true}, {"Archived", false, false, true}});
    ASSERT_EQ(neighbours->migratorsMade, 0);
    setProperty(seeded[1], VXDevicePropertyMigrationConsent, KQValue(true));
    EXPECT_EQ(codeOf(begin(seeded[1])), 1101);
    EXPECT_EQ(daemon->migrationActivity(), nullptr);
    EXPECT_EQ(daemon->migrationVote(), nullptr);
    int blocks = 0;
    onDaemonQueue([&] {
        daemon->qipcSetMigrationConsentedForDeviceIDWithBlock(true, seeded[1], [&] { ++blocks; });
        daemon->qipcBeginMigrationWithDeviceIDPasscodeWithBlock(seeded[1], "1", [&] { ++blocks; });
    });
    EXPECT_EQ(blocks, 2);
    EXPECT_TRUE(neighbours->consents.empty());
    EXPECT_TRUE(neighbours->migrations.empty());
}

TEST_F(VXPairingDaemonMigrationTest, TheWatchesMigrationMessages) {
    startWithArchivedWatch(true);
    setProperty(archived, VXDevicePropertyAdvertisedName, KQValue(std::string("Gone")));
    std::vector<int32_t> responses;
    KQKelpraTesting::clearPostedNames();
    onDaemonQueue([&] {
        daemon->remoteObjectReceivedMigrationRequestWithShouldCancel(nullptr, false,
                                                                     [&](int32_t r) { responses.push_back(r); });
        daemon->remoteObjectReceivedMigrationRequestWithShouldCancel(nullptr, true,
                                                                     [&](int32_t r) { responses.push_back(r); });
    });
    EXPECT_EQ(responses, (std::vector<int32_t>{0, 0}));
    const auto posted = KQKelpraTesting::postedNames();
    EXPECT_NE(std::find(posted.begin(), posted.end(), "com.orvane.veskaregistry.qlxplugin.startadvertising"),
              posted.end());
    EXPECT_NE(std::find(posted.begin(), posted.end(), "com.orvane.veskaregistry.qlxplugin.stopadvertising"),
              posted.end());

    onDaemonQueue([&] { daemon->remoteObjectReceivedMigratedAwayWithAdvertisedName(nullptr, std::string("Nobody")); });
    EXPECT_TRUE(log().containsLine("receivedMigratedAwayWithAdvertisedName: No match found to Nobody"));
    onDaemonQueue([&] { daemon->remoteObjectReceivedMigratedAwayWithAdvertisedName(nullptr, std::string("Gone")); });
    EXPECT_TRUE(log().containsLine("receivedMigratedAwayWithAdvertisedName:Gone Device match found, unpairing (lite!)"));
    EXPECT_TRUE(log().containsLine("Unpairing device " + archived.UUIDString()));
    EXPECT_EQ(daemon->collection()->objectForKeyedSubscript(archived), nullptr);

    onDaemonQueue([&] { daemon->remoteObjectReceivedWatchMigrationCompletion(4); });
    EXPECT_EQ(neighbours->migrationCompletions, std::vector<uint64_t>{4});
}

TEST_F(VXPairingDaemonMigrationTest, StartMigrationMakesEachPartOnce) {
    start({{"Active", true, true}});
    onDaemonQueue([&] { daemon->startMigration(); });
    const auto manager = daemon->keychainSyncStatusManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(daemon->migrationKeyPusher(), nullptr);  // no keymaster
    onDaemonQueue([&] { daemon->startMigration(); });
    EXPECT_EQ(daemon->keychainSyncStatusManager(), manager);
}

TEST_F(VXPairingDaemonMigrationTest, TheKeyPusherGetsTheClassAServiceOfEachNewSetOfServices) {
    start({{"Active", true, true}});
    const KQQueueRef queue = VXQueue::registryDaemonQueue()->queue();
    neighbours->keymasterObject = KWKeymaster::initWithKeyName("migration2", true, KWUnlockAssertionManager::initWithQueue(queue),
                                                               [] { return false; }, queue);
    onDaemonQueue([&] { daemon->startMigration(); });
    auto pusher = daemon->migrationKeyPusher();
    ASSERT_NE(pusher, nullptr);
    EXPECT_EQ(pusher->keyChannel(), daemon->qlxServiceClassA());

    // A recovery drops the services and detaches the pusher; the next set reaches it again.
    onDaemonQueue([&] { daemon->recoveryManagerDidBeginRecovery(daemon->activeRecoveryManager()); });
    EXPECT_EQ(pusher->keyChannel(), nullptr);
    onDaemonQueue([&] { daemon->initQLXAsyncWithBlock(nullptr); });
    ASSERT_NE(daemon->qlxServiceClassA(), nullptr);
    EXPECT_EQ(pusher->keyChannel(), daemon->qlxServiceClassA());
}

TEST_F(VXPairingDaemonMigrationTest, TwoPushingClientsShareOnePusherAndTheLastStopKeepsIt) {
    start();
    onDaemonQueue([&] { daemon->startMigration(); });
    EXPECT_EQ(daemon->keychainSyncStatusManager(), nullptr);  // no active watch, no key machinery

    onDaemonQueue([&] {
        daemon->startPushing();
        daemon->startPushing();
    });
    EXPECT_EQ(daemon->pushingReferenceCounter(), 2);
    EXPECT_EQ(log().count("Starting to push watches"), 1u);
    auto pusher = daemon->watchPusher();
    ASSERT_NE(pusher, nullptr);
    EXPECT_NE(daemon->pusherPipe(), nullptr);
    EXPECT_NE(daemon->watchPusherTransaction(), nullptr);
    onDaemonQueue([&] { daemon->stopPushing(); });
    EXPECT_EQ(daemon->watchPusher(), pusher);
    onDaemonQueue([&] { daemon->stopPushing(); });
    EXPECT_EQ(daemon->watchPusher(), nullptr);
    EXPECT_EQ(daemon->lastWatchPusher(), pusher);
    EXPECT_EQ(daemon->pusherPipe(), nullptr);
    EXPECT_EQ(daemon->watchPusherTransaction(), nullptr);
    onDaemonQueue([&] { daemon->stopPushing(); });  // one stop too many changes nothing
    EXPECT_EQ(daemon->pushingReferenceCounter(), 0);

    // Disabled: counted, but nothing is made.
    KQPreferences::sharedInstance()->setValueForKey("com.orvane.VeskaRegistry", "pushDisabled", KQValue(true));
    onDaemonQueue([&] { daemon->startPushing(); });
    EXPECT_EQ(daemon->pushingReferenceCounter(), 1);
    EXPECT_EQ(daemon->watchPusher(), nullptr);
    EXPECT_EQ(daemon->pusherPipe(), nullptr);
}

}  // namespace
