/*
 * Checks how activity criteria become a wait, an interval and a due time, and how registered
 * activities are kept on disk, one plist per label. The first test is arithmetic against a fixed
 * clock of 100 and touches no files. The store tests save and load under a temporary root and look
 * at the files there.
 */
#include "platform/tools/kqhostd/KQHostActivities.h"

#include <filesystem>

#include "platform/fs/tests/KQTempRootFixture.h"

namespace {

using kq::host::RegisteredActivities;
using kq::host::RegisteredActivity;

TEST(KQHostActivitiesTest, CriteriaGiveTheFirstWaitAndTheRepeatInterval) {
    struct Case {
        const char* name;
        KQDictionary criteria;
        double wait;
        double interval;
    };
    const Case cases[] = {
        {"delay only", {{"Delay", 5}}, 5, 0},
        {"repeating waits one interval first", {{"Interval", 10}, {"Repeating", true}}, 10, 10},
        {"delay before a repeating interval", {{"Interval", 10}, {"Repeating", true}, {"Delay", 2}}, 2, 10},
        {"interval without repeating runs once, now", {{"Interval", 10}}, 0, 0},
        {"repeating without interval runs once", {{"Repeating", true}, {"Delay", 1}}, 1, 0},
        {"negative and non-numeric values count as none", {{"Delay", -3}, {"Interval", "x"}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegisteredActivity a = kq::host::activityFromCriteria(c.criteria, 100);
        EXPECT_EQ(a.wait, c.wait);
        EXPECT_EQ(a.interval, c.interval);
        // Due is a point on the clock passed in, not a length: Delay 2 with a repeating Interval
        // of 10 gives a wait of 2 and falls due at 102.
        EXPECT_EQ(a.due, 100 + c.wait);
    }
}

class KQHostActivityStoreTest : public KQTempRootFixture {};

TEST_F(KQHostActivityStoreTest, KeepsActivitiesPerLabelAndRemovesTheFileWhenEmpty) {
    RegisteredActivities set{{"refresh", {60, 60, 160}}, {"once", {0, 5, 105}}};
    ASSERT_TRUE(kq::host::saveActivities("com.kq.a", set));
    EXPECT_TRUE(std::filesystem::exists(under("run/activities/com.kq.a.plist")));
    EXPECT_EQ(kq::host::loadActivities("com.kq.a", 100), set);
    EXPECT_TRUE(kq::host::loadActivities("com.kq.b", 100).empty());

    // An empty set clears the label: the save succeeds, and loading then answers as it does for a
    // label never saved.
    ASSERT_TRUE(kq::host::saveActivities("com.kq.a", {}));
    EXPECT_FALSE(std::filesystem::exists(under("run/activities/com.kq.a.plist")));
    EXPECT_TRUE(kq::host::loadActivities("com.kq.a", 100).empty());
}

TEST_F(KQHostActivityStoreTest, PullsInDueTimesFromAnEarlierClock) {
    // Saved at clock 1000; after a restart of the clock "now" is 10.
    ASSERT_TRUE(kq::host::saveActivities("com.kq.a", {{"refresh", {60, 30, 1030}}, {"once", {0, 5, 1005}}}));
    auto loaded = kq::host::loadActivities("com.kq.a", 10);
    // 1030 lies far past the new clock, so it becomes 10 + 60, one full interval; the one-shot
    // becomes 10 + 5, its wait.
    EXPECT_EQ(loaded["refresh"].due, 70);
    EXPECT_EQ(loaded["once"].due, 15);
}

TEST_F(KQHostActivityStoreTest, RefusesLabelsThatLeaveTheFolder) {
    for (const char* label : {"", "../escape", "a/b"}) {
        SCOPED_TRACE(label);
        EXPECT_FALSE(kq::host::activityStorePath(label));
        EXPECT_FALSE(kq::host::saveActivities(label, {{"x", {0, 1, 1}}}));
    }
    EXPECT_FALSE(std::filesystem::exists(under("escape.plist")));
}

}  // namespace
