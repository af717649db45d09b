/*
 * Tests the activity scheduler by registering handlers and moving the test's time forward with
 * advance and sleep. A registration first calls its handler to check in, and the activity then
 * waits until its delay or interval has passed, or until a test or the host runs it. While it
 * runs, the handler may continue, defer or finish it. The tests compare the states the handler saw
 * with the state and run count the test face reports.
 */
#include "platform/launch/KQActivityScheduler.h"

#include <vector>

#include "platform/dispatch/KQQueue.h"
#include "platform/launch/KQActivityHost.h"
#include "platform/launch/KQActivityTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using States = std::vector<KQActivityState>;
constexpr const char* kRetry = "com.test.retry";

// Collects what handlers see. The handlers capture the fixture itself, so seen and lastCriteria
// cover all identifiers registered through registerRecording in one test.
class ActivitySchedulerTest : public KQTestEnvironment {
protected:
    // Registers `identifier` with a handler that records each state it is called in.
    void registerRecording(const KQDictionary& criteria, const char* identifier = kRetry) {
        KQActivityScheduler::registerActivity(identifier, criteria, [this](const KQActivityRef& a) {
            seen.push_back(a->state());
            lastCriteria = a->copyCriteria();
        });
    }

    States seen;
    // Overwritten on each call, so it holds the criteria of the latest one.
    KQValue lastCriteria;
};

TEST_F(ActivitySchedulerTest, ChecksInThenRunsWhenDelayHasPassedOnTheContinuousClock) {
    registerRecording({{KQActivityDelayKey, 600}, {KQActivityGracePeriodKey, 10},
                       {KQActivityPriorityKey, KQActivityPriorityUtility}});
    // Without any time passing only the check-in is delivered.
    runUntilIdle();
    EXPECT_EQ(seen, States{KQActivityState::CheckIn});
    EXPECT_EQ(lastCriteria.dictionaryValue().get(KQActivityDelayKey).integerValue(), 600);
    EXPECT_EQ(KQActivityTesting::state(kRetry), KQActivityState::Wait);

    // 599 of the 600 seconds pass without a run; the one second after that makes the activity due.
    sleep(599);  // device sleep still counts
    EXPECT_EQ(seen.size(), 1u);
    sleep(1);
    EXPECT_EQ(seen, (States{KQActivityState::CheckIn, KQActivityState::Run}));
    // Returning in Run finishes a one-off activity.
    EXPECT_EQ(KQActivityTesting::state(kRetry), KQActivityState::Done);
    // Nothing is left to schedule after Done, so the count stays at 1.
    runUntilQuiet();
    EXPECT_EQ(KQActivityTesting::runCount(kRetry), 1u);
}

// Continue keeps the activity open after its handler has returned. The kept reference then
// finishes it from another queue, 30 seconds later.
TEST_F(ActivitySchedulerTest, ContinuedActivityStaysRunningUntilMarkedDone) {
    KQActivityRef held;
    auto work = KQQueue::serial("com.test.work");
    KQActivityScheduler::registerActivity(kRetry, {{KQActivityDelayKey, 5}}, [&](const KQActivityRef& a) {
        // The handler is called for the check-in as well, where there is nothing to continue.
        if (a->state() != KQActivityState::Run) return;
        EXPECT_TRUE(a->setState(KQActivityState::Continue));
        held = a;
    });
    advance(5);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->state(), KQActivityState::Continue);
    EXPECT_FALSE(KQActivityTesting::runActivity(kRetry));  // already running
    EXPECT_FALSE(held->setState(KQActivityState::Continue));

    bool done = false;
    work->after(30, [&] { done = held->setState(KQActivityState::Done); });
    advance(30);
    EXPECT_TRUE(done);
    EXPECT_EQ(held->state(), KQActivityState::Done);
    // Done is final, so a second Done is refused.
    EXPECT_FALSE(held->setState(KQActivityState::Done));
}

// Returning from a run puts a repeating activity back to Wait instead of Done: the first run comes
// at 3600 seconds and the second after 3600 more, which the device spends asleep.
TEST_F(ActivitySchedulerTest, RepeatingActivityRunsEveryInterval) {
    registerRecording({{KQActivityIntervalKey, 3600}, {KQActivityRepeatingKey, true}});
    advance(3599);
    EXPECT_EQ(KQActivityTesting::runCount(kRetry), 0u);
    advance(1);
    EXPECT_EQ(KQActivityTesting::runCount(kRetry), 1u);
    EXPECT_EQ(KQActivityTesting::state(kRetry), KQActivityState::Wait);
    sleep(3600);
    EXPECT_EQ(KQActivityTesting::runCount(kRetry), 2u);
}

// Defer in the first run sends the activity back to Wait. The second run returns without setting a
// state, which finishes it.
TEST_F(ActivitySchedulerTest, DeferredActivityRunsAgainLater) {
    int runs = 0;
    KQActivityScheduler::registerActivity(kRetry, {{KQActivityDelayKey, 1}}, [&](const KQActivityRef& a) {
        if (a->state() != KQActivityState::Run) return;
        if (++runs == 1) {
            EXPECT_TRUE(a->setState(KQActivityState::Defer));
        }
    });
    advance(1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(KQActivityTesting::state(kRetry), KQActivityState::Wait);
    runUntilQuiet();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(KQActivityTesting::state(kRetry), KQActivityState::Done);
}

// Without criteria for the identifier there is no time to become due, so after the check-in the
// activity waits until runActivity asks for it.
TEST_F(ActivitySchedulerTest, PlainCheckInHasNoCriteriaAndRunsOnlyWhenAsked) {
    KQActivityScheduler::registerActivity(kRetry, KQActivityCheckIn, [this](const KQActivityRef& a) {
        seen.push_back(a->state());
        lastCriteria = a->copyCriteria();
    });
    runUntilQuiet();
    EXPECT_EQ(seen, States{KQActivityState::CheckIn});
    EXPECT_TRUE(lastCriteria.isNil());

    EXPECT_TRUE(KQActivityTesting::runActivity(kRetry));
    runUntilIdle();
    EXPECT_EQ(seen.back(), KQActivityState::Run);
    EXPECT_FALSE(KQActivityTesting::runActivity("com.test.unknown"));
}

TEST_F(ActivitySchedulerTest, CheckInTakesLaunchCriteriaAndReRegistrationReplacesThem) {
    KQActivityTesting::setLaunchCriteria(kRetry, {{KQActivityDelayKey, 100}});
    KQActivityScheduler::registerActivity(kRetry, KQActivityCheckIn, [this](const KQActivityRef& a) {
        seen.push_back(a->state());
        lastCriteria = a->copyCriteria();
    });
    runUntilIdle();
    EXPECT_EQ(lastCriteria.dictionaryValue().get(KQActivityDelayKey).integerValue(), 100);
    EXPECT_NEAR(*KQActivityTesting::secondsUntilDue(kRetry), 100, 1e-6);

    advance(50);
    // The new delay counts from this registration: 50 + 300 = 350. Nothing has run at 300, long
    // after the first due time of 100, and the run comes at 350. Registering again also checks in
    // again, hence two CheckIn states.
    registerRecording({{KQActivityDelayKey, 300}});  // the retry re-registers with its own delay
    advance(250);
    EXPECT_EQ(KQActivityTesting::runCount(kRetry), 0u);
    advance(50);
    EXPECT_EQ(seen, (States{KQActivityState::CheckIn, KQActivityState::CheckIn, KQActivityState::Run}));
}

// Both activities are due after 10 seconds, but at 60 only the one allowed on battery has run. The
// other stays due and runs as soon as power is back, with no further delay.
TEST_F(ActivitySchedulerTest, ActivityNotAllowedOnBatteryWaitsForPower) {
    registerRecording({{KQActivityDelayKey, 10}, {KQActivityAllowBatteryKey, false}}, "com.test.mains");
    registerRecording({{KQActivityDelayKey, 10}, {KQActivityAllowBatteryKey, true}}, "com.test.battery");
    KQActivityTesting::setOnBattery(true);
    advance(60);
    EXPECT_EQ(KQActivityTesting::runCount("com.test.mains"), 0u);
    EXPECT_EQ(KQActivityTesting::runCount("com.test.battery"), 1u);

    KQActivityTesting::setOnBattery(false);
    runUntilIdle();
    EXPECT_EQ(KQActivityTesting::runCount("com.test.mains"), 1u);
}

TEST_F(ActivitySchedulerTest, RefusesStateChangesOutsideTheRunningActivity) {
    std::vector<std::pair<KQActivityState, bool>> duringRun;
    KQActivityRef checkedIn;
    KQActivityScheduler::registerActivity(kRetry, {{KQActivityDelayKey, 1}}, [&](const KQActivityRef& a) {
        if (a->state() == KQActivityState::CheckIn) {
            checkedIn = a;
            // Even Done is refused during the check-in, as the activity is not running yet.
            EXPECT_FALSE(a->setState(KQActivityState::Done));
            return;
        }
        // Only the scheduler itself moves an activity into these three states.
        for (auto s : {KQActivityState::CheckIn, KQActivityState::Wait, KQActivityState::Run})
            duringRun.emplace_back(s, a->setState(s));
    });
    advance(1);
    for (const auto& [s, accepted] : duringRun) EXPECT_FALSE(accepted) << static_cast<int>(s);
    // Shows that the handler really ran and tried all three; with an empty list the loop above
    // would pass unnoticed.
    EXPECT_EQ(duringRun.size(), 3u);

    KQActivityScheduler::unregister(kRetry);
    EXPECT_FALSE(KQActivityTesting::state(kRetry).has_value());
    // A reference kept past unregister still exists but can no longer change anything.
    EXPECT_FALSE(checkedIn->setState(KQActivityState::Done));
}

// The check-in is delivered before unregister, so it is the one state seen; the run due at 10
// seconds is gone.
TEST_F(ActivitySchedulerTest, UnregisteredActivityNeverRuns) {
    registerRecording({{KQActivityDelayKey, 10}});
    runUntilIdle();
    KQActivityScheduler::unregister(kRetry);
    runUntilQuiet();
    EXPECT_EQ(seen, States{KQActivityState::CheckIn});
}

TEST_F(ActivitySchedulerTest, HostRunIsHeldUntilTheIdentifierIsRegisteredAgain) {
    std::vector<std::string> ran;
    auto recordRuns = [&](const KQActivityRef& a) {
        if (a->state() == KQActivityState::Run) ran.push_back(a->identifier());
    };
    // Neither identifier has a handler yet, so both runs are held.
    kq::detail::deliverRegisteredActivity(kRetry);
    kq::detail::deliverRegisteredActivity("com.test.dropped");
    runUntilIdle();
    EXPECT_TRUE(kq::detail::activitiesBusy());  // keeps the daemon from exiting idle
    // Unregistering drops the held run, so the later registration of this identifier only checks
    // in.
    KQActivityScheduler::unregister("com.test.dropped");
    advance(31);
    EXPECT_FALSE(kq::detail::activitiesBusy());  // but not for ever

    KQActivityScheduler::registerActivity("com.test.dropped", KQActivityCheckIn, recordRuns);
    KQActivityScheduler::registerActivity(kRetry, KQActivityCheckIn, recordRuns);
    runUntilIdle();
    // The run held for kRetry outlives the busy period and is delivered on registration.
    EXPECT_EQ(ran, std::vector<std::string>{kRetry});
    EXPECT_EQ(KQActivityTesting::state(kRetry), KQActivityState::Done);

    // Once registered, a host run goes straight to the handler, and only while it waits.
    kq::detail::deliverRegisteredActivity(kRetry);
    // This one is still in Wait after its check-in and runs; kRetry is already Done, so its second
    // delivery is ignored.
    kq::detail::deliverRegisteredActivity("com.test.dropped");
    runUntilIdle();
    EXPECT_EQ(ran, (std::vector<std::string>{kRetry, "com.test.dropped"}));
}

}  // namespace
