// The contacts daemon's retry back-off and its background activity.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contacts-sync/ZNTRetrySchedule.h"
#include "platform/launch/KQActivityTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class ZNTRetryScheduleTest : public KQTestEnvironment {};

TEST_F(ZNTRetryScheduleTest, DelaysGrowFourTimesOverThenStayAndBatteryIsAllowedForTheFirstFour) {
    struct Case {
        int64_t failures;
        int64_t delay;
        bool onBattery;
    };
    // The wait starts at 60 seconds and grows by a factor of 4.932: 295.92, about 1459.48 and
    // about 7198.14, each rounded to whole seconds when scheduled. From the fourth failure on it
    // stays there, and from the fifth on battery power is no longer allowed.
    for (const Case& c : {Case{1, 60, true}, Case{2, 296, true}, Case{3, 1459, true}, Case{4, 7198, true},
                          Case{5, 7198, false}, Case{9, 7198, false}}) {
        SCOPED_TRACE(c.failures);
        // Clears the activity of the previous case, so the criteria read below belong to this one.
        KQActivityTesting::reset();
        ZNTRetrySchedule::scheduleRetrySync([&] { return c.failures; }, [](const std::string&) {});
        KQDictionary criteria = KQActivityTesting::criteria(ZNTRetryActivityIdentifier).dictionaryValue();
        EXPECT_EQ(criteria.get(KQActivityDelayKey).integerValue(), c.delay);
        EXPECT_EQ(criteria.get(KQActivityAllowBatteryKey).boolValue(), c.onBattery);
        EXPECT_EQ(criteria.get(KQActivityGracePeriodKey).integerValue(), 0);
        EXPECT_FALSE(criteria.get(KQActivityRepeatingKey).boolValue());
        EXPECT_EQ(criteria.get(KQActivityPriorityKey).stringValue(), KQActivityPriorityUtility);
    }
    // nextDelay itself keeps the fraction; the rounding to 296 happens in scheduling.
    EXPECT_DOUBLE_EQ(ZNTRetrySchedule::nextDelay(2), 295.92);
    EXPECT_TRUE(log().contains("Scheduling a retry sync in 296 seconds."));
    EXPECT_TRUE(log().contains("Retries exceed allowed on-battery behavior."));

    // The loop left an activity registered. After the reset, an empty list proves that zero
    // failures schedule nothing.
    KQActivityTesting::reset();
    ZNTRetrySchedule::scheduleRetrySync([] { return int64_t{0}; }, [](const std::string&) {});
    EXPECT_TRUE(KQActivityTesting::registeredIdentifiers().empty());
}

TEST_F(ZNTRetryScheduleTest, TheRunAsksForAFullSyncOnlyWhileFailuresAreCounted) {
    int64_t failures = 2;
    std::vector<std::string> requests;
    // The failure count is passed as a function and asked again when the activity runs, so a sync
    // that succeeded in the meantime cancels the retry's effect.
    ZNTRetrySchedule::scheduleRetrySync([&] { return failures; }, [&](const std::string& reason) { requests.push_back(reason); });
    ASSERT_TRUE(KQActivityTesting::runActivity(ZNTRetryActivityIdentifier));
    runUntilIdle();
    EXPECT_EQ(requests, (std::vector<std::string>{"Scheduled retry after failed sync"}));
    EXPECT_EQ(KQActivityTesting::state(ZNTRetryActivityIdentifier), KQActivityState::Done);

    // The activity still runs, but finds a count of zero and sends no request; the single one from
    // before remains.
    failures = 0;
    ASSERT_TRUE(KQActivityTesting::runActivity(ZNTRetryActivityIdentifier));
    runUntilIdle();
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_TRUE(log().contains("Time for scheduled recovery sync but there are no failures now. Ignoring."));
}

}  // namespace
