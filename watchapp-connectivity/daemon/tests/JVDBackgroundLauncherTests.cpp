/*
 * Drives the background launcher through simulated time and checks how long its two kinds of hold
 * on an app last. A launch takes a ten-second background assertion, and an in-use request adds a
 * forty-second location assertion with a timer of its own. The tests read the outcome from the
 * launcher, the platform's testing hooks and the log. Work is queued, so launches are followed by
 * runUntilIdle() before checks, and advance() moves the clock past a deadline.
 */
#include "watchapp-connectivity/daemon/JVDBackgroundLauncher.h"

#include "platform/location/KQLocationTesting.h"
#include "platform/media/KQAudioController.h"
#include "watchapp-connectivity/daemon/tests/JVDDaemonTestSupport.h"

namespace {

class JVDBackgroundLauncherTest : public JVDDaemonTest {
protected:
    // Gives the daemon's own launcher as its concrete type, because the tests call methods beyond
    // the neighbour interface. The cast yields null if another implementation is installed.
    std::shared_ptr<JVDBackgroundLauncher> launcher() {
        return std::dynamic_pointer_cast<JVDBackgroundLauncher>(daemon->neighbours().launcher);
    }
    static std::vector<std::string> held() {
        std::vector<std::string> names;
        for (const auto& r : KQProcessAssertionTesting::heldAssertions()) names.push_back(r.name);
        return names;
    }
};

}  // namespace

TEST_F(JVDBackgroundLauncherTest, ALaunchHoldsTheBackgroundAssertionTenSecondsAndANewLaunchRenewsIt) {
    start();
    launcher()->launchCompanionAppIDIsInUse("com.a", false);
    runUntilIdle();
    EXPECT_EQ(held(), std::vector<std::string>{"Wristlane Background Launch"});
    EXPECT_EQ(KQProcessAssertionTesting::heldAssertions()[0].reason, 16u);
    EXPECT_EQ(KQAudioControllerTesting::temporaryPlaybackApps(), std::vector<std::string>{"com.a"});
    advance(5);
    launcher()->launchCompanionAppIDIsInUse("com.a", false);
    runUntilIdle();
    advance(7);  // 12 s after the first
    EXPECT_TRUE(launcher()->hasBackgroundAssertion("com.a"));
    // Now 16 s after the first launch but 11 s after the second, so the renewed ten seconds have
    // run out.
    advance(4);
    EXPECT_FALSE(launcher()->hasBackgroundAssertion("com.a"));
    EXPECT_TRUE(held().empty());
    EXPECT_TRUE(log().contains("com.a removing old process assertion"));
}

TEST_F(JVDBackgroundLauncherTest, RefusedLaunchesAndAssertionsKeepNothingAndTheSystemMayEndOne) {
    start();
    KQApplicationTesting::failNextOpen();
    launcher()->launchCompanionAppIDIsInUse("com.a", true);
    runUntilIdle();
    EXPECT_TRUE(held().empty());
    EXPECT_TRUE(log().contains("couldn't launch companionAppIdentifier: com.a"));
    // The location assertion was taken before the launch and keeps its own timer.
    advance(39);
    EXPECT_TRUE(launcher()->hasLocationInUseAssertion("com.a"));
    advance(2);
    EXPECT_FALSE(launcher()->hasLocationInUseAssertion("com.a"));

    KQProcessAssertionTesting::refuseNextAssertion();
    launcher()->acquireBackgroundAssertionForIdentifier("com.a");
    EXPECT_FALSE(launcher()->hasBackgroundAssertion("com.a"));
    EXPECT_TRUE(log().contains("com.a, failed to acquire process assertion"));

    // A second app keeps the log check below apart from entries about com.a.
    launcher()->launchCompanionAppIDIsInUse("com.b", false);
    runUntilIdle();
    ASSERT_TRUE(launcher()->hasBackgroundAssertion("com.b"));
    KQProcessAssertionTesting::invalidateAssertionsOfApplication("com.b");
    runUntilIdle();
    EXPECT_FALSE(launcher()->hasBackgroundAssertion("com.b"));
    // Passes the ten-second mark: the expiry step must not try to invalidate an assertion that the
    // system has already ended.
    advance(11);
    EXPECT_FALSE(log().contains("com.b invalidating process assertion"));
}

TEST_F(JVDBackgroundLauncherTest, AnInUseRequestHoldsLocationFortySecondsUnlessTheClientGoes) {
    start();
    launcher()->launchCompanionAppIDIsInUse("com.a", true);
    runUntilIdle();
    EXPECT_EQ(KQLocationTesting::liveInUseAssertions().size(), 1u);
    advance(30);
    launcher()->launchCompanionAppIDIsInUse("com.a", true);
    runUntilIdle();
    // Only 11 s have passed since the second request. Had it restarted the timer, 29 s would
    // remain and the checks below would fail.
    advance(11);  // 41 s after the first: not extended by the second
    EXPECT_FALSE(launcher()->hasLocationInUseAssertion("com.a"));
    EXPECT_TRUE(KQLocationTesting::liveInUseAssertions().empty());

    // The app's connection ends: the location assertion goes at once.
    auto app = readyApp("com.a");
    launcher()->launchCompanionAppIDIsInUse("com.a", true);
    runUntilIdle();
    ASSERT_TRUE(launcher()->hasLocationInUseAssertion("com.a"));
    EXPECT_EQ(daemon->state().find("Location In Use Assertions: [com.a]") != std::string::npos, true);
    app->connection()->invalidate();
    runUntilIdle();
    EXPECT_FALSE(launcher()->hasLocationInUseAssertion("com.a"));
    // The background-run assertion is left to run out on its own.
    EXPECT_TRUE(launcher()->hasBackgroundAssertion("com.a"));
    // Eleven seconds after the last launch, the background assertion has expired without the
    // connection's end having shortened it.
    advance(11);
    EXPECT_FALSE(launcher()->hasBackgroundAssertion("com.a"));
}
