// The built widget loaded by widget-host, the today-widget host, as a real
// process on a fresh root with a seeded health fixture.

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/testing/KQPictureCheck.h"
#include "platform/fs/KQRoot.h"
#include "platform/testing/KQIntegrationTest.h"
#include "platform/testing/KQHostReport.h"

namespace {

// Each test runs the host in a process of its own and judges it by the files it leaves under
// root(): the JSON report, the picture and the two output streams.
class RingWidgetIntegrationTest : public KQIntegrationTest {
protected:
    // Runs one session to its end and returns the host's report. The report is read whatever the
    // exit status was, so a failing session can be examined too.
    KQDictionary play(const std::string& session, int expectedStatus = 0) {
        const std::string reportPath = root() + "/report.json";
        const pid_t pid = kqSpawnTool({KQ_WIDGET_HOST_PATH, KQ_RINGWIDGET_BUNDLE, "--width", "320", "--session", session,
                                       "--report", reportPath, "--png", root() + "/widget.png"},
                                      root() + "/stdout.txt", root() + "/stderr.txt");
        // A failed spawn becomes -2, which matches neither of the statuses 0 and 1 that the tests
        // expect. The check is non-fatal because a gtest ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_EQ(pid > 0 ? kqFinishTool(pid) : -2, expectedStatus) << kqReadTextFile(root() + "/stderr.txt");
        return kqReadJSONReport(reportPath);
    }
};

TEST_F(RingWidgetIntegrationTest, TheHostShowsTodaysRingsFromTheHealthFixtureAndATapOpensTheTodayPage) {
    // The directory has to exist first, as copy_file does not create it. The fixture is taken from
    // the folder that holds the session file.
    std::filesystem::create_directories(KQRoot::resolve("/fixtures"));
    std::filesystem::copy_file(std::filesystem::path(KQ_RINGWIDGET_SESSION).parent_path() / "health.json",
                               KQRoot::resolve("/fixtures/health.json"));
    // The fixture's summary is the day the host starts on, and the widget shows
    // the day it updates on: both the same day.
    ASSERT_TRUE(kqWaitUntilTodayLasts(std::chrono::seconds(120)));
    const auto report = play(KQ_RINGWIDGET_SESSION);
    EXPECT_TRUE(report.get("completed").boolValue());
    // One update was answered, with 0; the run without a summary below gets 2 instead.
    EXPECT_EQ(report.get("results").arrayValue(), KQArray{0});
    EXPECT_EQ(report.get("openedURLs").arrayValue(), KQArray{"activitytoday://home"});
    EXPECT_EQ(report.get("height").doubleValue(), 98);
    // The labels are searched one by one, so their order and further labels do not matter.
    const auto texts = kqShownLabelTexts(report);
    for (const char* expected : {"Move", "Exercise", "Stand", "22/30 MIN", "7/12 HRS"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    KQExpectHostPictureShowsItsLabels(root() + "/widget.png", report);
}

TEST_F(RingWidgetIntegrationTest, WithoutASummaryTheUpdateFailsAndAnUnknownStepEndsTheSession) {
    const std::string session = root() + "/session.json";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the host opens the file. No health fixture is copied in this test, which is why the update
    // finds no summary.
    std::ofstream(session) << R"({"steps": [{"step": "update"}, {"step": "fly"}]})";
    // The unknown step has to show in the exit status as well, hence the 1.
    const auto report = play(session, 1);
    EXPECT_FALSE(report.get("completed").boolValue());
    // The result of the first step is kept although the second one ends the session.
    EXPECT_EQ(report.get("results").arrayValue(), KQArray{2});
    // Steps are counted from one: "update" is step 1 and "fly" is step 2.
    EXPECT_EQ(report.get("failure").stringValue(), "step 2: unknown step \"fly\"");
    const auto texts = kqShownLabelTexts(report);
    // Without data the numbers turn into dashes while the unit stays.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "--/-- MIN"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Stand"), texts.end()) << "no wheelchair use is stored";
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Roll"), texts.end());
}

TEST_F(RingWidgetIntegrationTest, TheBundleExportsTheSharedConstantNamesWithTheirValues) {
    // RTLD_LOCAL keeps the bundle's symbols out of the global scope, so the lookups below go
    // through this handle.
    void* bundle = dlopen(KQ_RINGWIDGET_BUNDLE "/libringwidget.so", RTLD_LAZY | RTLD_LOCAL);
    ASSERT_TRUE(bundle) << dlerror();
    // These names are looked up unmangled and read as doubles. The comparison is exact, so a
    // constant such as 0.91 has to be stored as a double with the same literal; a float would not
    // match.
    const std::vector<std::pair<const char*, double>> numbers{
        {"kCellWidthLarge", 56}, {"kCellWidthSmall", 45.5}, {"kLargeRingsDiameter", 40}, {"kSmallRingsDiameter", 30},
        {"kSmallRingInterspacing", 1.5}, {"kDayLabelDiameter", 25}, {"kMonthDayNavigationAnimationDuration", 0.91},
        {"kDelayBeforeRingAnimation", 0.25}, {"kSnapBackAnimationTime", 0.4}, {"kTransitionLoadingScreenTime", 0.5},
        {"kFitWeekLeftMarginSmall", 3.5}, {"kFitWeekLeftMarginLarge", 19}, {"kFitWeekMinimizedLeftMarginSmall", 78},
        {"kFitWeekMinimizedLeftMarginLarge", 88}, {"kLeftMinimizedMonthViewOffset", 10}, {"kLeftMonthViewMargin", 5},
        {"kMonthDateTopMargin", 3}, {"kMarginInDayViewPlatter", 16}, {"kTopMarginPlatter", 5},
        {"kRingSpacingFromPaletteTop", 1}, {"kSpacingForDateTitle", 50}, {"kWeekDefaultHeight", 65},
        {"kWorkoutPlatterDefaultHeight", 65}, {"kWorkoutPaceRowDefaultHeight", 41}, {"kWorkoutLeftMarginSmall", 16},
        {"kWorkoutLeftMarginLarge", 24}, {"kWorkoutCellLargePhoneTitleTabStopWidth", 112},
        {"kWorkoutCellSmallPhoneTitleTabStopWidth", 90}, {"kWorkoutCellLargePhoneTabStopWidth", 108},
        {"kWorkoutCellSmallPhoneTabStopWidth", 88}};
    for (const auto& [name, value] : numbers) {
        // dlsym gives the address of the variable, not its value, hence the pointer cast and the
        // dereference below.
        auto* symbol = static_cast<const double*>(dlsym(bundle, name));
        ASSERT_TRUE(symbol) << name;
        EXPECT_EQ(*symbol, value) << name;
    }
    // Kept out of the table because it is a 64-bit integer, and reading it as a double would give
    // a meaningless number.
    auto* rings = static_cast<const int64_t*>(dlsym(bundle, "kRingsPerGroup"));
    ASSERT_TRUE(rings);
    EXPECT_EQ(*rings, 3);
    for (const auto& [name, text] : std::vector<std::pair<const char*, const char*>>{
             {"kUpdatedDateFromPagingScrollViewNotification", "UpdatedDateFromScrollView"},
             {"kNotificationKeyActivitySummaryRange", "range"}}) {
        // The exported variable is itself a pointer to the text, so its address has one more level
        // of indirection.
        auto* symbol = static_cast<const char* const*>(dlsym(bundle, name));
        ASSERT_TRUE(symbol) << name;
        EXPECT_STREQ(*symbol, text) << name;
    }
    // The widget's own code stays hidden.
    EXPECT_FALSE(dlsym(bundle, "_ZN35QYActivityTodayWidgetViewController4initEv"));
}

}  // namespace
