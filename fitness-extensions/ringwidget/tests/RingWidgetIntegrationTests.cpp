// The built widget loaded by widget-host, the today-widget host, as a real
// process on a fresh root with a seeded health fixture.

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/fs/KQRoot.h"
#include "platform/plist/KQJSON.h"
#include "platform/testing/KQIntegrationTest.h"
#include "platform/testing/KQToolProcess.h"

namespace {

class RingWidgetIntegrationTest : public KQIntegrationTest {
protected:
    KQDictionary play(const std::string& session, int expectedStatus = 0) {
        const std::string reportPath = root() + "/report.json";
        const pid_t pid = kqSpawnTool({KQ_WIDGET_HOST_PATH, KQ_RINGWIDGET_BUNDLE, "--width", "320", "--session", session,
                                       "--report", reportPath},
                                      root() + "/stdout.txt", root() + "/stderr.txt");
        EXPECT_EQ(pid > 0 ? kqFinishTool(pid) : -2, expectedStatus) << kqReadTextFile(root() + "/stderr.txt");
        const std::string text = kqReadTextFile(reportPath);
        return KQJSON::valueWithData(KQData(text.begin(), text.end())).dictionaryValue();
    }
    static std::vector<std::string> shownTexts(const KQDictionary& report) {
        std::vector<std::string> texts;
        for (const auto& label : report.get("labels").arrayValue())
            if (label.dictionaryValue().get("shown").boolValue()) texts.push_back(label.dictionaryValue().get("text").stringValue());
        return texts;
    }
};

TEST_F(RingWidgetIntegrationTest, TheHostShowsTodaysRingsFromTheHealthFixtureAndATapOpensTheTodayPage) {
    std::filesystem::create_directories(KQRoot::resolve("/fixtures"));
    std::filesystem::copy_file(std::filesystem::path(KQ_RINGWIDGET_SESSION).parent_path() / "health.json",
                               KQRoot::resolve("/fixtures/health.json"));
    const auto report = play(KQ_RINGWIDGET_SESSION);
    EXPECT_TRUE(report.get("completed").boolValue());
    EXPECT_EQ(report.get("results").arrayValue(), KQArray{0});
    EXPECT_EQ(report.get("openedURLs").arrayValue(), KQArray{"activitytoday://home"});
    EXPECT_EQ(report.get("height").doubleValue(), 98);
    const auto texts = shownTexts(report);
    for (const char* expected : {"Move", "Exercise", "Stand", "22/30 MIN", "7/12 HRS"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
}

TEST_F(RingWidgetIntegrationTest, WithoutASummaryTheUpdateFailsAndAnUnknownStepEndsTheSession) {
    const std::string session = root() + "/session.json";
    std::ofstream(session) << R"({"steps": [{"step": "update"}, {"step": "fly"}]})";
    const auto report = play(session, 1);
    EXPECT_FALSE(report.get("completed").boolValue());
    EXPECT_EQ(report.get("results").arrayValue(), KQArray{2});
    EXPECT_EQ(report.get("failure").stringValue(), "step 2: unknown step \"fly\"");
    const auto texts = shownTexts(report);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "--/-- MIN"), texts.end());
}

}  // namespace
