// The calendar daemon object in process: start-up, the first-unlock gate,
// the launch-event table, paired-sync requests and the retry activity.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvironment.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVRecordMap.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVStatusReporter.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVTinyStore.h"
#include "calendar-sync/ZAVSyncBundle/tests/ZAVEngineTestSupport.h"
#include "calendar-sync/ZAVSyncBundle/ZAVCalendarNotifications.h"
#include "calendar-sync/ZAVSyncBundle/ZAVSyncController.h"
#include "calendar-sync/ZAVSyncBundle/ZAVSyncCoordinator.h"
#include "calendar-sync/daemon/ZAVDaemon.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/dispatch/KQDispatchTesting.h"
#include "platform/kits/companionsync/ZWTestPeer.h"
#include "platform/launch/KQActivityTesting.h"
#include "platform/launch/KQLaunchConfiguration.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/launch/KQLaunchTesting.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/QEJManager.h"
#include "platform/testing/XTYTestCoordinator.h"

namespace {

class ZAVDaemonTest : public ZAVEngineTest {
protected:
    void TearDown() override
    {
        if (daemon) {
            KQDeviceTesting::setDeviceLockState(0);  // lets a gate still shut open
            runUntilIdle();
        }
        daemon.reset();
        ZAVEngineTest::TearDown();
    }
    void startDaemon()
    {
        daemon = ZAVDaemon::initWithEnvironment(environment);
        environment->setDaemon(daemon);
        JYWLog::setObfuscate(false);
        runUntilIdle();
    }
    void event(const std::string& name)
    {
        KQLaunchTesting::deliverEvent(KQLaunchMatchingStream, {{KQLaunchEventNameKey, name}});
        runUntilIdle();
    }
    bool started() { return environment->syncController()->isStarted(); }
    // Index of the first phone line holding `text`, or -1.
    long lineIndex(const std::string& text)
    {
        auto lines = phoneLines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos)
                return static_cast<long>(i);
        return -1;
    }

    std::shared_ptr<ZAVDaemon> daemon;
};

TEST_F(ZAVDaemonTest, StartUpLogsInOrderAndStartsTheControllerOnce)
{
    startDaemon();
    const std::vector<std::string> order = {
        "== Started DatebookSync-231.42", "Pairing ID: " + watch.UUIDString(), "Pre prefs observer init",
        "Post prefs observer init", "Registered for notifications.", "Registered for QIPC activities. All the fun ones, anyway.",
    };
    long previous = -1;
    for (const auto& line : order) {
        const long at = lineIndex(line);
        EXPECT_GT(at, previous) << line;
        previous = at;
    }
    EXPECT_TRUE(started());
    event(ZAVQLXLaunchEvent);
    event(ZAVQLXLaunchEvent);
    EXPECT_EQ(phoneLinesContaining("Launched from QLX"), 2u);
    EXPECT_EQ(phoneLinesContaining("Starting ZAVSyncController"), 1u);
    EXPECT_EQ(phoneLinesContaining("Ending QIPC transaction for com.orvane.tollerd.matching notification named QLX"), 2u);
}

TEST_F(ZAVDaemonTest, EventsBeforeTheFirstUnlockRunAfterItAndOtherCallersGiveUpAfter30Seconds)
{
    KQDeviceTesting::setLockedSinceBoot();
    startDaemon();
    EXPECT_EQ(phoneLinesContaining("Protected data available: 0"), 1u);
    EXPECT_EQ(phoneLinesContaining("Waiting for first unlock"), 1u);
    event(ZAVFullSyncTestingLaunchEvent);
    EXPECT_EQ(phoneLinesContaining("Triggering full sync"), 0u);

    bool answer = true;
    KQQueue::global()->async([&] { answer = daemon->startSyncControllerIfNeeded(); });
    advance(ZAVFirstUnlockGateTimeout + 1);
    EXPECT_FALSE(answer);
    EXPECT_EQ(phoneLinesContaining("ZAVSyncController NOT started."), 1u);
    EXPECT_FALSE(started());

    KQDeviceTesting::setDeviceLockState(0);
    runUntilIdle();
    EXPECT_TRUE(started());
    EXPECT_GT(lineIndex("Triggering full sync for testing notification DatebookSyncTesting"),
              lineIndex("Got first unlock notification"));
}

TEST_F(ZAVDaemonTest, TheLaunchEventTableFirstMatchWins)
{
    startDaemon();
    std::vector<std::string> posted;
    std::vector<KQObserverToken> tokens;
    for (const char* name : {ZAVDatabaseChangedExternallyNotification, ZAVTriggerFullSyncTestingNotification,
                             ZAVTriggerMigrationSyncCheckNotificaiton, ZAVChangeLogWasPurged, ZAVDefaultCalendarChanged,
                             ZAVTriggerNightlySyncNotification})
        tokens.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
            name, nullptr, nullptr, [&](const KQNotification& n) {
                posted.push_back(n.name + (n.object == daemon.get() ? " (daemon)" : ""));
            }));
    struct Case {
        const char* event;
        std::vector<std::string> posted;
    };
    const Case cases[] = {
        {"_CalDatabaseChangedNotification", {"ZAVDatabaseChangedExternallyNotification"}},
        {"DatebookSyncTesting", {"ZAVTriggerFullSyncTestingNotification"}},
        {"com.orvane.fellcrane.migrationDidFinish", {"ZAVTriggerMigrationSyncCheckNotificaiton"}},
        {"CalDatabaseIdleChangeTrackingClientWasPurgedNotification", {"ZAVChangeLogWasPurged (daemon)"}},
        {"CalDefaultCalendarChangedNotification", {"ZAVDefaultCalendarChanged (daemon)"}},
        {"SignificantTimeChangeNotification", {}},  // the window was set just now
        {"com.orvane.unknown", {}},
    };
    for (const Case& c : cases) {
        posted.clear();
        event(c.event);
        EXPECT_EQ(posted, c.posted) << c.event;
    }
    EXPECT_EQ(phoneLinesContaining("SignificantTimeChange ignored"), 1u);
    EXPECT_EQ(phoneLinesContaining("Calling pref observer for notification: com.orvane.unknown"), 1u);
    for (auto& token : tokens)
        KQNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(ZAVDaemonTest, EveryCalendarAppNotificationThePreferencesObserverTakesWakesTheDaemon)
{
    KQDictionary plist = KQPlist::read(KQ_TEST_CALENDAR_LAUNCH_PLIST).dictionaryValue();
    plist.set("Program", "/datebooksyncd");
    auto configuration = KQLaunchConfiguration::fromValue(plist);
    ASSERT_TRUE(configuration);
    configuration->addMatchingForTesting();
    startDaemon();
    for (const char* name : {"CalEventDeclineEventPrefChanged", "CalEventShowInviteeDeclinesPrefChanged",
                             "LastDeselectedCalendarSyncHashes", "kCalTimeZonePrefChangedDistributedNotification",
                             "overlayCalendarID"}) {
        QEJManager::clearJournal();
        KQKelpra::post(name);
        runUntilIdle();
        EXPECT_FALSE(QEJManager::journal().empty()) << name << " reaches the preferences observer";
    }
}

TEST_F(ZAVDaemonTest, ForceClearsTheRetryStateWithoutStartingTheController)
{
    KQDeviceTesting::setLockedSinceBoot();
    startDaemon();
    environment->tinyStore()->setIntegerValueForKey(4, ZAVFaultCountKey);
    environment->tinyStore()->setIntegerValueForKey(1, ZAVRetryMustBeResetKey);
    daemon->handleLaunchEventNamed(ZAVForceLaunchEvent);  // as the daemon queue would, gate still shut
    EXPECT_EQ(environment->tinyStore()->getIntegerValueForKeyDefault(ZAVFaultCountKey, -1), 0);
    EXPECT_EQ(environment->tinyStore()->getIntegerValueForKeyDefault(ZAVRetryMustBeResetKey, -1), 0);
    EXPECT_FALSE(started());
}

TEST_F(ZAVDaemonTest, TheRetryActivityContinuesPostsAndIsDoneAndItsCheckInSchedules)
{
    startDaemon();
    std::vector<const KQObject*> retries;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        ZAVRetrySyncNotification, nullptr, nullptr, [&](const KQNotification& n) { retries.push_back(n.object); });
    ASSERT_TRUE(KQActivityTesting::runActivity(ZAVRetryActivityIdentifier));
    runUntilIdle();
    EXPECT_EQ(retries, (std::vector<const KQObject*>{daemon.get()}));
    EXPECT_EQ(KQActivityTesting::state(ZAVRetryActivityIdentifier), KQActivityState::Done);
    EXPECT_EQ(phoneLinesContaining("Retry: fetched QIPC_ACTIVITY_STATE: 2"), 1u);
    KQNotificationCenter::defaultCenter().removeObserver(token);

    // Faults pending at launch: the check-in registers the retry with its delay.
    daemon.reset();
    environment->setDaemon(nullptr);
    KQActivityTesting::reset();
    environment->tinyStore()->setIntegerValueForKey(2, ZAVFaultCountKey);
    startDaemon();
    EXPECT_EQ(phoneLinesContaining("Scheduling retry sync in "), 1u);
    ASSERT_TRUE(KQActivityTesting::secondsUntilDue(ZAVRetryActivityIdentifier));
    EXPECT_LE(*KQActivityTesting::secondsUntilDue(ZAVRetryActivityIdentifier), 24);
}

TEST_F(ZAVDaemonTest, AnInitialSyncWhileTheGateIsShutRunsOnceTheControllerStarts)
{
    KQDeviceTesting::setLockedSinceBoot();
    startDaemon();
    fake->beginSyncSessionOfType(XTYSyncSessionType::Initial);
    advance(ZAVFirstUnlockGateTimeout + 1);
    EXPECT_EQ(phoneLinesContaining("Received full sync command from ZAVSyncCoordinator."), 1u);
    EXPECT_EQ(phoneLinesContaining("ZAVSyncController NOT started."), 1u);
    EXPECT_TRUE(peer->sessions().empty());

    KQDeviceTesting::setDeviceLockState(0);
    runUntilIdle();
    auto sessions = peer->sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_TRUE(sessions[0].reset);
    EXPECT_TRUE(sessions[0].phoneSends);
}

TEST_F(ZAVDaemonTest, SigusrOneOnlyLogs)
{
    ZAVDaemon::installSignalHandlers();
    KQDispatchTesting::deliverSignal(SIGUSR1);
    runUntilIdle();
    EXPECT_TRUE(log().containsLine("Manually triggered state dump"));
}

}  // namespace
