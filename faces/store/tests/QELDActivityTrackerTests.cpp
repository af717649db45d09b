/*
 * Checks the daemon's activity tracking, transactions, interval-gated work, active watch changes
 * and companion app lookup against simulated system services. The tests start work, let queued
 * blocks run with runUntilIdle or move time with advance, and then look at registered activities,
 * live transaction names, preferences and the log. Tracker state is shared, so tests that begin an
 * activity also see it end.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "faces/store/QELDActivityTracker.h"
#include "platform/core/KQDate.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/launch/KQActivityTesting.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"

namespace {

class ActivityTrackerTest : public KQTestEnvironment {
protected:
    bool registered() {
        auto ids = KQActivityTesting::registeredIdentifiers();
        return std::find(ids.begin(), ids.end(), QELDDaemonActivityIdentifier) != ids.end();
    }
    // Counts repeats of a name, which is how stacked transactions show up.
    size_t liveCount(const std::string& name) {
        auto names = KQOSTransaction::liveNames();
        return size_t(std::count(names.begin(), names.end(), name));
    }
    int64_t monitorCount() { return QELMemoryPressureMonitor::sharedMemoryPressureMonitor()->transactionCount(); }
};

// Two begins with one name need a single end, because the identifiers form a set and not a count.
TEST_F(ActivityTrackerTest, ActivitiesAreASetAndTheLastEndUnregisters) {
    auto tracker = QELDActivityTracker::sharedInstance();
    tracker->beginActivity("snapshotting-session-activity");
    tracker->beginActivity("snapshotting-session-activity");
    runUntilIdle();
    EXPECT_TRUE(registered());
    EXPECT_EQ(KQActivityTesting::secondsUntilDue(QELDDaemonActivityIdentifier), 300.0);
    tracker->endActivity("snapshotting-session-activity");
    runUntilIdle();
    EXPECT_TRUE(tracker->activityIdentifiersForTesting().empty());
    EXPECT_FALSE(registered());
    EXPECT_TRUE(log().contains("unregistering qipc activity"));

    // Nothing is registered by now, so registered() alone could not reveal a second unregistering.
    // Clearing the log first makes the missing line prove it.
    log().clear();
    tracker->endActivity("never-begun");
    runUntilIdle();
    EXPECT_FALSE(registered());
    EXPECT_FALSE(log().contains("unregistering qipc activity"));
}

TEST_F(ActivityTrackerTest, RunningActivityIsMovedAheadEveryMinuteAndNeverRuns) {
    auto tracker = QELDActivityTracker::sharedInstance();
    tracker->beginActivity("outgoing-sync-session-activity");
    runUntilIdle();
    advance(180);
    // One scheduling at the start plus one for each timer firing at 60, 120 and 180 seconds makes
    // 4. The last firing has just moved the due time, so a full 300 seconds remain.
    EXPECT_EQ(log().count("scheduling qipc activity for 5 minutes from now"), 4u);
    EXPECT_EQ(log().count("adjust qipc activity criteria timer fired"), 3u);
    EXPECT_EQ(KQActivityTesting::runCount(QELDDaemonActivityIdentifier), 0u);
    EXPECT_EQ(KQActivityTesting::secondsUntilDue(QELDDaemonActivityIdentifier), 300.0);

    // A run that slips through only reschedules.
    ASSERT_TRUE(KQActivityTesting::runActivity(QELDDaemonActivityIdentifier));
    runUntilIdle();
    EXPECT_TRUE(log().contains("qipc activity handler unexpectedly invoked"));
    // The outgoing sync activity has not ended yet, so a run must leave the registration in place.
    EXPECT_TRUE(registered());
    tracker->endActivity("outgoing-sync-session-activity");
    runUntilIdle();
}

TEST_F(ActivityTrackerTest, CheckinGuardsTheFirstFifteenSeconds) {
    auto tracker = QELDActivityTracker::sharedInstance();
    tracker->checkin();
    runUntilIdle();
    EXPECT_EQ(tracker->activityIdentifiersForTesting(), std::set<std::string>{"guard-early-memory-pressure"});
    EXPECT_TRUE(registered());
    // 14.5 seconds is just inside the 15-second guard, and one more second, 15.5 in all, is past
    // it.
    advance(14.5);
    EXPECT_FALSE(tracker->activityIdentifiersForTesting().empty());
    advance(1);
    EXPECT_TRUE(tracker->activityIdentifiersForTesting().empty());
    EXPECT_FALSE(registered());
}

// Unlike activities, transactions of one name are counted, so each begin needs its own end. An end
// swaps the transaction for one with the "--30s-extension" suffix.
TEST_F(ActivityTrackerTest, TransactionsStackAndEveryEndKeepsThirtySecondsMore) {
    QELDBeginTransaction("com.orvane.qeld.collectionclient.busy");
    QELDBeginTransaction("com.orvane.qeld.collectionclient.busy");
    EXPECT_EQ(liveCount("com.orvane.qeld.collectionclient.busy"), 2u);
    EXPECT_EQ(monitorCount(), 2);
    QELDEndTransaction("com.orvane.qeld.collectionclient.busy");
    EXPECT_EQ(liveCount("com.orvane.qeld.collectionclient.busy"), 1u);
    EXPECT_EQ(liveCount("com.orvane.qeld.collectionclient.busy--30s-extension"), 1u);
    // Still 2: one busy transaction and one extension, since the monitor counts both kinds.
    EXPECT_EQ(monitorCount(), 2);

    // An end without a begin is logged under its name and still gets an extension.
    QELDEndTransaction("com.orvane.qeld.unbalanced");
    EXPECT_TRUE(log().contains("com.orvane.qeld.unbalanced"));
    EXPECT_EQ(liveCount("com.orvane.qeld.unbalanced--30s-extension"), 1u);

    QELDBeginTransactionWithSuffix("com.orvane.qeld.curatecollection.", std::string("LibraryFaces"));
    EXPECT_EQ(liveCount("com.orvane.qeld.curatecollection.LibraryFaces"), 1u);
    QELDEndTransactionWithSuffix("com.orvane.qeld.curatecollection.", std::string("LibraryFaces"));
    EXPECT_EQ(liveCount("com.orvane.qeld.curatecollection.LibraryFaces"), 0u);
    EXPECT_EQ(liveCount("com.orvane.qeld.curatecollection.LibraryFaces--30s-extension"), 1u);

    // At 29 seconds the extensions are alive; at 30.5 they have run out. The busy transaction that
    // was not ended is then the sole live name, which brings the monitor count to 1.
    advance(29);
    EXPECT_EQ(liveCount("com.orvane.qeld.unbalanced--30s-extension"), 1u);
    advance(1.5);
    EXPECT_EQ(liveCount("com.orvane.qeld.unbalanced--30s-extension"), 0u);
    EXPECT_EQ(KQOSTransaction::liveNames(), std::vector<std::string>{"com.orvane.qeld.collectionclient.busy"});
    EXPECT_EQ(monitorCount(), 1);
    QELDEndTransaction("com.orvane.qeld.collectionclient.busy");
}

// The interval of 432000 seconds is 5 days, and the comparison is strict: exactly 432000 seconds
// ago does not run, 432001 does. A date 10 seconds ahead counts as not elapsed, while a missing or
// mistyped value counts as never run.
TEST_F(ActivityTrackerTest, PerformIfIntervalElapsed) {
    struct Case {
        const char* name;
        KQValue stored;
        bool performed;
    } cases[] = {
        {"never", KQValue(), true},
        {"exactly the interval ago", KQDate::now().dateByAddingTimeInterval(-432000), false},
        {"past the interval", KQDate::now().dateByAddingTimeInterval(-432001), true},
        {"mistyped", KQValue("yesterday"), true},
        {"in the future", KQDate::now().dateByAddingTimeInterval(10), false},
    };
    auto prefs = KQPreferences::sharedInstance();
    for (const auto& c : cases) {
        const std::string key = "DateOfLastActivity_CleanupUnpairedDevices";
        // Removing the key matters for the "never" case, which needs no value at all rather than a
        // stored nil.
        if (c.stored.isNil()) {
            prefs->removeValueForKey(QELDaemonPreferencesDomain, key);
        } else {
            prefs->setValueForKey(QELDaemonPreferencesDomain, key, c.stored);
        }
        int runs = 0;
        QELDPerformActivityIfIntervalElapsed("CleanupUnpairedDevices", [&] { ++runs; }, 432000);
        EXPECT_EQ(runs, c.performed ? 1 : 0) << c.name;
        KQValue after = prefs->valueForKey(QELDaemonPreferencesDomain, key);
        // A run replaces whatever was stored, even the mistyped string, with the current date; a
        // skipped run must leave the old date alone, or the interval would start over.
        if (c.performed) {
            ASSERT_TRUE(after.isDate()) << c.name;
            EXPECT_EQ(after.dateValue().timeIntervalSinceDate(KQDate::now()), 0) << c.name;
        } else {
            EXPECT_TRUE(after.isEqual(c.stored)) << c.name;
        }
    }
}

// The framework's notification must come first and the daemon's own repost second, so the names
// are collected in order of arrival and compared as a list.
TEST_F(ActivityTrackerTest, SwitchingTheActiveWatchPostsTheFrameworkChangeAndItsRepost) {
    auto registry = VXTestRegistry::init();
    KQUUID first = registry->addDevice("First");
    KQUUID second = registry->addDevice("Second");
    registry->startListening();
    runUntilIdle();
    // The device added last is the active one, so making the first active below is a real change.
    EXPECT_EQ(QELDActivePairingID(), second);
    runUntilIdle();  // the registry's first look only learns what there is

    std::vector<std::string> posted;
    auto& center = KQNotificationCenter::defaultCenter();
    // Observers are added after the registry has settled, which keeps notifications from the setup
    // out of the list.
    std::vector<KQObserverToken> tokens;
    for (const char* name : {ZLVActiveDeviceChangedNotification, QELDActiveDeviceUUIDChangedNotification})
        tokens.push_back(center.addObserverForName(name, nullptr, nullptr,
                                                   [&posted](const KQNotification& n) { posted.push_back(n.name); }));
    registry->setActiveDevice(first);
    runUntilIdle();
    // The callbacks hold posted by reference, so they must be removed before it goes out of scope.
    for (const auto& token : tokens) center.removeObserver(token);
    EXPECT_EQ(posted, (std::vector<std::string>{ZLVActiveDeviceChangedNotification, QELDActiveDeviceUUIDChangedNotification}));
    EXPECT_EQ(QELDActivePairingID(), first);
}

// The placeholder is installed first, to show that its presence alone does not count and that the
// real application changes the answer.
TEST_F(ActivityTrackerTest, CompanionAppCheckIgnoresPlaceholders) {
    EXPECT_FALSE(QELDCompanionAppIsInstalled());
    KQApplicationTesting::installPlaceholder("com.orvane.Zizazi");
    EXPECT_FALSE(QELDCompanionAppIsInstalled());
    KQApplicationTesting::installApplication("com.orvane.Zizazi");
    EXPECT_TRUE(QELDCompanionAppIsInstalled());
}

}  // namespace
