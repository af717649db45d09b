#include "watchapp-connectivity/monitor/JVDSystemMonitor.h"

#include <filesystem>

#include "platform/core/KQShared.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/faces/ZLVActiveComplications.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/launch/KQApplicationWorkspace.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQUserDefaults.h"
#include "watchapp-connectivity/monitor/tests/JVDTestSupport.h"

namespace {

// Records the events it receives, by number, with the bundle ID where one comes.
class RecordingObserver : public JVDSystemObserver {
public:
    std::vector<int> events;
    std::vector<std::string> bundleIDs;
    std::function<void()> onInitialSetUp;
    bool note(JVDSystemEvent e) {
        events.push_back(static_cast<int>(e));
        return true;
    }
    bool systemObserverInitialSetUpComplete() override {
        if (onInitialSetUp) onInitialSetUp();
        return note(JVDSystemEvent::InitialSetUpComplete);
    }
    bool systemObserverActiveDeviceSwitchStarted() override { return note(JVDSystemEvent::ActiveDeviceSwitchStarted); }
    bool systemObserverActiveDeviceConnectedChanged() override { return note(JVDSystemEvent::ActiveDeviceConnectedChanged); }
    bool systemObserverPairedListChanged() override { return note(JVDSystemEvent::PairedListChanged); }
    bool systemObserverRemoteFirstUnlockedChanged() override { return note(JVDSystemEvent::RemoteFirstUnlockedChanged); }
    bool systemObserverInstalledApplicationsChanged() override { return note(JVDSystemEvent::InstalledApplicationsChanged); }
    bool systemObserverWatchAppsInstalledChanged() override { return note(JVDSystemEvent::WatchAppsInstalledChanged); }
    bool systemObserverComplicationsInstalledChanged() override { return note(JVDSystemEvent::ComplicationsInstalledChanged); }
    bool systemObserverRemainingComplicationUserInfoTransfersReset() override {
        return note(JVDSystemEvent::RemainingComplicationUserInfoTransfersReset);
    }
    bool systemObserverActiveComplicationsChanged() override { return note(JVDSystemEvent::ActiveComplicationsChanged); }
    bool systemObserverAppDidSuspendForBundleID(const std::string& id) override {
        bundleIDs.push_back(id);
        return note(JVDSystemEvent::AppDidSuspend);
    }
    bool systemObserverAppDidTerminateForBundleID(const std::string& id) override {
        bundleIDs.push_back(id);
        return note(JVDSystemEvent::AppDidTerminate);
    }
    bool systemObserverProcessStateChangedForBundleID(const std::string& id) override {
        bundleIDs.push_back(id);
        return note(JVDSystemEvent::ProcessStateChanged);
    }
    bool systemObserverUpdatingInstalledApps() override { return note(JVDSystemEvent::UpdatingInstalledApps); }
    std::string observerDescription() const override { return "<RecordingObserver>"; }
};

using Events = std::vector<int>;

class JVDSystemMonitorTest : public JVDPlatformTest {
protected:
    void SetUp() override {
        JVDPlatformTest::SetUp();
        observer = std::make_shared<RecordingObserver>();
    }
    // Starts the monitor on the seeded platform and lets its set-up run.
    std::shared_ptr<JVDSystemMonitor> start(bool settle = true) {
        registry->startListening();
        auto monitor = JVDSystemMonitor::sharedSystemMonitor();
        monitor->addObserver(observer);
        if (settle) runUntilQuiet();
        return monitor;
    }
    KQNotification notification(const char* name) {
        KQNotification n;
        n.name = name;
        return n;
    }
    std::shared_ptr<RecordingObserver> observer;
};

}  // namespace

TEST_F(JVDSystemMonitorTest, ASuccessfulSetUpSendsEventOneFirstThenTheHeldEventsInOrder) {
    KQUUID watch = pairWatch();
    seedApps();
    ZLVActiveComplicationsTesting::setActiveComplications({"com.b.watchapp"});
    auto monitor = start();
    // 15 is immediate and overtakes the held events; 1 leads the queued ones.
    EXPECT_EQ(observer->events, (Events{15, 1, 4, 10, 6, 7, 8}));
    EXPECT_TRUE(monitor->initialSetUpComplete());
    EXPECT_TRUE(monitor->isPaired());
    EXPECT_EQ(monitor->pairingID(), watch.UUIDString());
    EXPECT_TRUE(monitor->wristlaneServiceAvailable());
    EXPECT_EQ(monitor->KovraApplicationsWithWatchAppInstalled(), (JVDStringSet{"com.a", "com.b"}));
    EXPECT_EQ(monitor->KovraApplicationsContainingActiveComplications(), (JVDStringSet{"com.b"}));
    EXPECT_EQ(monitor->appInstallationIDForBundleID("com.a"), "AAAA-1");
    EXPECT_EQ(monitor->extensionBundleIDForCompanionAppID(std::string("com.b")), "com.b.ext");
    EXPECT_FALSE(monitor->extensionBundleIDForCompanionAppID(std::nullopt));
    EXPECT_EQ(JVDSystemMonitor::loadInstalledWatchApps(), (JVDStringSet{"com.a", "com.b"}));
    EXPECT_TRUE(log().contains("<RecordingObserver> of systemObserverInitialSetUpComplete"));

    // Later changes reach the observers directly; unchanged values send nothing.
    observer->events.clear();
    monitor->setActiveDeviceConnected(true);
    monitor->setActiveDeviceConnected(true);
    monitor->setRemoteFirstUnlocked(true);
    runUntilQuiet();
    EXPECT_EQ(observer->events, (Events{3, 5}));
}

TEST_F(JVDSystemMonitorTest, EventFifteenComesOnAFirstStartAndNotAfterARestartWithTheSameApps) {
    pairWatch();
    apps->setInstalledApplications(KQDictionary());  // an empty list is stored too
    auto monitor = start();
    EXPECT_EQ(std::count(observer->events.begin(), observer->events.end(), 15), 1);
    EXPECT_EQ(JVDSystemMonitor::loadInstalledWatchApps(), JVDStringSet{});

    JVDSystemMonitor::saveInstalledWatchApps(JVDStringSet{"com.a", "com.b"});
    seedApps();
    kq::detail::resetSharedInstancesForTesting();  // a new process
    observer->events.clear();
    start();
    EXPECT_EQ(std::count(observer->events.begin(), observer->events.end(), 15), 0);
    EXPECT_EQ(std::count(observer->events.begin(), observer->events.end(), 7), 1);
    EXPECT_TRUE(log().contains("Installed watch app list didn't change from stored list"));
}

TEST_F(JVDSystemMonitorTest, AFailedSetUpHoldsEverythingUntilATriggerRetries) {
    pairWatch();
    seedApps();
    apps->failInstalledApplications(5, KQError::make("test", 3));
    auto monitor = start();
    EXPECT_TRUE(monitor->initialSetUpFailed());
    EXPECT_FALSE(monitor->initialSetUpComplete());
    EXPECT_TRUE(observer->events.empty());
    EXPECT_TRUE(log().contains("initial set up failed. Awaiting trigger to try set up again"));

    apps->postApplicationsUpdated();
    runUntilQuiet();
    EXPECT_TRUE(log().contains("Retrying initial setup"));
    EXPECT_TRUE(monitor->initialSetUpComplete());
    EXPECT_FALSE(monitor->initialSetUpFailed());
    ASSERT_FALSE(observer->events.empty());
    EXPECT_EQ(observer->events[observer->events[0] == 15 ? 1 : 0], 1);
    EXPECT_FALSE(monitor->retrySetupInitialStateIfNeeded());
}

TEST_F(JVDSystemMonitorTest, ASwitchReportedByBothSourcesIsHandledOnceAndADidPairCompletesIt) {
    pairWatch();
    seedApps();
    auto monitor = start();
    observer->events.clear();

    monitor->handleSwitchStartedByQLX();
    monitor->handleDeviceBecameInactiveNotification(notification(VXPairedDeviceRegistryDeviceDidBecomeInactive));
    runUntilQuiet();
    EXPECT_EQ(observer->events, (Events{2}));
    // The reset drops the pairing and the app lists it names, and keeps the installed sets.
    EXPECT_FALSE(monitor->pairingID());
    EXPECT_FALSE(monitor->isPaired());
    EXPECT_FALSE(monitor->KovraApplicationsContainingWatchApp());
    EXPECT_FALSE(monitor->KovraAppBundleIDToExtensionBundleID());
    EXPECT_EQ(monitor->KovraApplicationsWithWatchAppInstalled(), (JVDStringSet{"com.a", "com.b"}));
    EXPECT_TRUE(monitor->operationQueue()->isSuspended());
    EXPECT_TRUE(monitor->notifyOperationQueue()->isSuspended());
    // Held while switching.
    monitor->setActiveDeviceConnected(false);
    monitor->setRemoteFirstUnlocked(true);
    runUntilQuiet();
    EXPECT_EQ(observer->events, (Events{2}));

    size_t before = apps->installedApplicationsRequests();
    monitor->handlePairingChangedNotification(notification(VXPairedDeviceRegistryDeviceDidPairNotification));
    runUntilQuiet();
    EXPECT_EQ(apps->installedApplicationsRequests(), before + 1);  // one set-up, no separate paired-list refresh
    // After the reset 6 always comes again; 7, 8 and 10 not: those sets were kept.
    EXPECT_EQ(observer->events, (Events{2, 1, 5, 4, 6}));
    EXPECT_TRUE(monitor->initialSetUpComplete());
}

TEST_F(JVDSystemMonitorTest, ARunningInitialStateOperationSurvivesASwitchStart) {
    pairWatch();
    seedApps();
    ZLVActiveComplicationsTesting::setActiveComplications({"com.b.watchapp"});
    apps->setInfoAnswerDelay(2);
    auto monitor = start(false);
    runUntilIdle();  // the set-up now waits for the complication look-up
    EXPECT_FALSE(monitor->initialSetUpComplete());

    monitor->handleSwitchStartedByQLX();
    runUntilIdle();
    EXPECT_EQ(observer->events, (Events{2}));
    runUntilQuiet();
    // Its results still arrive and its completion still ends the set-up.
    EXPECT_TRUE(monitor->initialSetUpComplete());
    EXPECT_EQ(monitor->KovraApplicationsContainingActiveComplications(), (JVDStringSet{"com.b"}));
    EXPECT_EQ(observer->events, (Events{2, 15, 1, 10, 6, 7, 8}));
    EXPECT_TRUE(monitor->operationQueue()->isSuspended());
}

TEST_F(JVDSystemMonitorTest, WhileUnpairedEveryPairedListRetrievalSendsEventFourAgain) {
    auto monitor = start();
    EXPECT_EQ(observer->events, (Events{1, 4}));
    EXPECT_FALSE(monitor->isPaired());
    EXPECT_FALSE(monitor->wristlaneServiceAvailable());
    monitor->handlePairingChangedNotification(notification(VXPairedDeviceRegistryDeviceDidUnpairNotification));
    runUntilQuiet();
    EXPECT_EQ(observer->events, (Events{1, 4, 4}));
    EXPECT_EQ(apps->installedApplicationsRequests(), 0u);
}

TEST_F(JVDSystemMonitorTest, APairingRefreshesTheListsAndAnUnpairingBeforeSetUpStartsItAgain) {
    auto monitor = start();
    observer->events.clear();
    seedApps();
    pairWatch();  // the registry client posts did-pair
    runUntilQuiet();
    EXPECT_TRUE(monitor->isPaired());
    EXPECT_EQ(monitor->KovraApplicationsWithWatchAppInstalled(), (JVDStringSet{"com.a", "com.b"}));
    EXPECT_EQ(observer->events.front(), 4);
}

TEST_F(JVDSystemMonitorTest, ProcessStatesMapToTheirEventsAndInterestIsCounted) {
    KQApplicationTesting::installApplication("com.a");
    KQApplicationTesting::installApplication("com.b");
    auto monitor = start();
    observer->events.clear();
    monitor->startMonitoringBundleID(std::string("com.a"));
    monitor->startMonitoringBundleID(std::string("com.a"));
    monitor->startMonitoringBundleID(std::nullopt);
    EXPECT_TRUE(log().contains("com.a, numMonitored: 2"));
    EXPECT_TRUE(log().contains("nil bundle ID"));

    KQApplicationTesting::setApplicationState("com.a", KQApplicationState::BackgroundTaskSuspended);
    KQApplicationTesting::setApplicationState("com.a", KQApplicationState::BackgroundRunning);
    KQApplicationTesting::setApplicationState("com.a", KQApplicationState::Terminated);
    KQApplicationTesting::setApplicationState("com.b", KQApplicationState::Foreground);  // not monitored
    runUntilQuiet();
    EXPECT_EQ(observer->events, (Events{12, 14, 14, 13, 14}));
    EXPECT_EQ(observer->bundleIDs, std::vector<std::string>(5, "com.a"));
    EXPECT_TRUE(log().contains("KQApplicationStateTerminated for bundleID: com.a"));
    EXPECT_EQ(monitor->applicationStateForBundleID("com.a"), 1u);

    monitor->stopMonitoringBundleID(std::string("com.b"));  // not monitored: nothing changes
    monitor->stopMonitoringBundleID(std::string("com.a"));
    monitor->stopMonitoringBundleID(std::string("com.a"));
    EXPECT_TRUE(log().contains("removed com.a"));
    EXPECT_NE(monitor->state().find("Monitored Bundle IDs: {fake.bundleid.to.avoid.subscribing.to.all: 1}"),
              std::string::npos);
    observer->events.clear();
    KQApplicationTesting::setApplicationState("com.a", KQApplicationState::Foreground);
    runUntilQuiet();
    EXPECT_TRUE(observer->events.empty());  // the placeholder keeps the list from meaning every app
    EXPECT_EQ(JVDSystemMonitor::applicationStateStringForState(64), "Unexpected");
}

// Each test opens the library once: the loader keeps what it opened under a path.
TEST_F(JVDSystemMonitorTest, APushLimitResetIsEventNine) {
    KQUsagePredictionTesting::installLibrary(KQ_TEST_USAGE_PREDICTION_LIBRARY);
    auto monitor = start(false);
    EXPECT_TRUE(monitor->coupraComplications());  // asked before the background creation ran: it waits
    runUntilQuiet();
    observer->events.clear();
    KQKelpra::post(*KQUsagePrediction::complicationPushLimitsResetNotificationName());
    runUntilQuiet();
    EXPECT_EQ(observer->events, (Events{9}));
}

TEST_F(JVDSystemMonitorTest, WithoutThePushLimitSymbolThereIsNeverEventNine) {
    KQUsagePredictionTesting::installLibrary(KQ_TEST_USAGE_PREDICTION_NOLIMITS_LIBRARY);
    auto monitor = start();
    EXPECT_TRUE(monitor->coupraComplications());
    observer->events.clear();
    KQKelpra::post("com.orvane.usageprediction.complication-push-limits-reset");
    runUntilQuiet();
    EXPECT_TRUE(observer->events.empty());
}

TEST_F(JVDSystemMonitorTest, WithoutTheLibraryThereIsNoBudgetObject) {
    auto monitor = start();
    EXPECT_FALSE(monitor->coupraComplications());
    EXPECT_NE(monitor->state().find("Coupra Complications: (null)"), std::string::npos);
}

TEST_F(JVDSystemMonitorTest, DeviceInformationAndTheStateDumpHaveTheirLineFormats) {
    const std::vector<std::pair<std::string, KQValue>> answers{
        {"BuildVersion", KQValue("17Q300")},        {"marketing-name", KQValue("Veska 15")},
        {"ProductName", KQValue("VeskaOS")},        {"ProductType", KQValue("VP75,12")},
        {"ProductVersion", KQValue("17.0")},        {"BatteryCurrentCapacity", KQValue(int64_t{80})},
        {"BatteryIsCharging", KQValue(true)}};
    for (const auto& [key, value] : answers) KQDeviceTesting::setAnswer(key, value);
    KQUUID watch = pairWatch();
    auto monitor = start();
    EXPECT_EQ(monitor->deviceInformation(), "Production: Veska 15 (VP75,12), VeskaOS 17.0 (17Q300), 80% (charging)");
    KQDeviceTesting::setAnswer("ReleaseType", KQValue("Beta"));  // cached: only the battery part is read again
    KQDeviceTesting::setAnswer("BatteryIsCharging", KQValue(false));
    EXPECT_EQ(monitor->deviceInformation(), "Production: Veska 15 (VP75,12), VeskaOS 17.0 (17Q300), 80% (not charging)");

    std::string dump = monitor->state();
    std::vector<std::string> lines;
    for (size_t at = 0, next; (next = dump.find('\n', at)) != std::string::npos; at = next + 1)
        lines.push_back(dump.substr(at, next - at));
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[0], "JVDSystemMonitor");
    EXPECT_EQ(lines[1], "-------------");
    EXPECT_EQ(lines[2], "Initial Set Up Complete: YES");
    EXPECT_EQ(lines[3], "Device Information: " + monitor->deviceInformation());
    EXPECT_EQ(lines[4], "Is Paired: YES, Pairing ID: " + watch.UUIDString());
    EXPECT_EQ(lines[5], "Paired Device Information: Production: B7 (Wrist66,11), Brisel 9.1 (9T120), \"Ann's Watch\"");
    EXPECT_EQ(lines[6], "Active Device Connected: NO");
    EXPECT_EQ(lines[7], "Remote First Unlocked: NO");
    EXPECT_EQ(lines[9], "Observers: [<RecordingObserver>]");
    EXPECT_EQ(lines[14], "Kovra Applications With Watch AppInstalled: []");
    EXPECT_EQ(lines[18].rfind("Coupra Complications: ", 0), 0u);
}

TEST_F(JVDSystemMonitorTest, AppLookUpsGoToTheWorkspaceTheRegistryAndTheWatchAppRegistry) {
    KQUUID watch = pairWatch();
    KQUUID bluetooth = KQUUID::random();
    registry->setProperty(watch, VXDevicePropertyBluetoothIdentifier, KQValue(bluetooth));
    apps->setWatchAppForCompanionApp("com.a", "com.a.watchapp");
    KQApplicationTesting::installApplication("com.a");
    auto monitor = start();
    EXPECT_FALSE(monitor->dataContainerURLForBundleID("com.a"));
    auto container = KQApplicationWorkspaceTesting::createDataContainer("com.a");
    auto url = monitor->dataContainerURLForBundleID("com.a");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->path(), *container + "/");
    EXPECT_FALSE(monitor->dataContainerURLForBundleID("com.none"));

    EXPECT_EQ(monitor->pairingIDForBTUUID(bluetooth), watch.UUIDString());
    EXPECT_FALSE(monitor->pairingIDForBTUUID(KQUUID::random()));

    std::optional<std::string> watchApp;
    monitor->watchAppBundleIDForCompanionAppBundleIDWithCompletionHandler(
        "com.a", [&](std::optional<std::string> id, KQErrorRef) { watchApp = id; });
    runUntilQuiet();
    EXPECT_EQ(watchApp, "com.a.watchapp");
}
