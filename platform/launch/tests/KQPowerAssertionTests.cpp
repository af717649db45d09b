/*
 * Exercises power assertions and the power log. Creating an assertion returns a status and writes
 * an identifier through a pointer, and that identifier releases it later. Idle sleep stays
 * prevented while one of the assertions made here is held, and creation, release and timeout leave
 * events that the tests read back in order. The last test does the same for events written to the
 * power log.
 */
#include "platform/launch/KQPowerAssertion.h"

#include "platform/launch/KQPowerLog.h"
#include "platform/launch/KQPowerTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using Kind = KQPowerAssertionEventKind;

class PowerAssertionTest : public KQTestEnvironment {
protected:
    // A timeout of 0 does not end the assertion at once: the first test can still release such a
    // one with success.
    static KQDictionary sleepAssertion(const char* name, int timeout) {
        return {{KQPowerAssertionNameKey, name},
                {KQPowerAssertionTypeKey, KQPowerAssertionTypePreventUserIdleSystemSleep},
                {KQPowerAssertionTimeoutKey, timeout},
                {KQPowerAssertionTimeoutActionKey, KQPowerAssertionTimeoutActionRelease}};
    }
};

TEST_F(PowerAssertionTest, HeldAssertionPreventsIdleSleepUntilReleased) {
    KQPowerAssertionID a = 0, b = 0;
    ASSERT_EQ(KQPowerAssertion::createWithProperties(sleepAssertion("com.test.sync", 0), &a), KQPowerReturn::Success);
    ASSERT_EQ(KQPowerAssertion::create(KQPowerAssertionTypePreventUserIdleSystemSleep, "com.test.scan", &b),
              KQPowerReturn::Success);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_TRUE(KQPowerAssertion::isIdleSleepPrevented());

    EXPECT_EQ(KQPowerAssertion::release(a), KQPowerReturn::Success);
    // The identifier is spent after one release, so a second call finds nothing.
    EXPECT_EQ(KQPowerAssertion::release(a), KQPowerReturn::NotFound);
    // Sleep is still prevented because b is held; it takes the release of both to allow it.
    EXPECT_TRUE(KQPowerAssertion::isIdleSleepPrevented());
    EXPECT_EQ(KQPowerAssertion::release(b), KQPowerReturn::Success);
    EXPECT_FALSE(KQPowerAssertion::isIdleSleepPrevented());

    auto events = KQPowerTesting::assertionEvents();
    // Two creations and two releases make four; the failed second release of a left no event.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, Kind::Created);
    EXPECT_EQ(events[0].name, "com.test.sync");
    EXPECT_EQ(events[2].kind, Kind::Released);
    EXPECT_EQ(events[2].identifier, a);
    EXPECT_TRUE(log().contains("com.test.scan"));
}

TEST_F(PowerAssertionTest, TimeoutReleasesTheAssertion) {
    KQPowerAssertionID id = 0;
    ASSERT_EQ(KQPowerAssertion::createWithProperties(sleepAssertion("com.test.sync", 480), &id), KQPowerReturn::Success);
    // One second short of the timeout the assertion is still held, and the next second ends it.
    advance(479);
    EXPECT_EQ(KQPowerTesting::heldAssertions().size(), 1u);
    advance(1);
    EXPECT_TRUE(KQPowerTesting::heldAssertions().empty());
    EXPECT_EQ(KQPowerTesting::assertionEvents().back().kind, Kind::TimedOut);
    // An assertion that timed out is gone, so its holder must expect NotFound here.
    EXPECT_EQ(KQPowerAssertion::release(id), KQPowerReturn::NotFound);

    // Released in time: the timeout must not fire for it later.
    ASSERT_EQ(KQPowerAssertion::createWithProperties(sleepAssertion("com.test.sync", 480), &id), KQPowerReturn::Success);
    EXPECT_EQ(KQPowerAssertion::release(id), KQPowerReturn::Success);
    // Lets a timer that might be left over run its course; the last event must still be the
    // release, not a timeout.
    runUntilQuiet();
    EXPECT_EQ(KQPowerTesting::assertionEvents().back().kind, Kind::Released);
}

TEST_F(PowerAssertionTest, BadRequestsAndRefusalsLeaveIdentifierZero) {
    struct Case {
        const char* what;
        KQDictionary properties;
        KQPowerReturn expected;
    };
    const Case cases[] = {
        {"no name", {{KQPowerAssertionTypeKey, KQPowerAssertionTypePreventSystemSleep}}, KQPowerReturn::BadArgument},
        {"unknown type", {{KQPowerAssertionNameKey, "n"}, {KQPowerAssertionTypeKey, "Nap"}}, KQPowerReturn::BadArgument},
        {"unknown action",
         {{KQPowerAssertionNameKey, "n"},
          {KQPowerAssertionTypeKey, KQPowerAssertionTypePreventSystemSleep},
          {KQPowerAssertionTimeoutActionKey, "TimeoutActionTurnOff"}},
         KQPowerReturn::BadArgument},
    };
    for (const auto& c : cases) {
        // Starts at a value other than 0, so the check below proves that the failed call itself
        // wrote 0.
        KQPowerAssertionID id = 77;
        EXPECT_EQ(KQPowerAssertion::createWithProperties(c.properties, &id), c.expected) << c.what;
        EXPECT_EQ(id, 0u) << c.what;
    }

    // Refuses one creation only. The properties are good, so the result is Error and not
    // BadArgument, and the same request succeeds right after.
    KQPowerTesting::failNextCreate();
    KQPowerAssertionID id = 77;
    EXPECT_EQ(KQPowerAssertion::createWithProperties(sleepAssertion("n", 0), &id), KQPowerReturn::Error);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(KQPowerAssertion::createWithProperties(sleepAssertion("n", 0), &id), KQPowerReturn::Success);
    // 0 marks a failed creation and is no valid identifier, so it is a bad argument and not merely
    // not found.
    EXPECT_EQ(KQPowerAssertion::release(0), KQPowerReturn::BadArgument);
    EXPECT_STREQ(KQPowerReturnDescription(KQPowerReturn::Error), "Error");
}

TEST_F(PowerAssertionTest, PowerLogRecordsRegisteredEvents) {
    KQPowerLog::logRegisteredEvent(1, "PairingStepDurations", {{"platform", "companion"}, {"a.b.c.000", 0.0}});
    KQPowerLog::logRegisteredEvent(43, "SyncSession", {{"duration", 12}});
    auto events = KQPowerTesting::powerLogEvents();
    // Asserted before the entries are indexed; they are expected in the order they were logged.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].agent, 1);
    EXPECT_EQ(events[0].eventName, "PairingStepDurations");
    EXPECT_EQ(events[0].payload.get("platform").stringValue(), "companion");
    EXPECT_EQ(events[1].agent, 43);
}

}  // namespace
