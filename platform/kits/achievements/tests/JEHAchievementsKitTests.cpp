// The achievements kit: date helpers, monthly challenge types, copies, and
// queries that answer only while running on a store.

#include <gtest/gtest.h>

#include "platform/kits/achievements/JEHTesting.h"
#include "platform/kits/achievements/QAUIAchievements.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class AchievementsKitTest : public KQTestEnvironment {};

TEST_F(AchievementsKitTest, DateHelpersAndTypes) {
    auto d = JEHDateComponentsForYearMonthDay;
    EXPECT_EQ(JEHCompareYearMonthDayDateComponents(d(2026, 1, 31), d(2026, 2, 1)), JEHComparisonResult::Ascending);
    EXPECT_EQ(JEHCompareYearMonthDayDateComponents(d(2027, 1, 1), d(2026, 12, 31)), JEHComparisonResult::Descending);
    EXPECT_EQ(JEHCompareYearMonthDayDateComponents(d(2026, 5, 5), d(2026, 5, 5)), JEHComparisonResult::Same);
    EXPECT_EQ(_XJActivityCacheDateComponentsFromCacheIndex(0), d(2001, 1, 1));
    // January's 31 days and February's 28 in 2001 fill indexes 0 to 58, so 59 is 1 March. Index 0
    // is 1 January 2001, and negative indexes count back from it.
    EXPECT_EQ(_XJActivityCacheDateComponentsFromCacheIndex(59), d(2001, 3, 1));
    EXPECT_EQ(_XJActivityCacheDateComponentsFromCacheIndex(-1), d(2000, 12, 31));
    // The type is the number directly after the prefix and may have two digits. A monthly name
    // without that number, or a name of another kind, gives 0.
    struct { const char* name; int64_t type; } cases[] = {
        {"MonthlyChallenge3_2026_12", 3}, {"MonthlyChallenge12_2026_1", 12}, {"MonthlyChallenge_2026_1", 0}, {"MoveGoal200Percent", 0}};
    for (const auto& c : cases) EXPECT_EQ(JEHMonthlyChallengeTypeFromUniqueName(c.name), c.type) << c.name;
}

TEST_F(AchievementsKitTest, CopyKeepsEverythingButTheEarnings) {
    auto a = JEHTesting::makeAchievement({.uniqueName = "A", .displayOrder = 4, .earnedDays = {JEHDateComponentsForYearMonthDay(2026, 1, 2)}, .progress = 3.0});
    // An empty replacement list makes the copy unearned, while the original must keep its one
    // earned day. Template and progress must carry over unchanged.
    auto copy = a->shallowCopyReplacingEarnedInstances({});
    EXPECT_TRUE(copy->unearned());
    EXPECT_FALSE(a->unearned());
    EXPECT_EQ(copy->achievementTemplate(), a->achievementTemplate());
    EXPECT_EQ(copy->progress(), a->progress());
}

// Delivers before execution, while running and after the stop; only the middle deliveries may
// reach the handlers.
TEST_F(AchievementsKitTest, QueryAnswersOnlyWhileRunning) {
    auto store = XJHealthStore::init();
    auto query = JEHQuery::init();
    std::vector<std::string> seen;
    query->setInitialResultsHandler([&](const JEHQueryRef&, const std::vector<JEHAchievementRef>& list) {
        // Records the list's size, or "main" if called on the main queue, so the "2" expected
        // below proves both the content and that delivery happened off the main queue.
        seen.push_back(KQQueue::main()->isCurrent() ? "main" : std::to_string(list.size()));
    });
    query->setErrorHandler([&](const JEHQueryRef&, KQErrorRef) { seen.push_back("error"); });
    auto one = JEHTesting::makeAchievement({.uniqueName = "A"});
    JEHTesting::deliver(query, JEHQuery::Delivery::Initial, {one});
    // Has to drain before the query is executed: the running check is made when the block runs, so
    // a delivery still waiting could find the query running and be answered.
    runUntilIdle();
    EXPECT_TRUE(seen.empty());
    store->executeQuery(query);
    EXPECT_EQ(JEHTesting::runningQueries().size(), 1u);
    JEHTesting::deliver(query, JEHQuery::Delivery::Initial, {one, one});
    JEHTesting::fail(query, KQError::make("d", 1));
    runUntilIdle();
    // The first delivery would have left a "1", so its absence shows that early results are
    // dropped, not held back. The order shows that results and errors share one queue.
    EXPECT_EQ(seen, (std::vector<std::string>{"2", "error"}));
    store->stopQuery(query);
    EXPECT_TRUE(JEHTesting::runningQueries().empty());
    JEHTesting::deliver(query, JEHQuery::Delivery::Initial, {one});
    runUntilIdle();
    // The count stays at 2: the delivery made after the stop added nothing.
    EXPECT_EQ(seen.size(), 2u);
}

}  // namespace

namespace {

class AchievementsInterfaceKitTest : public KQTestEnvironment {};

TEST_F(AchievementsInterfaceKitTest, ThumbnailsCacheByAwardAndSize) {
    auto factory = QAUIBadgeImageFactory::init();
    auto a = JEHTesting::makeAchievement({.uniqueName = "A"});
    auto b = JEHTesting::makeAchievement({.uniqueName = "B"});
    EXPECT_FALSE(factory->hasCachedThumbnailImageForAchievementSize(*a, {100, 100}));
    auto first = factory->thumbnailImageForAchievementSize(*a, {100, 100});
    EXPECT_EQ(first->size(), (GRSize{100, 100}));
    EXPECT_TRUE(factory->hasCachedThumbnailImageForAchievementSize(*a, {100, 100}));
    // The award and the size both belong to the key, so another size of A and the same size of B
    // are still missing.
    EXPECT_FALSE(factory->hasCachedThumbnailImageForAchievementSize(*a, {50, 50}));
    EXPECT_FALSE(factory->hasCachedThumbnailImageForAchievementSize(*b, {100, 100}));
    EXPECT_EQ(factory->thumbnailImageForAchievementSize(*a, {100, 100}), first);
    // A different image for the same award and size shows that the uncached call did not answer
    // from the cache.
    EXPECT_NE(factory->uncachedThumbnailImageForAchievementSize(*a, {100, 100}), first);
    // The two renders are the first thumbnail and the uncached one; the repeated request and the
    // cache checks add none. The log is shared by the process, so the count also relies on its
    // being empty when the test starts.
    EXPECT_EQ(QAUITesting::renders().size(), 2u);
    factory->clearAllCachedImages();
    EXPECT_FALSE(factory->hasCachedThumbnailImageForAchievementSize(*a, {100, 100}));
}

TEST_F(AchievementsInterfaceKitTest, TextsFallBackToTheUntranslatedKeys) {
    auto loc = QAUIAchievementLocalizationProvider::init();
    auto a = JEHTesting::makeAchievement({.uniqueName = "A"});
    EXPECT_EQ(loc->titleForAchievement(*a), std::nullopt);
    EXPECT_EQ(loc->achievedShortDescriptionForAchievement(*a), QAUIUntranslatedAchievedShortDescription);
    // The name must equal the achievement's unique name, which is the table's key. The unachieved
    // text stays unset, so its fallback can be checked beside texts that are set.
    QAUITesting::setTexts("A", {.title = "Perfect\nWeek", .achieved = "Done", .unachieved = std::nullopt});
    // The title comes back with its line break; the provider does not shorten or reformat it.
    EXPECT_EQ(loc->titleForAchievement(*a), "Perfect\nWeek");
    EXPECT_EQ(loc->achievedShortDescriptionForAchievement(*a), "Done");
    EXPECT_EQ(loc->unachievedShortDescriptionForAchievement(*a), QAUIUntranslatedUnachievedShortDescription);
}

}  // namespace
