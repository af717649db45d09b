// Start-up of the daemon controller: the chain's order, the gated pairing
// queue, the termination signal, the last caller, the pairing-store clean-up
// and the process entry's start-up delay.

#include <filesystem>
#include <fstream>

#include "platform/core/KQShared.h"
#include "platform/kits/registry/VXDataFilePaths.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/launch/KQLaunchTesting.h"
#include "platform/launch/KQUserAlertTesting.h"
#include "platform/log/KQLogTesting.h"
#include "platform/stores/bulletins/ZMNearbyWatchBulletinProvider.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQPreferences.h"
#include "registry/daemon/VXPairingDaemonEntry.h"
#include "registry/bluetooth/KWFactory.h"
#include "registry/daemon/tests/VXPairingDaemonTestSupport.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/statemachine/VXLaunchNotificationController.h"
#include "registry/statemachine/VXRepeatingAlertEngine.h"
#include "registry/statemachine/VXSwitchProgressTracker.h"
#include "registry/statemachine/VXZizaziBadger.h"
#include "registry/store/VXOSTransaction.h"
#include "registry/store/VXSyncPowerAssertion.h"
#include "registry/store/VXTermsAcknowledgementRegistryService.h"

namespace {

TEST_F(VXPairingDaemonTest, TheStartUpChainRunsInItsFixedOrder) {
    start();
    const std::vector<std::string> expected = {
        "A.readRegistry",
        "B.timebase",
        "B.1.election",
        "B.2.activityGroup",
        "B.3.tethra",
        "B.4.alerts",
        "B.5.initTransaction",
        "B.6.migrateFromPreQuickSwitch",
        "B.7.connectivityPublisher",
        "B.8.bulletin",
        "B.9.gates",
        "B.10.rootCommander",
        "B.11.unarchiveDeviceHistory",
        "B.12.syncPowerAssertion",
        "B.13.trackerRegistry",
        "B.14.terms",
        "B.15.cleanup",
        "C.1.scanUpdateMode",
        "C.2.appSweep",
        "C.3.trackerObserver",
        "C.4.historyBlocks",
        "C.5.dictionaries",
        "C.6.readRegistry",
        "D.mirror",
        "E.bluetooth",
        "E.listener",
        "E.launch",
    };
    EXPECT_EQ(daemon->startupTrace(), expected);
    const std::vector<std::string> neighbourCalls = {
        "pairingStates",   "election", "tethra",          "alerts", "rootCommander", "flagged?",
        "trackerRegistry", "cleanup",  "trackerObserver", "badger"};
    // Every complete idle settle hands the badge the controller again.
    ASSERT_GE(neighbours->calls.size(), neighbourCalls.size());
    EXPECT_EQ(std::vector<std::string>(neighbours->calls.begin(), neighbours->calls.begin() + neighbourCalls.size()),
              neighbourCalls);
    EXPECT_EQ(std::count(neighbours->calls.begin() + neighbourCalls.size(), neighbours->calls.end(), "badger"),
              std::ptrdiff_t(neighbours->calls.size() - neighbourCalls.size()));
    // What the chain leaves behind.
    EXPECT_EQ(neighbours->tethra->postFailsafeObliteration, std::optional<bool>(true));
    EXPECT_TRUE(log().contains("VXOSTransaction master os-transaction created"));
    // The stand-in of the first idle settle ends it again.
    EXPECT_EQ(daemon->transactionForInit(), nullptr);
    EXPECT_NE(VXSyncPowerAssertion::sharedInstanceIfCreated(), nullptr);
    EXPECT_EQ(VXTermsAcknowledgementRegistryService::sharedInstance()->delegate(),
              std::static_pointer_cast<VXTermsAcknowledgementRegistryServiceDelegate>(daemon));
    EXPECT_TRUE(log().contains("onLaunchContinueUntilIdle"));
    EXPECT_TRUE(log().containsLine("[VXRegistryDaemon init]"));
}

TEST_F(VXPairingDaemonTest, TheStateDirectoryAndItsFilesAreTheOwnersOnly) {
    namespace fs = std::filesystem;
    const std::string directory = VXDataFilePaths::pathToVeskaRegistryStateDirectory();
    fs::create_directories(directory);
    fs::permissions(directory, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    { std::ofstream(directory + "/left.archive") << "x"; }
    fs::permissions(directory + "/left.archive",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    fs::create_symlink("/etc/hostname", directory + "/link");
    start();
    EXPECT_EQ(fs::status(directory).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(directory + "/left.archive").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // A link is left alone, and so is what it points at.
    EXPECT_TRUE(fs::is_symlink(directory + "/link"));
}

// The bulletin queue is decided once per process, so each case is its own test.
struct BulletinCase {
    bool internal;
    bool preference;
    bool provider;
};
class VXPairingDaemonBulletinTest : public VXPairingDaemonTest, public testing::WithParamInterface<BulletinCase> {};

TEST_P(VXPairingDaemonBulletinTest, OnlyAnInternalInstallThatAsksForThemHasTheBulletinProvider) {
    const BulletinCase c = GetParam();
    KQDeviceTesting::setInternalInstall(c.internal);
    KQPreferences::sharedInstance()->setValueForKey("com.orvane.VeskaRegistry", "notifyActiveWatchChanges",
                                                    c.preference);
    start();
    EXPECT_EQ(daemon->provider() != nullptr, c.provider);
    EXPECT_EQ(daemon->dataProviderConnection() != nullptr, c.provider);
    if (c.provider) {
        EXPECT_EQ(daemon->provider()->connection(), daemon->dataProviderConnection());
        EXPECT_EQ(daemon->dataProviderConnection()->serviceName(), "com.orvane.veskaregistry-qws-alert");
    }
}

INSTANTIATE_TEST_SUITE_P(Installs, VXPairingDaemonBulletinTest,
                         testing::Values(BulletinCase{false, true, false}, BulletinCase{true, false, false},
                                         BulletinCase{true, true, true}));

TEST_F(VXPairingDaemonTest, PairingCallsMadeBeforeTheListenerRunAfterItInOrder) {
    daemon = VXPairingDaemon::initWithNeighbours(neighbours);
    std::vector<std::string> order;
    auto pairing = daemon->pairingQueue();
    for (const char* name : {"first", "second"}) {
        pairing->async(
            [&, name] { order.push_back(std::string(name) + (daemon->pairingClients() ? " after" : " before")); });
    }
    runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"first after", "second after"}));
}

TEST_F(VXPairingDaemonTest, TwoTerminationSignalsDismissTwiceAndTheDaemonLivesOn) {
    start();
    daemon->sigTerm();
    daemon->sigTerm();
    runUntilIdle();
    EXPECT_EQ(neighbours->alertSigTerms, 2);
    bool served = false;
    daemon->qipcSwitchIndex([&](uint32_t) { served = true; });
    EXPECT_TRUE(served);
}

TEST_F(VXPairingDaemonTest, TheLastCallerIsHandedOutOnce) {
    start();
    auto caller = VXPairingProxy::init();
    daemon->setLastCaller(caller);
    EXPECT_EQ(daemon->lastCaller(), caller);
    EXPECT_EQ(daemon->lastCaller(), nullptr);
}

TEST_F(VXPairingDaemonTest, TheCleanUpKeepsActivePairedAndArchivedStoresAndIgnoresItsError) {
    neighbours->cleanupError = vxGetPairingError(5);
    daemon = VXPairingDaemon::initWithNeighbours(neighbours);
    const KQUUID active = seed({"active", false, true, false});
    const KQUUID stale = seed({"stale"});
    const KQUUID paired = seed({"paired", true, false, false});
    const KQUUID archived = seed({"archived", false, false, true});
    uint64_t nextIndex = 0;
    daemon->grabHistoryWithReadBlock([&](const auto& history, const auto&) { nextIndex = history->nextIndex(); });
    runUntilIdle();
    EXPECT_EQ(neighbours->kept, (std::vector<KQUUID>{active, paired, archived}));
    (void)stale;
    EXPECT_EQ(neighbours->cleanupIndex, nextIndex);
    EXPECT_EQ(daemon->startupTrace().back(), "E.launch");
}

TEST_F(VXPairingDaemonTest, AnAutomatedRunKeepsTheObliterationFlag) {
    KQDeviceTesting::setAnswer("AutomatedDevice", true);
    start();
    EXPECT_EQ(neighbours->tethra->postFailsafeObliteration, std::nullopt);
}

TEST_F(VXPairingDaemonTest, BootSleepDurationHoldsOnlyOnInternalInstallsForPositiveNumbers) {
    struct Case {
        const char* name;
        bool internal;
        std::optional<KQValue> file;
        std::optional<uint32_t> sleep;
    };
    const std::vector<Case> cases = {
        {"five on internal", true, KQValue(KQDictionary{{"BootSleepDuration", 5}}), 5},
        {"five on customer", false, KQValue(KQDictionary{{"BootSleepDuration", 5}}), std::nullopt},
        {"fraction above one", true, KQValue(KQDictionary{{"BootSleepDuration", 2.7}}), 2},
        {"zero", true, KQValue(KQDictionary{{"BootSleepDuration", 0}}), std::nullopt},
        {"negative", true, KQValue(KQDictionary{{"BootSleepDuration", -3}}), std::nullopt},
        {"a string", true, KQValue(KQDictionary{{"BootSleepDuration", "5"}}), std::nullopt},
        {"no key", true, KQValue(KQDictionary{{"Other", 5}}), std::nullopt},
        {"not a dictionary", true, KQValue(KQArray{5}), std::nullopt},
        {"no file", true, std::nullopt, std::nullopt},
    };
    const std::string path = VXDataFilePaths::pathToVeskaRegistryStateDirectory() + "/tests.plist";
    std::filesystem::create_directories(VXDataFilePaths::pathToVeskaRegistryStateDirectory());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KQDeviceTesting::setInternalInstall(c.internal);
        std::filesystem::remove(path);
        if (c.file) {
            ASSERT_TRUE(KQPlist::write(*c.file, path, KQPlistFormat::XML));
        }
        EXPECT_EQ(VXPairingDaemonEntry::bootSleepDuration(), c.sleep);
    }
}

TEST_F(VXPairingDaemonTest, TheEntrySleepsFirstThenLogsAndCreatesTheController) {
    KQDeviceTesting::setInternalInstall(true);
    std::filesystem::create_directories(VXDataFilePaths::pathToVeskaRegistryStateDirectory());
    ASSERT_TRUE(KQPlist::write(KQDictionary{{"BootSleepDuration", 5}},
                               VXDataFilePaths::pathToVeskaRegistryStateDirectory() + "/tests.plist"));
    VXPairingDaemon::setSharedNeighbours(neighbours);
    std::vector<uint32_t> slept;
    VXPairingDaemonEntry::start([&](uint32_t seconds) {
        slept.push_back(seconds);
        EXPECT_FALSE(log().contains("Creating VXPairingDaemon"));
    });
    VXPairingDaemon::setSharedNeighbours(nullptr);
    EXPECT_EQ(slept, std::vector<uint32_t>{5});
    const auto lines = log().texts();
    auto at = [&](const std::string& text) {
        return std::find_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.find(text) != std::string::npos; }) -
               lines.begin();
    };
    EXPECT_LT(at("Sleeping for 5 seconds because of BootSleepDuration test"), at("Time to wake up"));
    EXPECT_LT(at("Time to wake up"), at("veskaregistryd restarted. \"veskaregistryd-1.0\""));
    EXPECT_LT(at("internalInstall=YES (Full-Featured Daemon)"), at("Build Configuration: PHONE 1"));
    EXPECT_LT(at("Build Configuration: DEBUG 0"), at("Creating VXPairingDaemon"));
    EXPECT_LT(at("Creating VXPairingDaemon"), at("VXPairingDaemon created"));
    runUntilIdle();
    EXPECT_EQ(VXPairingDaemon::sharedInstance()->startupTrace().back(), "E.launch");
    // Its votes leave the election on the daemon queue.
    KQShared<VXPairingDaemon>::reset();
    runUntilIdle();
}

TEST_F(VXPairingDaemonTest, ClientNotificationsSwitchTheLaunchEventsWithTheWatches) {
    start();
    using Rules = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(KQLaunchTesting::matchingRules(KQLaunchMatchingStream), Rules{});
    const KQUUID watch = seed({"Watch", true});
    runUntilIdle();
    Rules all;
    for (const auto& name : VXLaunchNotificationController::launchNotifications()) all.emplace_back(name, name);
    EXPECT_EQ(KQLaunchTesting::matchingRules(KQLaunchMatchingStream), all);

    auto removal = VXDeviceCollectionDiff::initWithDevice(watch, {}, VXDiffChangeType::Remove);
    daemon->grabHistoryWithWriteBlock(
        [&](const auto& history, const auto&) { return history->applyDiff(*removal) != nullptr; });
    runUntilIdle();
    EXPECT_EQ(KQLaunchTesting::matchingRules(KQLaunchMatchingStream), Rules{});
}

TEST_F(VXPairingDaemonTest, TheLaunchVotesReadyAndItsIdleSettleOpensTheStartUpGates) {
    daemon = VXPairingDaemon::initWithNeighbours(neighbours);
    // A pairing request queued behind the start-up's second step waits for the Ready settle.
    std::optional<decltype(daemon->statusCode())> statusWhenTheRequestRan;
    VXQueue::registryDaemonQueue()->dispatchAsync([&] {
        VXQueue::registryDaemonQueue()->dispatchAsync([&] {
            VXQueue::delayPairingRequestQueue()->dispatchAsync([&] { statusWhenTheRequestRan = daemon->statusCode(); });
        });
    });
    runUntilIdle();
    ASSERT_TRUE(statusWhenTheRequestRan);
    EXPECT_EQ(*statusWhenTheRequestRan, VXPairedDeviceRegistryStatusCodeReady);
    EXPECT_EQ(daemon->statusCode(), VXPairedDeviceRegistryStatusCodeReady);
    EXPECT_TRUE(daemon->isStateMachineEnabled());
    EXPECT_TRUE(daemon->alreadyRepairedTheSwitch());
    EXPECT_TRUE(log().containsLine("onIdleSettleStateAfterDeterminingIfWeAreSyncing: Collection is NOT paired"));
    // The cleared slot's fresh machine is the engine's, from its install on.
    ASSERT_FALSE(neighbours->tethra->calls.empty());
    EXPECT_EQ(neighbours->tethra->calls.front(), "reset machine");
    EXPECT_EQ(neighbours->tethra->machine, daemon->activeMachine());
    EXPECT_EQ(daemon->transactionForInit(), nullptr);
    // The delayed pairing requests run again.
    bool ran = false;
    VXQueue::delayPairingRequestQueue()->dispatchAsync([&] { ran = true; });
    runUntilIdle();
    EXPECT_TRUE(ran);
}

TEST_F(VXPairingDaemonTest, ABusyElectionOutcomeKeepsTheDaemonAliveUntilTheNextIdleSettle) {
    start();
    EXPECT_EQ(daemon->notIdleTransaction(), nullptr);
    auto election = neighbours->election;
    std::shared_ptr<KWVeskaRegistryStatusCodeVote> pairing, unpairing;
    onDaemonQueue([&] { pairing = election->newStatusCodeVote(VXPairedDeviceRegistryStatusCodePairing); });
    const auto notIdle = daemon->notIdleTransaction();
    ASSERT_NE(notIdle, nullptr);
    EXPECT_EQ(notIdle->name().substr(0, 8), "notIdle.");
    onDaemonQueue([&] { unpairing = election->newStatusCodeVote(VXPairedDeviceRegistryStatusCodeUnpairing); });
    EXPECT_EQ(daemon->notIdleTransaction(), notIdle);
    // Back to Ready: the settle lets the daemon go.
    onDaemonQueue([&] {
        pairing->invalidate();
        unpairing->invalidate();
    });
    EXPECT_EQ(daemon->statusCode(), VXPairedDeviceRegistryStatusCodeReady);
    EXPECT_EQ(daemon->notIdleTransaction(), nullptr);
}

TEST_F(VXPairingDaemonTest, APairingInterruptedByARestartGetsErrorElevenAndTheLaunchStillVotesReady) {
    daemon = VXPairingDaemon::initWithNeighbours(neighbours);
    auto stored = VXStateMachine::init();
    stored->state()->setCurrentStateName("configure");
    seedActiveSlot(stored);
    runUntilIdle();
    auto machine = daemon->activeMachine();
    ASSERT_NE(machine->state()->pairingError(), nullptr);
    EXPECT_EQ(machine->state()->pairingError()->code(), 11);
    EXPECT_TRUE(log().contains("onLaunchContinueUntilIdle: We seem to be pairing- starting to unpair SM: configure"));
    EXPECT_TRUE(log().contains("startRecovery"));
    EXPECT_EQ(daemon->statusCode(), VXPairedDeviceRegistryStatusCodeReady);
}

TEST_F(VXPairingDaemonTest, TheFirstUnlockWorkResumesTheAlertsOnceAfterReadingTheRegistry) {
    // The phone is unlocked already: the first idle settle releases the queue.
    start({{"Watch", true, true, false}});
    EXPECT_EQ(neighbours->alertResumes, 1);
    EXPECT_EQ(neighbours->trackerFirstUnlocked, 1);
    EXPECT_TRUE(log().containsLine("deviceUnlocked called"));
    EXPECT_EQ(log().count("event redisplayRunZizaziDialog"), 2u);  // the re-show and the first unlock's own
    daemon->deviceUnlocked();
    EXPECT_EQ(neighbours->alertResumes, 1);
}

TEST_F(VXPairingDaemonTest, TheProcessNeighboursHandTheControllerToTheRealObjects) {
    VXProcessNeighbours real;
    real.registerPairingStates();
    start();
    EXPECT_EQ(VXStateMachine::stateTable().size(), 14u);
    EXPECT_EQ(VXStateMachine::stateTable().count("triggerRecoveryManager"), 1u);

    real.createStatusCodeElection(VXQueue::registryDaemonQueue()->queue(), daemon);
    auto election = KWVeskaRegistryStatusCodeElection::sharedInstance();
    EXPECT_EQ(election->delegate(), std::static_pointer_cast<KWVeskaRegistryStatusCodeElectionDelegate>(daemon));
    EXPECT_EQ(election->statusCode(), VXPairedDeviceRegistryStatusCodeInvalid);
    auto vote = election->newStatusCodeVote(VXPairedDeviceRegistryStatusCodeMigrating);
    runUntilIdle();
    EXPECT_EQ(election->statusCodeString(), std::optional<std::string>("VXPairedDeviceRegistryStatusCodeMigrating"));
    EXPECT_NE(daemon->notIdleTransaction(), nullptr);

    real.switchTrackerSetRegistry(daemon);
    runUntilIdle();
    EXPECT_EQ(VXSwitchProgressTracker::sharedInstance()->registry(), std::static_pointer_cast<VXRegistryServer>(daemon));
    real.badgerSetRegistry(daemon);
    runUntilIdle();
    EXPECT_EQ(VXZizaziBadger::sharedInstance()->registry(), std::static_pointer_cast<VXRegistryServer>(daemon));

    real.createRepeatingAlertEngine(VXQueue::registryDaemonQueue()->queue());
    auto alerts = VXRepeatingAlertEngine::sharedInstance();
    ASSERT_NE(alerts, nullptr);

    // The migration machinery: the migrator, its keymaster and the auto-trigger beside them.
    onDaemonQueue([&] { real.createPhoneMigrator(daemon, VXQueue::registryDaemonQueue()->queue(), [] { return false; }); });
    runUntilIdle();
    EXPECT_NE(real.keymaster(), nullptr);

    // The migration-failed alert's retry reaches the daemon's migrator: every watch consents.
    const KQUUID watch = seed({"Archived", false, false, true});
    runUntilIdle();
    alerts->resetStateForAlertWithName("MigrationFailed");
    alerts->setEnabledWithName(true, "MigrationFailed");
    alerts->presentAlertsIfNeeded();
    runUntilIdle();
    ASSERT_EQ(KQUserAlertTesting::pendingAlertCount(), 1u);
    KQUserAlertTesting::respond(0, KQUserAlertResponse::Default);
    runUntilIdle();
    EXPECT_FALSE(log().contains("No phone migrator to retry migration"));
    bool consented = false;
    daemon->grabRegistryWithReadBlock([&](const auto& collection, const auto&) {
        auto device = collection ? collection->objectForKeyedSubscript(watch) : nullptr;
        consented = device && device->valueForProperty(VXDevicePropertyMigrationConsent).boolValue();
    });
    EXPECT_TRUE(consented);
    ASSERT_NE(real.migrationAutoTrigger(), nullptr);
    EXPECT_TRUE(log().contains("KWMigrationAutoTrigger: Init"));
    onDaemonQueue([&] { real.migrationAutoTriggerCheckIfShouldRetry(); });
    runUntilIdle();

    // The process's facade is the engine's own, the controller its delegate.
    std::shared_ptr<VXTethraAdapter> adapter;
    onDaemonQueue([&] {
        adapter = std::dynamic_pointer_cast<VXTethraAdapter>(
            real.createTethra(KWFactory::sharedFactoryWithQueue(VXQueue::registryDaemonQueue()->queue())));
    });
    ASSERT_NE(adapter, nullptr);
    ASSERT_NE(adapter->tethra(), nullptr);
    onDaemonQueue([&] {
        adapter->setDelegate(std::static_pointer_cast<VXStateMachineDelegate>(daemon));
        adapter->resetWithMachine(VXStateMachine::init());
        EXPECT_FALSE(adapter->isPairing());
    });

    // The placeholder keeps what it is given and never pairs.
    auto tethra = std::make_shared<VXTethraPlaceholder>(nullptr);
    tethra->setPostFailsafeObliteration(true);
    EXPECT_TRUE(tethra->postFailsafeObliteration());
    int started = 0;
    tethra->advertiseAndPairWithAdvertisedNameAndPairingModeWithGetStartedBlock("Watch", 3, [&] { ++started; });
    auto machine = VXStateMachine::init();
    tethra->resetWithMachine(machine);
    EXPECT_EQ(tethra->machine(), machine);
    EXPECT_TRUE(log().containsLine("Tethra: resetWithMachine (machine)"));
    tethra->resetWithMachine(nullptr);
    EXPECT_TRUE(log().containsLine("Tethra: resetWithMachine (nil)"));
    EXPECT_FALSE(tethra->isPairing());
    runUntilIdle();
    EXPECT_EQ(started, 0);
}

}  // namespace
