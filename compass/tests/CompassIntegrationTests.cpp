// The Compass program run headless as a real process on a fresh root.

#include <cstdio>
#include <filesystem>

#include "platform/graphics/GRGeometry.h"
#include "platform/testing/KQPictureCheck.h"
#include "platform/testing/KQSessionProcessTest.h"

// Plays JSON session scripts through the program and judges it by exit code, error text and the
// written report, not by live objects. State passes from one play to the next only through the
// root on disk.
class CompassIntegrationTests : public KQSessionProcessTest {
protected:
    void SetUp() override
    {
        KQSessionProcessTest::SetUp();
        // A phone that shows its elevation; without the orientation-tracking library the level page is offered.
        std::filesystem::create_directories(root() + "/etc");
        // The program finds its device answers under the root, so this must be on disk before the
        // first play.
        write(root() + "/etc/device.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>DeviceSupportsElevation</key><true/></dict></plist>
)");
    }

    int play(const std::string& script) { return KQSessionProcessTest::play(KQ_TEST_COMPASS_PATH, script); }
    // A missing report reads as empty text. A check that something is absent would pass on that,
    // so pair it with a check for a text that must be there.
    std::string report() { return read(reportPath()).value_or(""); }
    // The quotes on both sides make this match a whole label: "0°" is not found in "120°".
    bool shows(const std::string& text) { return report().find("text=\"" + text + "\"") != std::string::npos; }
};

TEST_F(CompassIntegrationTests, AFreshRunShowsHeadingPlaceAndPositionThenTheLevel)
{
    // The 120 frames let the dial settle before the first report. The drag from x 300 to 100 then
    // swipes to the next page, which gets 30 frames before the second report.
    ASSERT_EQ(play(R"([{"step": "locale", "identifier": "en_GB"},
        {"step": "placemark", "locality": "London", "administrativeArea": "England", "country": "United Kingdom"},
        {"step": "motion", "pitch": 90, "yaw": 123},
        {"step": "location", "latitude": 51.5, "longitude": -0.1275, "altitude": 123},
        {"step": "heading", "magnetic": 123.4},
        {"step": "frames", "count": 120}, {"step": "report"},
        {"step": "touchDown", "x": 300, "y": 300}, {"step": "touchMove", "x": 200, "y": 300},
        {"step": "touchUp", "x": 100, "y": 300},
        {"step": "motion", "pitch": 90}, {"step": "frames", "count": 30}, {"step": "report"}])"),
              0)
        << errors();
    std::string both = report();
    size_t second = both.find("# report 2");
    ASSERT_NE(second, std::string::npos) << both;
    // Split so that a label on one page can't satisfy a check meant for the other.
    std::string first = both.substr(0, second), level = both.substr(second);
    for (const char* text : {"123", "°", "SE", "London, England", "51°30′0″ N  0°7′39″ W", "120 m Elevation"})
        EXPECT_NE(first.find("text=\"" + std::string(text) + "\""), std::string::npos) << text << "\n" << first;
    // The centre of the first view in the report whose line holds `mark`.
    auto centreOf = [&first](const std::string& mark) {
        // Stays at -1, -1 when the mark or a readable frame is not found; the exact check on
        // dial.x then fails for a missing dial.
        GRPoint centre{-1, -1};
        const size_t at = first.find(mark);
        // Goes back to the start of the line, because the frame may stand before the mark.
        const size_t line = at == std::string::npos ? std::string::npos : first.rfind('\n', at);
        double x, y, w, h;
        if (line != std::string::npos &&
            std::sscanf(first.c_str() + first.find("frame=(", line), "frame=(%lf, %lf, %lf, %lf)", &x, &y, &w, &h) == 4)
            centre = {x + w / 2, y + h / 2};
        return centre;
    };
    // The dial under its top mark reads the readout's direction: E up on the mark's left, S up on its right.
    auto letterCentre = [&centreOf](const char* letter) { return centreOf(std::string("text=\"") + letter + "\""); };
    // The dial lies below the status bar, wherever the layout spaces it.
    const GRPoint e = letterCentre("E"), s = letterCentre("S"), dial = centreOf("CompassView frame=");
    EXPECT_EQ(dial.x, 187.5) << first;
    // 20 is the status bar's height and 187.5 half the dial's, so the whole dial has to lie below
    // the bar.
    EXPECT_GT(dial.y, 20 + 187.5) << first;
    // At 123.4° E lies 33.4° to the left of the top and S 56.6° to the right. Both are less than a
    // quarter turn away, so both letters are in the upper half.
    EXPECT_LT(e.x, dial.x) << first;
    EXPECT_GT(s.x, dial.x) << first;
    EXPECT_LT(e.y, dial.y) << first;
    EXPECT_LT(s.y, dial.y) << first;
    EXPECT_NE(level.find("text=\"0°\""), std::string::npos) << level;
    EXPECT_EQ(level.find("CompassView"), std::string::npos) << level;

    // No swipe this time: the level page chosen in the first run must outlast the process and come
    // up again on the same root.
    ASSERT_EQ(play(R"([{"step": "motion", "pitch": 90, "roll": 0}, {"step": "frames", "count": 2}])"), 0) << errors();
    EXPECT_TRUE(shows("0°")) << report();
    EXPECT_EQ(report().find("CompassView"), std::string::npos) << report();
}

TEST_F(CompassIntegrationTests, ABadStepStopsTheSession)
{
    EXPECT_EQ(play(R"([{"step": "authorization", "status": 9}])"), 2);
    EXPECT_NE(errors().find("step 1 (authorization): \"status\" must be a whole number from 0 to 4"), std::string::npos)
        << errors();
    // A count of 0 is refused as well, not taken as a step that does nothing.
    EXPECT_EQ(play(R"([{"step": "frames", "count": 0}])"), 2);
}

TEST_F(CompassIntegrationTests, TheLaunchSessionsPictureShowsTheHeadingAndThePlace)
{
    // `played` holds the script to run and is also what the picture check at the end works from,
    // so both must come from the same call.
    const auto played = KQReportBeforeEachPicture(read(KQ_TEST_COMPASS_LAUNCH_SESSION).value_or(""));
    ASSERT_EQ(play(played.script), 0) << errors();
    EXPECT_TRUE(shows("London, England")) << report();
    KQExpectSessionPicturesShowTheirLabels(played, report(), root());
}
