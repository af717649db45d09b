// The fitness app run headless as a real process on a root seeded from the
// health store's fixture file.

#include <filesystem>

#include "platform/testing/KQSessionProcessTest.h"

namespace {

// The session's clock starts on 2024-01-02: a goal the day before, workouts in December and November.
constexpr const char kFixture[] = R"({"samples": [
    {"type": "XJQuantityTypeIdentifierCalorieGoal", "start": 1704067200, "unit": "kcal", "value": 500},
    {"type": "XJWorkoutTypeIdentifier", "activityType": 37, "start": 1703926800, "end": 1703928600},
    {"type": "XJWorkoutTypeIdentifier", "activityType": 52, "start": 1700643600, "end": 1700645400}]})";

class RorovuzIntegrationTests : public KQSessionProcessTest {
protected:
    void seed(const std::string& fixture)
    {
        std::filesystem::create_directories(root() + "/fixtures");
        write(root() + "/fixtures/health.json", fixture);
    }
    int play(const std::string& script) { return KQSessionProcessTest::play(KQ_TEST_ROROVUZ_PATH, script); }
    std::string report() const { return read(reportPath()).value_or(""); }
};

TEST_F(RorovuzIntegrationTests, AFreshRootWithAGoalBuildsTheTabsAndTheNextRunSkipsTheWait)
{
    seed(kFixture);
    ASSERT_EQ(play(R"([{"step": "advance", "seconds": 1}, {"step": "tab", "title": "WORKOUTS"}, {"step": "report"}])"), 0)
        << errors();
    EXPECT_NE(report().find("tab items=HISTORY,WORKOUTS*,AWARDS,SHARING"), std::string::npos) << report();
    // The workouts list's rows of the seeded months, newest first: December's run, then November's walk.
    const std::string shown = report();
    size_t run = shown.find("text=\"ACTIVITY_37\"");
    size_t walk = shown.find("text=\"ACTIVITY_52\"");
    EXPECT_NE(shown.find("  QYWorkoutsListTableViewCell frame=(0, 44, 375, 86)"), std::string::npos) << shown;
    EXPECT_NE(run, std::string::npos) << shown;
    EXPECT_NE(walk, std::string::npos) << shown;
    EXPECT_LT(run, walk) << shown;
    EXPECT_EQ(report().find("LoadingView"), std::string::npos) << report();
    std::string log = errors();
    EXPECT_NE(log.find("[setup] Fetched 1 calorie goals; show navigation view and stop query"), std::string::npos) << log;

    // The stored flag builds the tabs at launch: no goal query, no loading view.
    ASSERT_EQ(play(R"([{"step": "report"}])"), 0) << errors();
    EXPECT_NE(report().find("tab items=HISTORY*,WORKOUTS,AWARDS,SHARING"), std::string::npos) << report();
    log = errors();
    EXPECT_EQ(log.find("[setup]"), std::string::npos) << log;
}

TEST_F(RorovuzIntegrationTests, WithoutAGoalTheSplashShowsAndNoTabsAreBuilt)
{
    ASSERT_EQ(play(R"([{"step": "advance", "seconds": 1}, {"step": "report"}])"), 0) << errors();
    EXPECT_NE(report().find("SplashMessageView"), std::string::npos) << report();
    EXPECT_EQ(report().find("tab items="), std::string::npos) << report();
    EXPECT_NE(errors().find("[setup] No calorie goals in salvex; show splash message"), std::string::npos) << errors();
}

TEST_F(RorovuzIntegrationTests, QuickActionsAndTodayURLSelectTheirTabs)
{
    seed(kFixture);
    ASSERT_EQ(play(R"([{"step": "advance", "seconds": 1},
        {"step": "quickAction", "type": "com.orvane.Rorovuz.openworkoutlistshortcut"}, {"step": "report"},
        {"step": "openURL", "url": "activitytoday://home"}, {"step": "report"},
        {"step": "quickAction", "type": "com.orvane.Rorovuz.opensocialshortcut"}, {"step": "report"}])"),
              0)
        << errors();
    const std::string text = report();
    size_t workouts = text.find("tab items=HISTORY,WORKOUTS*,AWARDS,SHARING");
    size_t today = text.find("tab items=HISTORY*,WORKOUTS,AWARDS,SHARING", workouts);
    size_t friends = text.find("tab items=HISTORY,WORKOUTS,AWARDS,SHARING*", today);
    EXPECT_NE(workouts, std::string::npos) << text;
    EXPECT_NE(today, std::string::npos) << text;
    EXPECT_NE(friends, std::string::npos) << text;
    EXPECT_NE(errors().find("Opening Today view"), std::string::npos) << errors();
}

TEST_F(RorovuzIntegrationTests, TheShippedExampleSessionPlaysOnTheShippedFixture)
{
    seed(read(std::string(KQ_TEST_ROROVUZ_SESSIONS) + "/health.json").value_or(""));
    const std::string script = read(std::string(KQ_TEST_ROROVUZ_SESSIONS) + "/launch.json").value_or("");
    ASSERT_FALSE(script.empty());
    ASSERT_EQ(play(script), 0) << errors();
    EXPECT_NE(report().find("tab items=HISTORY,WORKOUTS*,AWARDS,SHARING"), std::string::npos) << report();
    EXPECT_NE(report().find("tab items=HISTORY*,WORKOUTS,AWARDS,SHARING"), std::string::npos) << report();
}

TEST_F(RorovuzIntegrationTests, TheShippedHistorySessionSwipesFromTodayToTheDayBefore)
{
    seed(read(std::string(KQ_TEST_ROROVUZ_SESSIONS) + "/health.json").value_or(""));
    const std::string script = read(std::string(KQ_TEST_ROROVUZ_SESSIONS) + "/history.json").value_or("");
    ASSERT_FALSE(script.empty());
    ASSERT_EQ(play(script), 0) << errors();
    const std::string text = report();
    const size_t first = text.find("# report 1"), second = text.find("# report 2"), third = text.find("# report 3");
    ASSERT_NE(third, std::string::npos) << text;
    const std::string today = text.substr(first, second - first), swiped = text.substr(second, third - second);
    EXPECT_NE(today.find("text=\"Tuesday, Jan 2\""), std::string::npos) << today;
    EXPECT_NE(today.find("PaletteWeekdayHeaderView frame=(0, 0, 375, 70)"), std::string::npos) << "the palette, expanded, over the page";
    EXPECT_NE(swiped.find("text=\"Monday, Jan 1\""), std::string::npos) << swiped;
    EXPECT_NE(errors().find("[PaletteScrollView] Reloading data from cache"), std::string::npos) << errors();
    EXPECT_NE(errors().find("Opening Today view"), std::string::npos) << errors();
}

}  // namespace
