// The Calculator program run headless as a real process on a fresh root.

#include <filesystem>

#include "platform/testing/KQPictureCheck.h"
#include "platform/testing/KQSessionProcessTest.h"

// Each test plays a JSON script of steps in the program and then reads the report it leaves under
// the state root.
class CalculatorIntegrationTests : public KQSessionProcessTest {
protected:
    // The base class goes first because root() is needed for the link's path.
    void SetUp() override
    {
        KQSessionProcessTest::SetUp();
        // The expression library is opened from the state root.
        std::filesystem::path target = root() + KQ_TEST_SUMBRIX_SYSTEM_PATH;
        // The link can only be created in an existing directory. Both calls throw on failure,
        // which fails the test before the program starts.
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::create_symlink(KQ_TEST_SUMBRIX_LIBRARY, target);
    }

    int play(const std::string& script, std::vector<std::string> extra = {})
    {
        // The base class has to be named here, since this method hides its namesake. The result is
        // the exit code, 0 for success.
        return KQSessionProcessTest::play(KQ_TEST_CALCULATOR_PATH, script, std::move(extra));
    }

    // The text of the display's value label in the report's last tree.
    std::string shownValue()
    {
        std::string report = read(reportPath()).value_or("");
        std::string marker = "    DisplayView ";
        // A report may hold several trees, and searching from the end finds the display of the
        // last one. The markers in brackets tell a missing display from a display without text.
        size_t display = report.rfind(marker);
        if (display == std::string::npos) return "(no display)";
        size_t text = report.find("text=\"", display);
        if (text == std::string::npos) return "(no text)";
        // Skips the six characters of the text=" marker, so the result runs from there to the next
        // quote.
        text += 6;
        return report.substr(text, report.find('"', text) - text);
    }
};

// Key centres on the basic keypad of the default 375 x 667 screen.
#define KEY(x, y) "{\"step\": \"tap\", \"x\": " #x ", \"y\": " #y "}"

TEST_F(CalculatorIntegrationTests, TypedSumIsShownSavedInTheBackgroundAndRestored)
{
    // The taps are 2 + 3 × 4 =, so the expected 14 also shows that multiplication binds first;
    // working from left to right would give 20. The background step at the end makes the program
    // save its state.
    const std::string sum = "[" KEY(142.5, 524.5) "," KEY(320.5, 524.5) "," KEY(231.5, 524.5) "," KEY(320.5, 346.5)
                            "," KEY(53.5, 435.5) "," KEY(320.5, 613.5) ", {\"step\": \"background\"}]";
    ASSERT_EQ(play(sum, {"--png", root() + "/window.png"}), 0) << errors();
    EXPECT_EQ(shownValue(), "14");
    auto png = read(root() + "/window.png");
    ASSERT_TRUE(png);
    // These eight bytes are the signature every PNG file starts with.
    EXPECT_EQ(png->substr(0, 8), "\x89PNG\r\n\x1a\n");

    // A second process on the same root types nothing, so the 14 can only come from the state
    // saved by the first.
    ASSERT_EQ(play(R"([{"step": "report"}])"), 0) << errors();
    EXPECT_EQ(shownValue(), "14");
}

TEST_F(CalculatorIntegrationTests, OpenURLShowsItsNumberAndTheQuickActionCopiesIt)
{
    // The second URL decodes to "rm -rf", which is not a number, so the display and the pasteboard
    // must still hold 42 in the last report.
    ASSERT_EQ(play(R"([{"step": "openURL", "url": "calculator://42"},
        {"step": "quickAction", "type": "com.orvane.calculator.copy-result"}, {"step": "report"},
        {"step": "openURL", "url": "calculator://rm%20-rf"}, {"step": "report"}])"),
              0)
        << errors();
    std::string report = read(reportPath()).value_or("");
    EXPECT_EQ(shownValue(), "42") << report;
    EXPECT_NE(report.find("pasteboard text=\"42\""), std::string::npos) << report;
}

TEST_F(CalculatorIntegrationTests, ALongPressOpensTheMenuAndPastePutsTheNumberOnTheDisplay)
{
    // The finger rests for 0.3 seconds, enough for the menu to open. The pasted text has a
    // grouping comma, which must be understood and shown again.
    ASSERT_EQ(play(R"([{"step": "pasteboard", "text": "1,234.5"}, {"step": "touchDown", "x": 200, "y": 150},
        {"step": "advance", "seconds": 0.3}, {"step": "touchUp", "x": 200, "y": 150},
        {"step": "menu", "item": "paste:"}, {"step": "report"}])"),
              0)
        << errors();
    EXPECT_EQ(shownValue(), "1,234.5");
}

TEST_F(CalculatorIntegrationTests, TheLaunchSessionsPictureShowsTheDisplayAndEveryKey)
{
    const auto played = KQReportBeforeEachPicture(read(KQ_TEST_CALCULATOR_LAUNCH_SESSION).value_or(""));
    ASSERT_EQ(play(played.script), 0) << errors();
    const std::string report = read(reportPath()).value_or("");
    // Stops here if the session takes no picture, because the next check uses the first one.
    ASSERT_FALSE(played.pictures.empty());
    // Asking for more than ten labels keeps the picture comparison from passing on a nearly empty
    // tree.
    EXPECT_GT(KQShownLabelsOfReport(KQReportTree(report, played.pictures[0].second), {375, 667}).size(), 10u) << report;
    KQExpectSessionPicturesShowTheirLabels(played, report, root());
}
