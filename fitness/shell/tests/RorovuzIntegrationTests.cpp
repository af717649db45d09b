// The fitness app run headless as a real process on a root seeded from the
// health store's fixture file.

#include <filesystem>
#include <string>
#include <vector>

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

TEST_F(RorovuzIntegrationTests, TheShippedHistorySessionWalksTheCalendarThePagesAndThePalette)
{
    seed(read(std::string(KQ_TEST_ROROVUZ_SESSIONS) + "/health.json").value_or(""));
    const std::string script = read(std::string(KQ_TEST_ROROVUZ_SESSIONS) + "/history.json").value_or("");
    ASSERT_FALSE(script.empty());
    ASSERT_EQ(play(script), 0) << errors();
    const std::string text = report();
    std::vector<std::string> reports;
    for (size_t at = text.find("# report "); at != std::string::npos;) {
        const size_t next = text.find("# report ", at + 1);
        reports.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    ASSERT_EQ(reports.size(), 7u) << text;
    const std::string expanded = "UXNavigationBarPalette frame=(0, 0, 375, 70)", collapsed = "UXNavigationBarPalette frame=(0, 0, 375, 20)";
    struct Shown {
        const char* what;
        const char* day;  // the page's title; none on the calendar
        bool paletteExpanded;
    };
    const Shown shown[] = {
        {"today's page", "Tuesday, Jan 2", true},
        {"a page swipe to the day before", "Monday, Jan 1", true},
        {"back to the calendar", nullptr, false},
        {"a day tapped on the calendar", "Sunday, Dec 31", true},
        {"a day tapped on the palette", "Monday, Jan 1", true},
        {"back again", nullptr, false},
        {"the today URL", "Monday, Jan 1", true},
    };
    for (size_t i = 0; i < reports.size(); ++i) {
        SCOPED_TRACE(shown[i].what);
        const std::string& r = reports[i];
        EXPECT_NE(r.find(shown[i].paletteExpanded ? expanded : collapsed), std::string::npos) << r;
        if (shown[i].day) {
            EXPECT_NE(r.find("text=\"" + std::string(shown[i].day) + "\""), std::string::npos) << r;
        } else {
            EXPECT_NE(r.find("_FitnessMonthTitleLabel"), std::string::npos) << "the month calendar" << r;
            EXPECT_NE(r.find("XJRingsView frame=(0, 0, 375, 667)"), std::string::npos) << "its rings" << r;
            EXPECT_NE(r.find("text=\"January\""), std::string::npos) << r;
            EXPECT_EQ(r.find("ActivityThreeRingCell"), std::string::npos) << "no day page left" << r;
        }
    }
    EXPECT_NE(errors().find("[PaletteScrollView] Reloading data from cache"), std::string::npos) << errors();
    EXPECT_NE(errors().find("Opening Today view"), std::string::npos) << errors();
}

}  // namespace
