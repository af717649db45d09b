// The migration auto trigger: its decision pass over lock states, account,
// consent, sync state and status; the discovery and start of the most
// recently paired watch with its outcome; and the daily advertising requests.
// Against the test registry, the real phone migrator and keymaster, the
// simulated radio, the test device link (the cloud service's watches), the
// initial-sync-state fake and the registry daemon's pairing operations fake.

#include "registry/workflows/KWMigrationAutoTrigger.h"

#include <gtest/gtest.h>

#include <mutex>

#include "platform/device/KQDeviceTesting.h"
#include "platform/device/KQLockState.h"
#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/kits/registry/VXSecureDevicePropertyStore.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/testing/XTYTestSyncStateServer.h"
#include "registry/bluetooth/KWVeskaRegistryStatusCodeElection.h"
#include "registry/devicelink/VXRemoteObjectCloud.h"
#include "registry/devicelink/wire/VXPBMessages.h"
#include "registry/store/VXActiveDeviceAssertionManager.h"
#include "registry/workflows/KWPhoneMigrator.h"
#include "registry/workflows/KWSagaPairingTransactions.h"
#include "registry/workflows/KWSagaTransactionPairing.h"
#include "registry/workflows/tests/KWTestMigrationWatch.h"

namespace {

// The cloud object needs a delegate, but these tests read the traffic at the scripted peers
// instead, so both callbacks do nothing and the request's reply block is dropped.
class CloudController : public VXRemoteObjectDelegate, public VXRemoteObjectCloudDelegate {
public:
    void remoteObjectReceivedMigrationRequestWithShouldCancel(const std::shared_ptr<VXRemoteObjectCloud>&, bool,
                                                              std::function<void(int32_t)>) override {}
    void remoteObjectReceivedMigratedAwayWithAdvertisedName(const std::shared_ptr<VXRemoteObjectCloud>&,
                                                            const std::optional<std::string>&) override {}
};

class RecordingAlerts : public KWMigrationAlertPresenter {
public:
    void resetStateForAlertWithName(const std::string&) override {}
    // Only switching on is recorded, in order and with repeats, so a test can compare the whole
    // list to prove that an alert was enabled exactly once. Switching off leaves no trace here.
    void setEnabledWithName(bool enabled, const std::string& name) override {
        if (enabled) enabledNames.push_back(name);
    }
    void presentAlertsIfNeeded() override { ++presented; }
    std::vector<std::string> enabledNames;
    int presented = 0;
};

// One migratable watch: archived, consented, in the cloud list and on the radio.
struct Migratable {
    // A watch goes by three identities: the pairing ID in the registry, the Bluetooth identifier
    // in radio, and the raw cloud identifier. The trigger has to connect them, so addWatch writes
    // the last two into the registry entry of the first.
    KQUUID pairingID;
    KWTestMigrationWatch radio;
    std::string cloudID;
    std::shared_ptr<QLXScriptedPeer> cloudPeer;
};

// Builds the surroundings once per test but leaves the trigger to start(), so a test can first
// arrange watches, send dates and answers. Helpers that touch the trigger go through onEngine,
// since it lives on the engine queue.
class KWMigrationAutoTriggerTest : public KWMigrationKeyTest {
protected:
    void SetUp() override {
        KWMigrationKeyTest::SetUp();
        // Setting KW_TRIGGER_ECHO in the environment, to whatever value, echoes the log while a
        // test runs.
        if (std::getenv("KW_TRIGGER_ECHO")) log().setEcho(true);
        makeKeymaster(true);
        registry = VXTestRegistry::init();
        current = registry->addDevice("Current watch");
        registry->setActiveDevice(current);
        syncState = XTYTestSyncStateServer::init();
        syncState->setInitialSyncComplete(current, true);
        syncState->startListening();
        // Also the registry daemon's side of the begin-migration and unpair requests.
        registry->startListening();
        link = QLXTestLink::install();
        cloud = VXRemoteObjectCloud::initWithDelegateAndQueue(controller, nullptr);
        runUntilIdle();
        cloud->setDisconnected(false);
        // The migrator shares the registry and keymaster with the test, so both must exist before
        // this point.
        migrator = onEngine([&] {
            return KWPhoneMigrator::initWithRegistry(registry, keymaster, nullptr, nullptr, nullptr, unlockManager,
                                                     nullptr, queue);
        });
    }
    void TearDown() override {
        // The trigger was given the migrator, so it is released first, and on the queue it works
        // on.
        onEngine([&] {
            trigger.reset();
            migrator.reset();
        });
        cloud->invalidate();
        syncState->invalidate();
        advance(10);
        // The registry goes first, so the connections it serves end while the environment still runs.
        registry.reset();
        runUntilIdle();
        KWMigrationKeyTest::TearDown();
    }

    // Puts the watch in the registry and the cloud list but not in radio range: a test that wants
    // it found calls radio.install() itself. The returned reference outlives further calls,
    // because the vector holds pointers and its growth moves those, not the watches. It ends with
    // watches.clear().
    Migratable& addWatch(const std::string& name, double pairedAt, const std::string& bluetooth) {
        auto w = std::make_unique<Migratable>();
        w->pairingID = registry->addDevice(name);
        // Puts the current watch back as the active one after the new device was added.
        registry->setActiveDevice(current);
        registry->setProperty(w->pairingID, VXDevicePropertyIsPaired, KQValue(false));
        registry->setProperty(w->pairingID, VXDevicePropertyIsArchived, KQValue(true));
        w->radio.identifier = *KQUUID::initWithUUIDString(bluetooth);
        // The simulated watch carries the key that the fixture's keymaster hands out, so the
        // keymaster has to be made before a watch is added.
        w->radio.peer = KWTestPeer{*takeKey()->key()->key()};
        registry->setProperty(w->pairingID, VXDevicePropertyBluetoothIdentifier, KQValue(w->radio.identifier));
        registry->setProperty(w->pairingID, VXDevicePropertyPairedDate,
                              KQValue(KQDate::dateWithTimeIntervalSinceReferenceDate(pairedAt)));
        registry->setProperty(w->pairingID, VXDevicePropertyMigrationConsent, KQValue(true));
        w->cloudID = "cloud-" + name;
        // The registry property holds only the identifier the secure store returns; the raw cloud
        // identifier itself stays in that store.
        auto id = registry->secureProperties()->storeSecureProperty(KQValue(w->cloudID));
        registry->setProperty(w->pairingID, VXDevicePropertyMigrationQLXCloudIdentifier, KQValue(id));
        // On the cloud account under its raw identifier; not this phone's paired watch.
        QLXDeviceProperties properties;
        properties.uniqueIDOverride = w->cloudID;
        QLXTestWatchOptions options;
        options.makeDefault = false;
        link->pairWatch(w->radio.identifier, properties, options);
        w->cloudPeer = std::make_shared<QLXScriptedPeer>(cloud->serviceName());
        link->addPeer(w->radio.identifier, w->cloudPeer);
        // The list is read, extended and written back, since setting it replaces the whole set and
        // would drop watches added earlier.
        auto listed = cloud->deviceUniqueIdentifiers();
        listed.insert(w->cloudID);
        cloud->setDeviceUniqueIdentifiers(listed);
        watches.push_back(std::move(w));
        return *watches.back();
    }
    // The phone is locked when the trigger starts: the first unlock is what lets it go ahead.
    void start() {
        KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);
        runUntilIdle();
        // The presenter and the cloud are set in the same block as the creation, so work the
        // trigger queues there finds both in place.
        onEngine([&] {
            trigger = KWMigrationAutoTrigger::initWithRegistryMigrator(registry, migrator);
            trigger->setAlertPresenter(alerts);
            trigger->setCloud(cloud);
        });
        settle();
    }
    // Lets the key's unlock assertion, the sync-state answer and the radio come in.
    void settle() {
        runUntilIdle();
        // This second counts in the tests that measure time: unlock() settles twice and so moves
        // the clock by 2 s, one of them after the unlock itself.
        advance(1);
    }
    void unlock() {
        // Locking first makes sure there is a change to unlocked, even when the phone was unlocked
        // before.
        KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);
        settle();
        KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
        settle();
    }
    // The watches whose migration the registry was asked to begin, in order.
    std::vector<KQUUID> beganMigrations() const {
        // Requests are recorded as text. The prefix with its space is 15 characters long, so
        // substr(15) leaves the UUID string. The list grows over the whole test, so tests that
        // loop compare counts from before and after.
        std::vector<KQUUID> out;
        for (const auto& request : registry->pairingRequests())
            if (request.rfind("beginMigration ", 0) == 0) out.push_back(*KQUUID::initWithUUIDString(request.substr(15)));
        return out;
    }
    // Counts the messages of type 0 that reached the watch's peer and aren't responses, which are
    // the advertising requests.
    size_t requestsTo(const Migratable& w) const {
        size_t n = 0;
        for (const auto& m : w.cloudPeer->received())
            if (!m.isResponse && m.type == 0) ++n;
        return n;
    }
    // Replies to every advertising request the peer has received so far. A code of 0 leaves the
    // error field unset, which stands for success.
    void answer(const Migratable& w, int32_t code) {
        auto response = VXPBMigrationResponse::init();
        if (code) response->setErrorCode(code);
        for (const auto& m : w.cloudPeer->received())
            if (!m.isResponse && m.type == 0) w.cloudPeer->replyProtobuf(m, 0, response->data());
        runUntilIdle();
    }
    // Null-like when the watch has no stamp; tests use isNumber() to see that one was written.
    KQValue sendDate(const Migratable& w) {
        return KQPreferences::sharedInstance()->valueForKey(
            KWMigrationAutoTriggerPreferencesDomain, KWMigrationAutoTrigger::sendDateKeyForRawCloudIdentifier(w.cloudID));
    }
    // Writes the stamp under the same key the trigger uses, as seconds since the reference date. A
    // negative argument puts it in the future: -600 means ten minutes from now.
    void stampSendDate(const Migratable& w, double secondsAgo) {
        KQPreferences::sharedInstance()->setValueForKey(
            KWMigrationAutoTriggerPreferencesDomain, KWMigrationAutoTrigger::sendDateKeyForRawCloudIdentifier(w.cloudID),
            KQValue(KQDate::now().timeIntervalSinceReferenceDate() - secondsAgo));
    }
    bool consentOf(const Migratable& w) {
        return registry->collection()->objectForKeyedSubscript(w.pairingID)->valueForProperty(VXDevicePropertyMigrationConsent).boolValue();
    }
    // Returns nullopt when the completion has not run by the time the queues are idle. That is a
    // result of its own, distinct from the -1 the trigger passes when there is nobody to ask.
    std::optional<double> nextInterval() {
        std::optional<double> out;
        onEngine([&] { trigger->calculateNextMessageSendIntervalWithCompletion([&](double s) { out = s; }); });
        runUntilIdle();
        return out;
    }

    std::shared_ptr<VXTestRegistry> registry;
    KQUUID current;
    std::shared_ptr<XTYTestSyncStateServer> syncState;
    std::shared_ptr<QLXTestLink> link;
    std::shared_ptr<CloudController> controller = std::make_shared<CloudController>();
    std::shared_ptr<VXRemoteObjectCloud> cloud;
    std::shared_ptr<KWPhoneMigrator> migrator;
    std::shared_ptr<RecordingAlerts> alerts = std::make_shared<RecordingAlerts>();
    std::vector<std::unique_ptr<Migratable>> watches;
    std::shared_ptr<KWMigrationAutoTrigger> trigger;
};

constexpr const char* kWatchA = "AAAAAAAA-0000-4000-8000-000000000001";
constexpr const char* kWatchB = "BBBBBBBB-0000-4000-8000-000000000002";

TEST_F(KWMigrationAutoTriggerTest, AConsentedWatchInRangeAfterAnUnlockIsAskedToMoveWithoutAnyClient) {
    auto& w = addWatch("Old watch", 100, kWatchA);
    start();
    // In range before the unlock, so the scan that the unlock sets off can find it.
    w.radio.install();
    unlock();
    // The account is new to the trigger, so the first unlock forces the discovery.
    EXPECT_TRUE(log().contains("KWMigrationAutoTrigger: Forcing migration discovery for some reason"));
    EXPECT_TRUE(log().contains("KWMigrationAutoTrigger: Got the key!"));
    advance(5);
    EXPECT_EQ(beganMigrations(), std::vector<KQUUID>{w.pairingID});
    EXPECT_TRUE(trigger->holdsTransaction());
    // It was asked to advertise first.
    EXPECT_EQ(requestsTo(w), 1u);
}

TEST_F(KWMigrationAutoTriggerTest, TheGateStopsAPassWithNothingSentOrScanned) {
    struct Case {
        const char* name;
        bool accounts;
        uint64_t status;
    };
    // The account case runs with status 2, the value each round restores at its end, so the
    // missing account is the one thing that can stop it. The other four have an account and differ
    // only in the status.
    for (const Case& c : {Case{"no account", false, 2}, Case{"pairing", true, 1}, Case{"switching", true, 3},
                          Case{"migrating", true, 4}, Case{"unpairing", true, 5}}) {
        SCOPED_TRACE(c.name);
        auto& w = addWatch(c.name, 100, kWatchA);
        QLXDeviceLinkTesting::setAccountActive(c.accounts);
        const size_t began = beganMigrations().size();
        auto election = onEngine([&] { return KWVeskaRegistryStatusCodeElection::sharedInstanceWithQueue(queue, {}); });
        onEngine([&] { election->setStatusCode(c.status); });
        start();
        w.radio.install();
        unlock();
        // Six seconds outlast the five-second scan, so a discovery wrongly started would have
        // shown a result by now.
        advance(6);
        EXPECT_FALSE(trigger->hasDiscoverer());
        EXPECT_EQ(requestsTo(w), 0u);
        EXPECT_EQ(beganMigrations().size(), began);
        EXPECT_TRUE(trigger->holdsTransaction());  // a migratable watch still exists
        // The trigger goes before the status returns to 2; otherwise it could see the gate open
        // and start a pass while the round is being taken down.
        onEngine([&] {
            trigger.reset();
            election->setStatusCode(2);
        });
        QLXDeviceLinkTesting::setAccountActive(true);
        // The device is removed while the reference is still good; clearing the vector destroys
        // it. The next round can then use the same Bluetooth identifier again.
        registry->removeDevice(w.pairingID);
        watches.clear();
        runUntilIdle();
    }
}

TEST_F(KWMigrationAutoTriggerTest, UnlockingTwiceWithinAMinuteStartsOneDiscovery) {
    addWatch("Old watch", 100, kWatchA);
    start();
    EXPECT_EQ(log().count("KWMigrationAutoTrigger: Got the key!"), 0u);
    unlock();  // forced: the account is new to the trigger
    EXPECT_EQ(log().count("KWMigrationAutoTrigger: Got the key!"), 1u);
    // Counted from the first unlock, the second comes at 1 + 30 + 1 = 32 s and is refused, and the
    // third at 32 + 1 + 31 + 1 = 65 s and is let through. The third is only 33 s after the second,
    // so a refused unlock must not restart the minute.
    advance(30);
    unlock();
    EXPECT_EQ(log().count("KWMigrationAutoTrigger: Got the key!"), 1u);
    EXPECT_TRUE(log().contains("KWMigrationAutoTrigger: Too soon to start migration discovery because the phone has become unlocked"));
    advance(31);
    unlock();
    EXPECT_TRUE(log().contains("KWMigrationAutoTrigger: Starting migration discovery because the phone has become unlocked"));
    EXPECT_EQ(log().count("KWMigrationAutoTrigger: Got the key!"), 2u);
}

TEST_F(KWMigrationAutoTriggerTest, WithoutAPasscodeTheHomeScreenUnlockStartsDiscovery) {
    addWatch("Old watch", 100, kWatchA);
    start();
    unlock();  // the forced first pass
    KQDeviceTesting::setDeviceLockState(KQLockState::kNoPasscode);
    // Home screen state 1 is locked and 0 is unlocked. It is locked here so that the later change
    // to 0 is a real unlock.
    KQDeviceTesting::setHomeScreenLockState(1);
    settle();
    // Moves past the minute within which a second discovery is refused; without it the limit, not
    // the lock state, could explain the missing scan below.
    advance(60);
    log().clear();
    // The device lock state alone does nothing.
    KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);
    settle();
    KQDeviceTesting::setDeviceLockState(KQLockState::kNoPasscode);
    settle();
    EXPECT_FALSE(log().contains("Got the key!"));
    KQDeviceTesting::setHomeScreenLockState(0);
    settle();
    EXPECT_TRUE(log().contains("KWMigrationAutoTrigger: Starting migration discovery because there is no passcode and "
                               "we've become UI Unlocked"));
    EXPECT_TRUE(log().contains("Got the key!"));
}

TEST_F(KWMigrationAutoTriggerTest, ConsentCountsOnlyWithinTheLastDay) {
    auto& w = addWatch("Old watch", 100, kWatchA);
    start();
    // Read once for all cases, and nothing in the loop moves the clock, so the edges are exact:
    // 86400 s still counts, 86401 s does not, and a date one second ahead is refused as well.
    const double now = KQDate::now().timeIntervalSinceReferenceDate();
    struct Case {
        const char* name;
        bool consent;
        std::optional<double> secondsAgo;
        bool counts;
    };
    for (const Case& c : {Case{"now", true, 0.0, true}, Case{"a day ago", true, 86400.0, true},
                          Case{"a day and a second ago", true, 86401.0, false}, Case{"in the future", true, -1.0, false},
                          Case{"no date", true, std::nullopt, false}, Case{"withdrawn", false, 0.0, false}}) {
        SCOPED_TRACE(c.name);
        registry->setProperty(w.pairingID, VXDevicePropertyMigrationConsent, KQValue(c.consent));
        // The case without a date writes an empty value, which also clears the date left by the
        // case before it.
        registry->setProperty(w.pairingID, VXDevicePropertyMigrationConsentDate,
                              c.secondsAgo ? KQValue(KQDate::dateWithTimeIntervalSinceReferenceDate(now - *c.secondsAgo))
                                           : KQValue());
        EXPECT_EQ(onEngine([&] { return trigger->_hasMigrationConsent(w.pairingID); }), c.counts);
    }
}

TEST_F(KWMigrationAutoTriggerTest, TheLastMigratableWatchGoingReleasesEverything) {
    auto& w = addWatch("Old watch", 100, kWatchA);
    start();
    unlock();
    // The advertising timer appears only after the outstanding request has been answered, so
    // without this reply there would be no timer to see released.
    answer(w, 0);
    EXPECT_TRUE(trigger->holdsTransaction());
    EXPECT_TRUE(trigger->notificationsRegistered());
    EXPECT_TRUE(trigger->hasAdvertisingRequestTimer());
    registry->removeDevice(w.pairingID);
    settle();
    // Runs the decision pass directly instead of relying on the removal to cause one.
    onEngine([&] { trigger->update(); });
    settle();
    EXPECT_FALSE(trigger->holdsTransaction());
    EXPECT_FALSE(trigger->holdsKey());
    EXPECT_FALSE(trigger->hasDiscoverer());
    EXPECT_FALSE(trigger->notificationsRegistered());
    EXPECT_FALSE(trigger->hasAdvertisingRequestTimer());
}

TEST_F(KWMigrationAutoTriggerTest, AKeyThatArrivesLateRunsAForcedPass) {
    addWatch("Old watch", 100, kWatchA);
    // Nobody else holds the key, and the first unlock assertion behind it is refused.
    onEngine([&] { keys.clear(); });
    KQDeviceTesting::refuseLockAssertions(1, vxGetPairingError(1));
    start();
    unlock();
    EXPECT_TRUE(log().contains("KWMigrationAutoTrigger: Can't get the key"));
    // The pass that fails to get the key remembers it, and this flag is what makes the next pass a
    // forced one. It is cleared again once the key has come, as the end of the test checks.
    EXPECT_TRUE(trigger->didntHaveTheKey());
    EXPECT_FALSE(log().contains("KWMigrationAutoTrigger: Got the key!"));
    EXPECT_FALSE(trigger->hasDiscoverer());
    log().clear();
    // The next lock-status post lets the keymaster try again; no unlock happened, the missing key forces the pass.
    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    settle();
    EXPECT_TRUE(log().contains("KWMigrationAutoTrigger: Forcing migration discovery for some reason"));
    EXPECT_TRUE(log().contains("KWMigrationAutoTrigger: Got the key!"));
    EXPECT_FALSE(trigger->didntHaveTheKey());
    EXPECT_TRUE(trigger->hasDiscoverer());
}

TEST_F(KWMigrationAutoTriggerTest, OfTwoWatchesInRangeTheOnePairedLaterStartsAndOnlyOnce) {
    auto& older = addWatch("Older", 100, kWatchA);
    // Paired at 200 against 100 for the other, so this one has to win although both answer within
    // the same scan.
    auto& newer = addWatch("Newer", 200, kWatchB);
    start();
    older.radio.install("Older");
    newer.radio.install("Newer");
    unlock();
    // Long enough for the five-second scan to end, since the choice between several watches can
    // only be made among those found.
    advance(6);
    EXPECT_EQ(beganMigrations(), std::vector<KQUUID>{newer.pairingID});
    EXPECT_EQ(log().count("KWMigrationAutoTrigger: A watch was discovered"), 1u);
}

TEST_F(KWMigrationAutoTriggerTest, NoWatchInRangeDropsTheDiscovererAndTheKeyAfterFiveSeconds) {
    // The watch is never installed on the radio, so the scan has to run out.
    addWatch("Old watch", 100, kWatchA);
    start();
    unlock();
    // The key came a second before unlock() returned.
    EXPECT_TRUE(trigger->hasDiscoverer());
    EXPECT_TRUE(trigger->holdsKey());
    // One second has passed since the key came, so this reaches 4 s with the scan still on; the
    // next second makes it 5 and ends it.
    advance(3);
    EXPECT_TRUE(trigger->hasDiscoverer());
    advance(1);
    EXPECT_FALSE(trigger->hasDiscoverer());
    EXPECT_FALSE(trigger->holdsKey());
    EXPECT_TRUE(beganMigrations().empty());
}

TEST_F(KWMigrationAutoTriggerTest, MigrationErrorsFallIntoTheirClasses) {
    struct Case {
        KQErrorRef error;
        KWMigrationFailureType type;
    };
    // Both domain and code decide: in the pairing domain 9 and 10 are retried soon while 11 is
    // left to the user, and in the ATT domain 14 and 3 part the same way. A domain the trigger
    // doesn't know falls to the user as well. Later tests pick their errors from this table.
    for (const Case& c : {Case{nullptr, KWMigrationFailureType::None},
                          Case{KQError::make(KWSagaTransactionPairingErrorDomain, 9), KWMigrationFailureType::RetrySoon},
                          Case{KQError::make(KWSagaTransactionPairingErrorDomain, 10), KWMigrationFailureType::RetrySoon},
                          Case{KQError::make(KWSagaTransactionPairingErrorDomain, 11), KWMigrationFailureType::UserMayRetry},
                          Case{KQError::make(RVATTErrorDomain, 14), KWMigrationFailureType::RetrySoon},
                          Case{KQError::make(RVATTErrorDomain, 3), KWMigrationFailureType::UserMayRetry},
                          Case{KQError::make(KWSagaTransactionPairQLXDeviceErrorDomain, 0), KWMigrationFailureType::Permanent},
                          Case{KQError::make("other", 1), KWMigrationFailureType::UserMayRetry}}) {
        SCOPED_TRACE(c.error ? c.error->description() : "none");
        EXPECT_EQ(KWMigrationAutoTrigger::failureTypeWithError(c.error), c.type);
    }
}

TEST_F(KWMigrationAutoTriggerTest, ATransientFailureLocksTheWatchOutForFiveMinutes) {
    auto& w = addWatch("Old watch", 100, kWatchA);
    // This error is in the retry-soon class, so it leads to a lockout and not to an alert.
    registry->setPairingAnswer(KQError::make(KWSagaTransactionPairingErrorDomain, 9));
    start();
    w.radio.install();
    unlock();
    advance(6);
    ASSERT_EQ(beganMigrations().size(), 1u);
    EXPECT_TRUE(log().contains("KWMigrationAutoTrigger: Migration didn't work right now, we'll try again soon"));
    EXPECT_TRUE(onEngine([&] { return trigger->shortTermFailureLockoutContainsBluetoothIdentifier(w.radio.identifier); }));
    // A forced pass within the lockout scans for nothing and starts nothing.
    onEngine([&] { trigger->checkIfShouldRetryMigrationWhenQLXDevicesChange(); });
    settle();
    // Had the forced pass started a scan, six seconds would have been enough to find the watch and
    // ask for a second migration.
    advance(6);
    EXPECT_EQ(beganMigrations().size(), 1u);
    EXPECT_FALSE(trigger->hasDiscoverer());
    // Five minutes after the first entry it is tried again.
    advance(300);
    // The next attempt has to succeed, or it would put the watch straight back into the lockout
    // that the last check expects to be gone.
    registry->setPairingAnswer(nullptr);
    onEngine([&] { trigger->checkIfShouldRetryMigrationWhenQLXDevicesChange(); });
    settle();
    advance(6);
    EXPECT_EQ(beganMigrations().size(), 2u);
    EXPECT_FALSE(onEngine([&] { return trigger->shortTermFailureLockoutContainsBluetoothIdentifier(w.radio.identifier); }));
}

TEST_F(KWMigrationAutoTriggerTest, ASoftFailureShowsTheRetryAlertAfterItsDelayUnlessANewAttemptCancelsIt) {
    for (bool newAttempt : {false, true}) {
        SCOPED_TRACE(newAttempt ? "new attempt" : "alert");
        // The recorder belongs to the fixture and outlives a round, so names from the first would
        // otherwise count in the second.
        alerts->enabledNames.clear();
        auto& w = addWatch("Old watch", 100, kWatchA);
        registry->setPairingAnswer(vxGetPairingError(7));
        start();
        w.radio.install();
        unlock();
        advance(6);
        // The registry keeps the requests of the first round, so the second round measures its new
        // attempt against this count and not against a fixed number.
        const size_t began = beganMigrations().size();
        ASSERT_GE(began, 1u);
        // The transaction is held for as long as the alert is pending, and the consent has already
        // been withdrawn by then.
        EXPECT_TRUE(trigger->holdsRetryAlertTransaction());
        EXPECT_FALSE(consentOf(w));
        if (newAttempt) {
            // A minute later the watch is found again and started: the pending alert is withdrawn.
            advance(60);
            registry->setPairingAnswer(nullptr);
            onEngine([&] { trigger->checkIfShouldRetryMigrationWhenQLXDevicesChange(); });
            settle();
            advance(6);
            EXPECT_EQ(beganMigrations().size(), began + 1);
            EXPECT_TRUE(log().contains("KWMigrationAutoTrigger: Alert delay timer canceled for device"));
            EXPECT_FALSE(trigger->holdsRetryAlertTransaction());
        }
        // Outlasts the alert's delay in both rounds. Without a new attempt the alert must have
        // been shown by now; with one it must stay away for good, not just come later.
        advance(120);
        EXPECT_FALSE(trigger->holdsRetryAlertTransaction());
        const bool shown = std::find(alerts->enabledNames.begin(), alerts->enabledNames.end(), KWMigrationFailedAlertName) !=
                           alerts->enabledNames.end();
        EXPECT_EQ(shown, !newAttempt);
        // The trigger is dropped before its watch is removed, so the next round starts with a new
        // trigger and no pending delay.
        onEngine([&] { trigger.reset(); });
        registry->removeDevice(w.pairingID);
        watches.clear();
        runUntilIdle();
    }
}

// Two attempts out at once, both ending softly: the second outcome's delay
// replaces the first's, and the daemon stays alive until that delay is over.
TEST_F(KWMigrationAutoTriggerTest, OverlappingSoftFailuresKeepTheDaemonAliveThroughTheLastDelay) {
    // Guards the list of replies, which the handler may fill from another thread than the one the
    // test runs on.
    std::mutex mutex;
    std::vector<std::function<void(KQErrorRef)>> replies;
    // Keeps the reply blocks instead of calling them, so the attempts stay open and the test
    // decides when each one ends.
    registry->setMigrationHandler([&](const KQUUID&, std::function<void(KQErrorRef)> reply) {
        std::lock_guard<std::mutex> lock(mutex);
        replies.push_back(std::move(reply));
    });
    auto& w = addWatch("Old watch", 100, kWatchA);
    start();
    w.radio.install();
    unlock();
    advance(6);
    // A forced pass finds the watch again while the first attempt is still out.
    onEngine([&] { trigger->checkIfShouldRetryMigrationWhenQLXDevicesChange(); });
    settle();
    advance(6);
    ASSERT_EQ(beganMigrations().size(), 2u);
    // The replies are moved out under the lock and called after it is released, so a reply that
    // leads back into the handler can't deadlock on the mutex.
    std::vector<std::function<void(KQErrorRef)>> held;
    {
        std::lock_guard<std::mutex> lock(mutex);
        held.swap(replies);
    }
    ASSERT_EQ(held.size(), 2u);
    held[0](vxGetPairingError(7));
    runUntilIdle();
    // The second failure comes 30 s after the first. At 110 s after the second, 140 s have passed
    // since the first, so a delay still running from the first would have shown its alert by then.
    // The check at 130 s finds the transaction gone and exactly one alert.
    advance(30);
    held[1](vxGetPairingError(7));
    runUntilIdle();
    EXPECT_TRUE(trigger->holdsRetryAlertTransaction());
    advance(110);
    EXPECT_TRUE(trigger->holdsRetryAlertTransaction());
    EXPECT_TRUE(alerts->enabledNames.empty());
    advance(20);
    EXPECT_FALSE(trigger->holdsRetryAlertTransaction());
    EXPECT_EQ(alerts->enabledNames, std::vector<std::string>{KWMigrationFailedAlertName});
}

TEST_F(KWMigrationAutoTriggerTest, APermanentFailureShowsItsAlertAndUnpairsWithoutOptions) {
    auto& w = addWatch("Old watch", 100, kWatchA);
    // The table of failure classes lists this error as permanent, so no retry and no delay come
    // before the alert.
    registry->setPairingAnswer(KQError::make(KWSagaTransactionPairQLXDeviceErrorDomain, 0));
    start();
    w.radio.install();
    unlock();
    advance(6);
    runUntilIdle();
    EXPECT_EQ(alerts->enabledNames, std::vector<std::string>{KWMigrationFailedPermanentlyAlertName});
    // A recorded unpair request ends with the text of its options, so comparing with the text of
    // an empty dictionary shows that none were passed. The count of one also rules out a repeated
    // request.
    const auto requests = registry->pairingRequests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(),
                         "unpair " + w.pairingID.UUIDString() + " " + KQValue(KQDictionary{}).description()),
              1);
    EXPECT_FALSE(consentOf(w));
}

TEST_F(KWMigrationAutoTriggerTest, AdvertisingRequestsGoOutOnceADayAndTheTimerWaitsForTheNextOne) {
    auto& due = addWatch("Never asked", 200, kWatchB);
    auto& fresh = addWatch("Answered an hour short of a day ago", 100, kWatchA);
    // Leaves one hour of the day-long lockout, which is the number the timer is checked against
    // further down.
    stampSendDate(fresh, 23 * 3600);
    start();
    unlock();
    EXPECT_EQ(requestsTo(fresh), 0u);
    EXPECT_TRUE(log().contains("because of lockout time interval"));
    // Must hold before going on, because the reply below is sent to requests already received.
    ASSERT_EQ(requestsTo(due), 1u);
    // Unanswered: the walk stops at it, without a completion.
    EXPECT_FALSE(nextInterval());
    EXPECT_FALSE(trigger->hasAdvertisingRequestTimer());

    // An answer with a non-zero code still stamps, and forces a pass that sets the timer to the hour left.
    answer(due, 4);
    settle();
    EXPECT_TRUE(sendDate(due).isNumber());
    EXPECT_TRUE(log().contains("KWMigrationAutoTrigger: Forcing migration discovery for some reason"));
    // A day less 23 hours is 86400 - 82800 = 3600 s. The watch that has just answered has almost a
    // full day left, so the shorter wait decides. The tolerance of 10 s covers the simulated time
    // that has passed since the stamp.
    auto left = nextInterval();
    ASSERT_TRUE(left);
    EXPECT_NEAR(*left, 3600, 10);
    EXPECT_TRUE(trigger->hasAdvertisingRequestTimer());

    // A stamp in the future is due at once, while the walk sees more than a day left for it.
    stampSendDate(fresh, -600);
    EXPECT_TRUE(onEngine([&] { return trigger->hasMessageTimeIntervalExpiredForCloudIdentifier(86400, fresh.cloudID); }));
    // The future stamp leaves 86400 + 600 = 87000 s for its watch, and the other has a few seconds
    // less than a day, so the smallest remaining wait is still above 86000.
    left = nextInterval();
    ASSERT_TRUE(left);
    EXPECT_GT(*left, 86000);

    // Nobody in the cloud list: -1, and the timer goes.
    cloud->setDeviceUniqueIdentifiers({});
    EXPECT_EQ(nextInterval(), -1);
    // Asking for the interval doesn't touch the timer; it takes a pass to drop it.
    onEngine([&] { trigger->checkIfShouldRetryMigrationWhenQLXDevicesChange(); });
    settle();
    EXPECT_FALSE(trigger->hasAdvertisingRequestTimer());
}

TEST_F(KWMigrationAutoTriggerTest, NewConsentClearsTheSendDatesOnTheNextPassAfterFirstUnlock) {
    auto& w = addWatch("Old watch", 100, kWatchA);
    // An hour-old stamp keeps the watch locked out, which the missing request after the unlock
    // confirms.
    stampSendDate(w, 3600);
    start();
    unlock();
    EXPECT_EQ(requestsTo(w), 0u);
    // The consent date alone changes here. The stamp is still only an hour old, so the request at
    // the end can go out only because the send dates were cleared.
    registry->setProperty(w.pairingID, VXDevicePropertyMigrationConsentDate, KQValue(KQDate::now()));
    settle();
    EXPECT_TRUE(log().contains("KWMigrationAutoTrigger: setShouldClearAdvertisingIntervalTimeouts:YES"));
    EXPECT_TRUE(log().contains("KWMigrationAutoTrigger: clearing advertising interval timeouts"));
    settle();
    EXPECT_EQ(requestsTo(w), 1u);
}

TEST_F(KWMigrationAutoTriggerTest, ASwitchAssertionDropsTheDiscoveryAndAForcedOneStartsInTheSamePass) {
    addWatch("Old watch", 100, kWatchA);
    start();
    unlock();
    // There must be a discovery under way, or there would be nothing for the assertion to break
    // off.
    ASSERT_TRUE(trigger->hasDiscoverer());
    log().clear();
    // Assertion and forced check share one block, so the pass can't run before the assertion is in
    // place.
    onEngine([&] {
        ASSERT_TRUE(VXActiveDeviceAssertionManager::sharedInstance()->takeAssertionForPairingIDRequestorPIDProcessName(
            current, 1, "test"));
        trigger->checkIfShouldRetryMigrationWhenQLXDevicesChange();
    });
    settle();
    // One copy of the log is searched throughout, so the positions compared below refer to the
    // same list.
    const auto texts = log().texts();
    // Gives the position of the first entry containing the text, at or after the given start, or
    // the size of the list when there is none. A result below the size means found, and passing
    // one hit as the next start proves the order.
    const auto at = [&](const std::string& text, size_t from) {
        for (size_t i = from; i < texts.size(); ++i)
            if (texts[i].find(text) != std::string::npos) return i;
        return texts.size();
    };
    const size_t busy = at("KWMigrationAutoTrigger: Busy, aborting discovery", 0);
    ASSERT_LT(busy, texts.size());
    const size_t forced = at("KWMigrationAutoTrigger: Forcing migration discovery for some reason", busy);
    ASSERT_LT(forced, texts.size());
    EXPECT_LT(at("KWMigrationAutoTrigger: Got the key!", forced), texts.size());
    // The manager is a shared instance that outlives this test, so an assertion left behind would
    // reach the tests that follow.
    onEngine([&] { VXActiveDeviceAssertionManager::sharedInstance()->releaseAllAssertions(); });
}

}  // namespace
