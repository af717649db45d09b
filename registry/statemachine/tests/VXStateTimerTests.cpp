#include "registry/statemachine/VXStateTimer.h"

#include "platform/dispatch/KQDispatchTesting.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQTestEnvironment.h"
#include "registry/devicelink/VXQueue.h"

#include <gtest/gtest.h>

namespace {

class VXStateTimerTest : public KQTestEnvironment {
protected:
    std::shared_ptr<VXStateTimer> makeTimer(double duration, const std::string& name = "enablingDaemons") {
        auto timer = VXStateTimer::initWithDurationWithNameWithQueue(duration, name, VXQueue::registryDaemonQueue());
        timer->setBlock([this] { ++fireCount; });
        return timer;
    }
    void setExtendedTimers(bool on) {
        KQPreferences::sharedInstance()->setValueForKey(VXRegistryPreferencesDomain, VXExtendedPairingTimersKey, on);
    }
    // Moves only the wall clock, as a persistent timer held up past its due time would see it.
    void jumpWallClock(double seconds) {
        KQDispatchTesting::setWallTime(KQDate::now().timeIntervalSinceReferenceDate() + seconds);
    }

    int fireCount = 0;
};

TEST_F(VXStateTimerTest, FiresOnceAfterItsDurationAndLaterResumesAreIgnored) {
    auto timer = makeTimer(10);
    EXPECT_TRUE(log().contains("created timer enablingDaemons with duration 10.0 seconds"));
    timer->resume();
    advance(9.9);
    EXPECT_EQ(fireCount, 0);
    advance(0.1);
    EXPECT_EQ(fireCount, 1);
    EXPECT_TRUE(timer->fired());
    EXPECT_FALSE(timer->isRunning());
    EXPECT_EQ(timer->remaining(), 0);
    EXPECT_TRUE(log().contains("enablingDaemons timer fired after 10.0 seconds"));

    timer->resume();
    advance(100);
    EXPECT_EQ(fireCount, 1);
    EXPECT_TRUE(log().contains("ignoring timer resume request for enablingDaemons because timer has fired"));
}

TEST_F(VXStateTimerTest, SuspendAndResumeKeepTheRemainingTime) {
    auto timer = makeTimer(10);
    timer->resume();
    advance(4);
    timer->suspend();
    EXPECT_DOUBLE_EQ(timer->remaining(), 6);
    EXPECT_TRUE(log().contains("suspended enablingDaemons timer after 4.0 seconds"));
    advance(100);  // suspended: no countdown
    EXPECT_EQ(fireCount, 0);

    timer->resume();
    EXPECT_TRUE(log().contains("resuming enablingDaemons timer after 4.0 seconds"));
    advance(5.9);
    EXPECT_EQ(fireCount, 0);
    advance(0.1);
    EXPECT_EQ(fireCount, 1);
}

TEST_F(VXStateTimerTest, KeepsCountingWhileThePhoneSleeps) {
    auto timer = makeTimer(60);
    timer->resume();
    sleep(61);
    runUntilIdle();
    EXPECT_EQ(fireCount, 1);
}

TEST_F(VXStateTimerTest, SecondResumeAndSuspendWhileStoppedOnlyLog) {
    auto timer = makeTimer(10);
    timer->suspend();
    EXPECT_TRUE(log().contains("ignoring timer suspend request for enablingDaemons because not running"));
    EXPECT_DOUBLE_EQ(timer->remaining(), 10);

    timer->resume();
    advance(3);
    timer->resume();
    EXPECT_TRUE(log().contains("ignoring timer resume request for enablingDaemons because not suspended"));
    advance(7);
    EXPECT_EQ(fireCount, 1);  // the second resume did not restart the countdown
}

TEST_F(VXStateTimerTest, SuspendFindingANegativeRemainingTimeFiresAtOnceButZeroDoesNot) {
    auto late = makeTimer(10, "late");
    late->resume();
    jumpWallClock(10.5);
    late->suspend();
    EXPECT_LT(late->remaining(), 0);
    runUntilIdle();
    EXPECT_EQ(fireCount, 1);
    EXPECT_TRUE(late->fired());

    auto exact = makeTimer(10, "exact");
    exact->resume();
    jumpWallClock(10);
    exact->suspend();
    runUntilIdle();
    EXPECT_EQ(exact->remaining(), 0);
    EXPECT_FALSE(exact->fired());
    EXPECT_EQ(fireCount, 1);
}

TEST_F(VXStateTimerTest, ExtendedPairingTimersDoubleTheDurationReadOncePerTimer) {
    setExtendedTimers(true);
    auto timer = makeTimer(10);
    EXPECT_DOUBLE_EQ(timer->duration(), 20);
    setExtendedTimers(false);  // too late for this timer
    timer->resume();
    advance(19.9);
    EXPECT_EQ(fireCount, 0);
    advance(0.1);
    EXPECT_EQ(fireCount, 1);

    EXPECT_DOUBLE_EQ(makeTimer(10)->duration(), 10);
}

TEST_F(VXStateTimerTest, DescriptionReportsRemainingUpToNowWhileRunning) {
    auto timer = makeTimer(10);
    EXPECT_EQ(timer->description(), "VXStateTimer: name=enablingDaemons duration=10.0 remaining=10.0 running=NO");
    timer->resume();
    advance(2.5);
    EXPECT_EQ(timer->description(), "VXStateTimer: name=enablingDaemons duration=10.0 remaining=7.5 running=YES");
    timer->suspend();
    advance(1);
    EXPECT_EQ(timer->description(), "VXStateTimer: name=enablingDaemons duration=10.0 remaining=7.5 running=NO");
}

TEST_F(VXStateTimerTest, InvalidateWithAFiringAlreadyQueuedMarksItFiredAndCallsNothing) {
    auto timer = makeTimer(10);
    timer->resume();
    timer->fire(nullptr);  // queued on the daemon queue, which has not run yet
    timer->invalidate();
    EXPECT_TRUE(log().contains("invalidated enablingDaemons timer after 0.0 seconds"));
    runUntilIdle();
    EXPECT_TRUE(timer->fired());
    EXPECT_EQ(fireCount, 0);
    advance(20);
    EXPECT_EQ(fireCount, 0);
}

TEST_F(VXStateTimerTest, ReleasedTimerNeverCallsBack) {
    auto timer = makeTimer(5);
    timer->resume();
    timer.reset();
    advance(10);
    EXPECT_EQ(fireCount, 0);
}

}  // namespace
