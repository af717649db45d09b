// The built favourites widget loaded by widget-host, the today-widget host,
// as a real process on a fresh root with seeded favourites.

#include <algorithm>
#include <fstream>

#include "platform/testing/KQPictureCheck.h"
#include "platform/stores/contacts/PCContact.h"
#include "platform/stores/contacts/PCFavorites.h"
#include "platform/testing/KQIntegrationTest.h"
#include "platform/testing/KQHostReport.h"

namespace {

class StarredWidgetIntegrationTest : public KQIntegrationTest {
protected:
    KQDictionary play(const std::string& session) {
        const std::string reportPath = root() + "/report.json";
        const pid_t pid = kqSpawnTool({KQ_WIDGET_HOST_PATH, KQ_STARRED_WIDGET_BUNDLE, "--width", "320", "--session",
                                       session, "--report", reportPath, "--png", root() + "/widget.png"},
                                      root() + "/stdout.txt", root() + "/stderr.txt");
        EXPECT_EQ(pid > 0 ? kqFinishTool(pid) : -2, 0) << kqReadTextFile(root() + "/stderr.txt");
        return kqReadJSONReport(reportPath);
    }
    static void seed(size_t count) {
        std::vector<PCFavoritesEntryRef> entries;
        for (size_t i = 0; i < count; ++i) {
            const std::string name = "Friend " + std::to_string(i), number = "555010" + std::to_string(i);
            entries.push_back(PCFavoritesEntry::initWithNameProperty(
                name, {"c" + std::to_string(i), PCContactPhoneNumbersKey, "lv" + std::to_string(i), number, "mobile"},
                PCActionTypeAudioCall, "com.orvane.callwright"));
        }
        ASSERT_TRUE(PCFavoritesSaveEntries(entries));
    }
};

TEST_F(StarredWidgetIntegrationTest, FiveFavoritesOfferTheExpandedModeAndTheHeightFollowsTheCells) {
    seed(5);
    const auto report = play(KQ_STARRED_WIDGET_SESSION);
    EXPECT_TRUE(report.get("completed").boolValue());
    EXPECT_EQ(report.get("results").arrayValue(), KQArray{1}) << "the favourites shown at load did not change";
    EXPECT_EQ(report.get("largestDisplayMode").intValue(), 1);
    EXPECT_EQ(report.get("activeDisplayMode").intValue(), 1);
    EXPECT_EQ(report.get("refusedModes").intValue(), 0);
    EXPECT_EQ(report.get("height").doubleValue(), 275) << "five rows, within the expanded room";
    EXPECT_EQ(report.get("width").doubleValue(), 320);
    const auto texts = kqShownLabelTexts(report);
    for (const char* name : {"Friend 0", "Friend 4"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), name), texts.end()) << name;
    KQExpectHostPictureShowsItsLabels(root() + "/widget.png", report);
}

TEST_F(StarredWidgetIntegrationTest, WithoutFavoritesTheEmptyTextShowsAndExpandingIsRefused) {
    const std::string session = root() + "/session.json";
    std::ofstream(session) << R"({"steps": [{"step": "appear"}, {"step": "update"},
        {"step": "mode", "mode": "expanded"}, {"step": "mode", "mode": "compact", "maxHeight": 110}]})";
    const auto report = play(session);
    EXPECT_EQ(report.get("results").arrayValue(), KQArray{1});
    EXPECT_EQ(report.get("largestDisplayMode").intValue(), 0);
    EXPECT_EQ(report.get("refusedModes").intValue(), 1);
    EXPECT_EQ(kqShownLabelTexts(report), std::vector<std::string>{"No Favorites"});
}

}  // namespace
