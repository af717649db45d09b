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

// Each test seeds the store, runs the host tool once with a session script, and then judges the
// JSON report and the picture that the tool leaves under root().
class StarredWidgetIntegrationTest : public KQIntegrationTest {
protected:
    KQDictionary play(const std::string& session) {
        const std::string reportPath = root() + "/report.json";
        const pid_t pid = kqSpawnTool({KQ_WIDGET_HOST_PATH, KQ_STARRED_WIDGET_BUNDLE, "--width", "320", "--session",
                                       session, "--report", reportPath, "--png", root() + "/widget.png"},
                                      root() + "/stdout.txt", root() + "/stderr.txt");
        // A spawn that failed yields -2 without waiting for a process, which can't equal the
        // expected exit status 0. The check doesn't stop the test, and the tool's error text is
        // printed with the failure.
        EXPECT_EQ(pid > 0 ? kqFinishTool(pid) : -2, 0) << kqReadTextFile(root() + "/stderr.txt");
        return kqReadJSONReport(reportPath);
    }
    // Must run before play(), because the tool is a separate process that reads the favourites for
    // itself. It returns void so that ASSERT_TRUE may be used in it.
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
    // Five rows of 55 points make 275, the same row height that the picture check below steps by.
    EXPECT_EQ(report.get("height").doubleValue(), 275) << "five rows, within the expanded room";
    EXPECT_EQ(report.get("width").doubleValue(), 320);
    const auto texts = kqShownLabelTexts(report);
    for (const char* name : {"Friend 0", "Friend 4"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), name), texts.end()) << name;
    KQExpectHostPictureShowsItsLabels(root() + "/widget.png", report);
    // Each row's avatar: a grey disc at its leading edge (40 points, 15 in) with the name's initials in white.
    auto picture = KQReadPicture(root() + "/widget.png");
    ASSERT_TRUE(picture && picture->bitmap());
    const KQBitmap& bitmap = *picture->bitmap();
    for (int row = 0; row < 5; ++row) {
        const double top = row * 55 + 7.5;
        int grey = 0;
        for (int y = int(top); y < int(top + 40); ++y)
            for (int x = 15; x < 55; ++x) {
                // Four bytes to a pixel and no padding between lines. Points are used directly as
                // pixel positions, so the check relies on a picture drawn at one pixel to the
                // point.
                const uint8_t* p = bitmap.pixels.data() + (size_t(y) * bitmap.width + size_t(x)) * 4;
                // The tolerance takes in 142 to 164 on each of the three channels compared; the
                // fourth byte is not looked at.
                if (std::abs(p[0] - 153) < 12 && std::abs(p[1] - 153) < 12 && std::abs(p[2] - 153) < 12) ++grey;
            }
        // The sampled square has 1600 pixels, and a disc 40 across covers about 1257 of them. The
        // limit of 800 leaves room for the white initials and the softened edge.
        EXPECT_GT(grey, 800) << "row " << row << ": the disc";
        // The square from 25 to 45 across and 10 to 30 below the disc's top is the middle of the
        // disc, so its rim can't be taken for ink.
        EXPECT_GT(KQInkPixels(bitmap, {25, top + 10, 20, 20}), 15) << "row " << row << ": the initials on it";
    }
}

TEST_F(StarredWidgetIntegrationTest, WithoutFavoritesTheEmptyTextShowsAndExpandingIsRefused) {
    const std::string session = root() + "/session.json";
    // The stream is a temporary, destroyed at the end of this statement, so the script is flushed
    // and closed before the tool opens it. Of its two mode steps only the expanded one is to be
    // refused, hence the count of 1 below.
    std::ofstream(session) << R"({"steps": [{"step": "appear"}, {"step": "update"},
        {"step": "mode", "mode": "expanded"}, {"step": "mode", "mode": "compact", "maxHeight": 110}]})";
    const auto report = play(session);
    EXPECT_EQ(report.get("results").arrayValue(), KQArray{1});
    EXPECT_EQ(report.get("largestDisplayMode").intValue(), 0);
    EXPECT_EQ(report.get("refusedModes").intValue(), 1);
    // Compares the whole list, so a leftover favourite or any second visible label fails the test
    // too.
    EXPECT_EQ(kqShownLabelTexts(report), std::vector<std::string>{"No Favorites"});
}

}  // namespace
