#include "registry/statemachine/VXSwitchProgressTracker.h"

#include "platform/testing/KQTestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Writes what it hears as lines; a queueless one also notes how long the event log was.
class Journal : public VXSwitchProgressTrackerObserving {
public:
    void switchProgressTrackerDidChangeProgressToForSwitchID(const std::shared_ptr<VXSwitchProgressTracker>& tracker,
                                                             VXSwitchProgress progress, const KQUUID&) override {
        lines.push_back("progress " + std::to_string(progress));
        logSizes.push_back(tracker->switchEventLog().size());
    }
    void switchProgressTrackerDidFinishSwitch(const std::shared_ptr<VXSwitchProgressTracker>&, const KQUUID&) override {
        lines.push_back("finish");
    }
    void switchProgressTrackerDidAbortSwitch(const std::shared_ptr<VXSwitchProgressTracker>&, const KQUUID&) override {
        lines.push_back("abort");
    }
    std::vector<std::string> lines;
    std::vector<size_t> logSizes;
};

class VXSwitchProgressTrackerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        tracker = VXSwitchProgressTracker::init(false);
        tracker->setReportSubmitter([this](const auto&, const VXSwitchProgressTracker::SwitchReport& report) {
            reports.push_back(report);
        });
        tracker->addObserverWithQueue(direct, nullptr);
        tracker->addObserverWithQueue(queued, KQQueue::main());
        runUntilIdle();
    }
    void request(const KQUUID& watch) {
        tracker->receivedUserSwitchRequestWithDeviceIDWithSwitchToDeviceIDSwitchType(watch, switchTo, 7);
        runUntilIdle();
    }
    // Asked to switch, the device link completed and reported the watch as default.
    void deviceLinkSwitched(const KQUUID& watch) {
        tracker->calledQLXSwitchWithDeviceID(watch);
        tracker->receivedQLXSwitchCompletion();
        tracker->receivedQLXDevicesChangedNotificationWithDPDDeviceID(watch);
        runUntilIdle();
    }

    KQUUID watch = KQUUID::random();
    KQUUID other = KQUUID::random();
    KQUUID switchTo = KQUUID::random();
    std::shared_ptr<VXSwitchProgressTracker> tracker;
    std::shared_ptr<Journal> direct = std::make_shared<Journal>();
    std::shared_ptr<Journal> queued = std::make_shared<Journal>();
    std::vector<VXSwitchProgressTracker::SwitchReport> reports;
};

TEST_F(VXSwitchProgressTrackerTest, FollowsASwitchToTheFirstSyncAndIgnoresOtherWatches) {
    request(watch);
    EXPECT_EQ(tracker->progress(), VXSwitchProgressStartingSwitch);
    ASSERT_TRUE(tracker->switchID());

    tracker->calledQLXSwitchWithDeviceID(other);
    tracker->receivedQLXSwitchCompletion();  // only counts at Switching
    runUntilIdle();
    EXPECT_EQ(tracker->progress(), VXSwitchProgressStartingSwitch);
    EXPECT_FALSE(tracker->qlxSwitchFlag_APIComplete());

    advance(2);
    tracker->calledQLXSwitchWithDeviceID(watch);
    tracker->receivedQLXSwitchCompletion();
    tracker->receivedQLXDevicesChangedNotificationWithDPDDeviceID(other);
    runUntilIdle();
    EXPECT_EQ(tracker->progress(), VXSwitchProgressSwitching);
    EXPECT_TRUE(tracker->qlxSwitchFlag_APIComplete());
    EXPECT_FALSE(tracker->qlxSwitchFlag_DevicesChangedNotification());

    advance(3);
    tracker->receivedQLXDevicesChangedNotificationWithDPDDeviceID(watch);
    tracker->receivedQLXConnectedNotificationWithDPDDeviceID(other);
    runUntilIdle();
    EXPECT_EQ(tracker->progress(), VXSwitchProgressConnecting);

    tracker->receivedQLXConnectedNotificationWithDPDDeviceID(watch);
    runUntilIdle();
    EXPECT_EQ(tracker->progress(), VXSwitchProgressPendingUnlock);
    tracker->setFirstUnlocked(true);
    runUntilIdle();
    EXPECT_EQ(tracker->progress(), VXSwitchProgressSyncing);

    tracker->initialSyncStateObserverSyncDidCompleteForPairingIdentifier(nullptr, other);
    runUntilIdle();
    EXPECT_EQ(tracker->progress(), VXSwitchProgressSyncing);
    tracker->initialSyncStateObserverSyncDidCompleteForPairingIdentifier(nullptr, watch);
    runUntilIdle();
    EXPECT_EQ(tracker->progress(), VXSwitchProgressIdle);
    EXPECT_FALSE(tracker->switchID());
    EXPECT_THAT(tracker->switchEventLog(), IsEmpty());

    const std::vector<std::string> expected{"progress 1", "progress 2", "progress 3", "progress 4",
                                            "progress 5", "finish",     "progress 0"};
    EXPECT_EQ(direct->lines, expected);
    EXPECT_EQ(queued->lines, expected);
    // Before each new event is appended; on close the tracker, first in line, has dropped the log.
    EXPECT_THAT(direct->logSizes, ElementsAre(0, 1, 2, 3, 4, 0));

    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].switchToDevice, switchTo);
    EXPECT_EQ(reports[0].switchType, 7u);
    EXPECT_DOUBLE_EQ(reports[0].switchDuration, 5);
    EXPECT_DOUBLE_EQ(reports[0].qlxSwitchDuration, 3);
    EXPECT_DOUBLE_EQ(reports[0].daemonDisableDuration, 2);
    EXPECT_DOUBLE_EQ(reports[0].daemonEnableDuration, 0);
    EXPECT_TRUE(log().contains("].progress = VXSwitchProgressConnecting (VXSwitchProgressSwitching duration 3.000)"));
}

TEST_F(VXSwitchProgressTrackerTest, CompletionTestNeedsBothDeviceLinkReports) {
    struct Case {
        bool connected, unlocked, compatible;
        VXSwitchProgress expected;
    };
    for (const Case& c : {Case{false, true, true, VXSwitchProgressConnecting},
                          Case{true, true, true, VXSwitchProgressSyncing},
                          Case{true, true, false, VXSwitchProgressPendingUnlock},
                          Case{true, false, true, VXSwitchProgressPendingUnlock}}) {
        SCOPED_TRACE(c.expected);
        tracker = VXSwitchProgressTracker::init(false);
        request(watch);
        tracker->calledQLXSwitchWithDeviceID(watch);
        if (c.connected) tracker->receivedQLXConnectedNotificationWithDPDDeviceID(watch);
        if (c.compatible) tracker->receivedCompatibilityStateNormalNotificationWithDeviceID(watch);
        if (c.unlocked) tracker->setFirstUnlocked(true);
        tracker->receivedQLXSwitchCompletion();
        runUntilIdle();
        EXPECT_EQ(tracker->progress(), VXSwitchProgressSwitching);  // one of the two reports alone changes nothing
        tracker->receivedQLXDevicesChangedNotificationWithDPDDeviceID(watch);
        runUntilIdle();
        EXPECT_EQ(tracker->progress(), c.expected);
    }
}

TEST_F(VXSwitchProgressTrackerTest, ANewRequestAbortsTheOpenSwitch) {
    request(watch);
    const KQUUID first = *tracker->switchID();
    advance(1.5);
    tracker->calledQLXSwitchWithDeviceID(watch);
    runUntilIdle();
    advance(4);
    request(other);

    EXPECT_THAT(direct->lines, ElementsAre("progress 1", "progress 2", "abort", "progress 0", "progress 1"));
    EXPECT_EQ(tracker->progress(), VXSwitchProgressStartingSwitch);
    ASSERT_TRUE(tracker->switchID());
    EXPECT_NE(*tracker->switchID(), first);
    EXPECT_EQ(tracker->switchDeviceRequested(), other);
    EXPECT_EQ(tracker->switchEventLog().size(), 1u);

    ASSERT_EQ(reports.size(), 1u);
    EXPECT_DOUBLE_EQ(reports[0].qlxSwitchDuration, 0);  // nothing followed Switching
    EXPECT_DOUBLE_EQ(reports[0].daemonDisableDuration, 1.5);
    EXPECT_DOUBLE_EQ(reports[0].switchDuration, 1.5);

    // The old watch's events no longer count.
    deviceLinkSwitched(watch);
    EXPECT_EQ(tracker->progress(), VXSwitchProgressStartingSwitch);
}

TEST_F(VXSwitchProgressTrackerTest, SameProgressTwiceNotifiesOnceAndRemovedObserversHearNothing) {
    request(watch);
    tracker->queue()->sync([&] {
        tracker->setProgress(VXSwitchProgressConnecting);
        tracker->setProgress(VXSwitchProgressConnecting);
    });
    runUntilIdle();
    EXPECT_THAT(queued->lines, ElementsAre("progress 1", "progress 3"));

    tracker->removeObserver(queued);
    direct.reset();  // gone observers are dropped
    tracker->queue()->sync([&] { tracker->setProgress(VXSwitchProgressSyncing); });
    runUntilIdle();
    EXPECT_THAT(queued->lines, ElementsAre("progress 1", "progress 3"));

    EXPECT_EQ(VXSwitchProgressTracker::switchProgressString(VXSwitchProgressPendingUnlock),
              "VXSwitchProgressPendingUnlock");
    EXPECT_FALSE(VXSwitchProgressTracker::switchProgressString(6));
}

}  // namespace
