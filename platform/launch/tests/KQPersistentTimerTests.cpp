/*
 * Checks on the fixture's virtual clock when a persistent timer fires. advance() passes time with
 * the device awake and sleep() passes it asleep, which sets this timer apart from one that counts
 * uptime. A timer is created with an interval and a handler, armed by scheduleInQueue(), and fires
 * once on that queue unless it is invalidated first.
 */
#include "platform/launch/KQPersistentTimer.h"

#include <cmath>
#include <limits>

#include "platform/dispatch/KQTimerSource.h"
#include "platform/launch/KQPersistentTimerTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class PersistentTimerTest : public KQTestEnvironment {
protected:
    KQQueueRef queue = KQQueue::serial("com.test.timers");
};

TEST_F(PersistentTimerTest, CountsThroughDeviceSleepWhilePlainTimerWaits) {
    int persistentFires = 0;
    int plainFires = 0;
    auto timer = KQPersistentTimer::initWithTimeInterval(300, "com.test.persistent",
                                                         [&](const KQPersistentTimerRef&) { persistentFires++; });
    ASSERT_TRUE(timer->scheduleInQueue(queue));
    auto plain = KQTimerSource::create(queue, KQClockKind::Uptime, 300, 0, 0);
    plain->setEventHandler([&] { plainFires++; });
    plain->resume();

    // The 400 seconds asleep cover the persistent timer's 300, but count for nothing on the uptime
    // clock.
    sleep(400);
    EXPECT_EQ(persistentFires, 1);
    EXPECT_EQ(plainFires, 0);
    EXPECT_FALSE(timer->isValid());
    EXPECT_TRUE(timer->hasFired());

    // The plain timer still needs its full 300 seconds awake, passed here as 299 and 1.
    advance(299);
    EXPECT_EQ(plainFires, 0);
    advance(1);
    EXPECT_EQ(plainFires, 1);
    EXPECT_EQ(persistentFires, 1);  // one shot
    plain->cancel();
}

TEST_F(PersistentTimerTest, NeverFiresBeforeIntervalTimesProportion) {
    struct Case {
        double proportion;
        bool early;
        double firesAt;
    };
    // Without early firing the proportion has no effect and the timer fires at 100. With it the
    // time is 100 times the proportion, so 0.5 gives 50 and 0.0 fires at once, while 3.0 is held
    // to the full interval.
    const Case cases[] = {
        {1.0, false, 100}, {1.0, true, 100}, {0.5, false, 100}, {0.5, true, 50}, {0.0, true, 0}, {3.0, true, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "proportion " << c.proportion << " early " << c.early);
        KQPersistentTimerTesting::setFiresEarly(c.early);
        bool fired = false;
        auto timer = KQPersistentTimer::initWithTimeInterval(100, "com.test.p",
                                                             [&](const KQPersistentTimerRef&) { fired = true; });
        timer->setMinimumEarlyFireProportion(c.proportion);
        timer->scheduleInQueue(queue);
        // For 50 this stops at 49.999, where the timer must not have fired, and the step below
        // completes the time. A timer due at 0 has no earlier moment to check.
        if (c.firesAt > 0) {
            advance(c.firesAt - 0.001);
            EXPECT_FALSE(fired);
        }
        advance(0.001);
        runUntilIdle();
        EXPECT_TRUE(fired);
        advance(200);  // clear the remainder of the interval for the next case
    }
}

TEST_F(PersistentTimerTest, RunsOnItsQueueAndHandsOverItself) {
    KQPersistentTimerRef seen;
    bool onQueue = false;
    auto timer = KQPersistentTimer::initWithTimeInterval(2, "com.test.self", [&](const KQPersistentTimerRef& t) {
        seen = t;
        onQueue = queue->isCurrent();
    });
    EXPECT_EQ(timer->serviceIdentifier(), "com.test.self");
    timer->scheduleInQueue(queue);
    // Kept for the comparison below, as the test gives up its own reference before the timer
    // fires.
    KQPersistentTimer* raw = timer.get();
    timer.reset();  // a scheduled timer keeps itself alive
    // The clock is not advanced by hand: running until quiet has to carry it over the timer's 2
    // seconds.
    runUntilQuiet();
    EXPECT_EQ(seen.get(), raw);
    EXPECT_TRUE(onQueue);
}

TEST_F(PersistentTimerTest, InvalidatedOrRescheduledTimerDoesNotFire) {
    int fires = 0;
    auto handler = [&](const KQPersistentTimerRef&) { fires++; };
    auto invalidated = KQPersistentTimer::initWithTimeInterval(10, "com.test.a", handler);
    invalidated->scheduleInQueue(queue);
    advance(5);
    invalidated->invalidate();
    EXPECT_FALSE(invalidated->isValid());
    // Invalidation is final, so the timer cannot be armed again.
    EXPECT_FALSE(invalidated->scheduleInQueue(queue));

    auto once = KQPersistentTimer::initWithTimeInterval(10, "com.test.b", handler);
    EXPECT_TRUE(once->scheduleInQueue(queue));
    advance(5);
    // Refused 5 seconds in, so the deadline stays at 10 instead of moving to 15.
    EXPECT_FALSE(once->scheduleInQueue(queue));  // keeps its first deadline
    advance(5);
    runUntilQuiet();
    // Both timers share the counter; the one call comes from "once".
    EXPECT_EQ(fires, 1);
}

TEST_F(PersistentTimerTest, RefusesBadArguments) {
    auto handler = [](const KQPersistentTimerRef&) {};
    EXPECT_EQ(KQPersistentTimer::initWithTimeInterval(-1, "x", handler), nullptr);
    // NaN compares false with every number, so a plain test for a negative interval would let it
    // through.
    EXPECT_EQ(KQPersistentTimer::initWithTimeInterval(std::numeric_limits<double>::quiet_NaN(), "x", handler), nullptr);
    EXPECT_EQ(KQPersistentTimer::initWithTimeInterval(1, "x", nullptr), nullptr);
    // Creation succeeds here; a missing queue is refused only when the timer is scheduled.
    EXPECT_FALSE(KQPersistentTimer::initWithTimeInterval(1, "x", handler)->scheduleInQueue(nullptr));
}

}  // namespace
