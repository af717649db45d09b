// The Weather program run headless as a real process on a root seeded with
// saved cities and canned weather.

#include <filesystem>
#include <regex>

#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQPictureCheck.h"
#include "platform/testing/KQSessionProcessTest.h"

// Each test plays a script of steps in the program, then judges the run from what it leaves under
// root(): the report of the view tree, the log, the preferences and, in the last test, a picture.
// Offsets found in the report stand in for structure, since a view's line comes before those of
// its children.
class WeatherIntegrationTests : public KQSessionProcessTest {
protected:
    // The base set-up comes first, and the preferences and canned weather are written before any
    // play, so the program finds them at launch.
    void SetUp() override
    {
        KQSessionProcessTest::SetUp();
        auto city = [](const char* name, double latitude, double longitude, const char* identifier) {
            return KQValue(KQDictionary{{KQValue("name"), KQValue(name)},
                                        {KQValue("latitude"), KQValue(latitude)},
                                        {KQValue("longitude"), KQValue(longitude)},
                                        {KQValue("locationID"), KQValue(identifier)}});
        };
        KQArray cities;
        cities.add(city("Harbourtown", 51.5, -0.12, "100"));
        cities.add(city("Ridgeford", 48.85, 2.35, "200"));
        // The malformed entry stands before Lakemoor, so loading has to skip it and carry on. Four
        // entries are saved and three cities remain.
        cities.add(KQValue("not a city"));
        cities.add(city("Lakemoor", 40.7, -74, "300"));
        auto prefs = KQPreferences::init();
        ASSERT_TRUE(prefs->setValueForKey("com.orvane.weather", "Cities", cities));
        // The index counts from 0, so 1 is Ridgeford. The dropped entry comes later in the array
        // and does not shift it.
        ASSERT_TRUE(prefs->setValueForKey("com.orvane.weather", "ActiveCity", KQValue(int64_t{1})));
        std::filesystem::create_directories(root() + "/var/owner/Library/Weather");
        write(root() + "/var/owner/Library/Weather/CannedWeather.json",
              R"({"cities": {"100": {"temperature": 11}, "200": {"temperature": 14, "conditionCode": 32}}})");
    }

    // This method hides the base class's play, so the call inside must name the base explicitly.
    int play(const std::string& script) { return KQSessionProcessTest::play(KQ_TEST_WEATHER_PATH, script); }
};

TEST_F(WeatherIntegrationTests, LaunchLoadsTheSavedCitiesAndTheHourlyTimerUpdatesThemAgain)
{
    // The report is taken before the clock advances, so it shows the state after the launch
    // request; the 3600 seconds then let the hourly timer fire before the program goes to the
    // background.
    ASSERT_EQ(play(R"([{"step": "authorization", "status": 2}, {"step": "report"},
        {"step": "advance", "seconds": 3600}, {"step": "background"}])"),
              0)
        << errors();
    std::string report = read(reportPath()).value_or("");
    size_t first = report.find("text=\"Harbourtown\""), second = report.find("text=\"Ridgeford\""),
           third = report.find("text=\"Lakemoor\"");
    ASSERT_NE(first, std::string::npos) << report;
    ASSERT_NE(second, std::string::npos) << report;
    ASSERT_NE(third, std::string::npos) << report;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    // The active city's page sits at the window's origin, with its temperature (14 °C in °F).
    size_t cell = report.rfind("YBWeatherCollectionViewCell frame=", second);
    ASSERT_NE(cell, std::string::npos) << report;
    // The 46 characters end after the width, so the cell's position and width are checked and its
    // height is left open.
    EXPECT_EQ(report.compare(cell, 46, "YBWeatherCollectionViewCell frame=(0, 0, 375, "), 0) << report;
    // 14 × 9 / 5 + 32 = 57.2, shown as 57. The search starts at Ridgeford's name, so Harbourtown's
    // earlier page cannot satisfy it.
    EXPECT_NE(report.find("text=\"57\u00B0\"", second), std::string::npos) << report;

    std::string log = errors();
    EXPECT_NE(log.find("Dropped 1 saved cities that were malformed or beyond the maximum"), std::string::npos) << log;
    EXPECT_NE(log.find("COUPRA Debug: Finished Launching"), std::string::npos) << log;
    // Asked at launch (the first activation) and by the timer an hour after the last success.
    EXPECT_NE(log.find("00:00:00.000+0000 Weather"), std::string::npos) << log;
    EXPECT_NE(log.find("Provider asked for 3 cities"), std::string::npos) << log;
    EXPECT_NE(log.find("01:00:00.000+0000 Weather[") , std::string::npos) << log;

    auto prefs = KQPreferences::init();
    KQValue saved = prefs->valueForKey("com.orvane.weather", "Cities");
    ASSERT_TRUE(saved.isArray());
    // Four entries were seeded, so a count of 3 shows that the program wrote its list back without
    // the malformed one.
    EXPECT_EQ(saved.arrayValue().size(), 3u);
    EXPECT_EQ(prefs->integerForKey("com.orvane.weather", "ActiveCity"), 1);
}

TEST_F(WeatherIntegrationTests, ASwipeMovesToTheNextPageAndTheResignSavesIt)
{
    // The finger travels 320 points to the right on a page 375 wide. The one-second advance gives
    // the scroll time to settle before the report, and the background step comes last so that the
    // new page is saved.
    ASSERT_EQ(play(R"([{"step": "authorization", "status": 2},
        {"step": "touchDown", "x": 40, "y": 300}, {"step": "touchMove", "x": 200, "y": 300},
        {"step": "touchMove", "x": 360, "y": 300}, {"step": "touchUp", "x": 360, "y": 300},
        {"step": "advance", "seconds": 1}, {"step": "report"}, {"step": "background"}])"),
              0)
        << errors();
    // Saved active index 1 (Ridgeford); a swipe to the right shows the page before it.
    std::string report = read(reportPath()).value_or("");
    size_t indicator = report.find("TabScrollIndicatorView");
    ASSERT_NE(indicator, std::string::npos) << report;
    // The indicator counts pages from 1 while ActiveCity counts from 0, so page 1/3 matches the
    // saved 0 below.
    EXPECT_NE(report.find("page=1/3", indicator), std::string::npos) << report;
    size_t first = report.find("text=\"Harbourtown\"");
    ASSERT_NE(first, std::string::npos) << report;
    size_t cell = report.rfind("YBWeatherCollectionViewCell frame=", first);
    ASSERT_NE(cell, std::string::npos) << report;
    EXPECT_EQ(report.compare(cell, 46, "YBWeatherCollectionViewCell frame=(0, 0, 375, "), 0) << report;
    // Both runs share one root, so this saved 0 is also where the second run starts.
    EXPECT_EQ(KQPreferences::init()->integerForKey("com.orvane.weather", "ActiveCity"), 0);

    // The next run starts on the first page and swipes to the second.
    ASSERT_EQ(play(R"([{"step": "authorization", "status": 2},
        {"step": "touchDown", "x": 300, "y": 300}, {"step": "touchMove", "x": 200, "y": 300},
        {"step": "touchMove", "x": 100, "y": 300}, {"step": "touchUp", "x": 100, "y": 300},
        {"step": "advance", "seconds": 1}, {"step": "report"}, {"step": "background"}])"),
              0)
        << errors();
    report = read(reportPath()).value_or("");
    // The report was replaced by the second run's, so the offset must be found again.
    indicator = report.find("TabScrollIndicatorView");
    ASSERT_NE(indicator, std::string::npos) << report;
    EXPECT_NE(report.find("page=2/3", indicator), std::string::npos) << report;
    EXPECT_EQ(KQPreferences::init()->integerForKey("com.orvane.weather", "ActiveCity"), 1);
}

TEST_F(WeatherIntegrationTests, TheLaunchSessionsPictureShowsTheActiveCitysPageWithItsForecastsOnItsSky)
{
    // The session's own canned weather, forecasts and all.
    write(root() + "/var/owner/Library/Weather/CannedWeather.json", read(KQ_TEST_WEATHER_CANNED_FIXTURE).value_or(""));
    // The rewritten script also reports before each picture, so the labels and frames in the tree
    // describe the same moment as the pixels checked against them.
    const auto played = KQReportBeforeEachPicture(read(KQ_TEST_WEATHER_LAUNCH_SESSION).value_or(""));
    ASSERT_EQ(play(played.script), 0) << errors();
    const std::string report = read(reportPath()).value_or("");
    const std::string page = KQReportTree(report, played.pictures.at(0).second);
    // Ridgeford's page: the hourly belt from now (13:00) and the daily rows after today (a Tuesday).
    const size_t city = page.find("text=\"Ridgeford\"");
    ASSERT_NE(city, std::string::npos) << page;
    // Each search restarts at the city's name, so the labels must follow it but their order among
    // themselves is not checked.
    for (const char* shown : {"text=\"Now\"", "text=\"2 PM\"", "text=\"5:13 PM\"", "text=\"Wednesday\"", "text=\"Thursday\""})
        EXPECT_NE(page.find(shown, city), std::string::npos) << shown << '\n' << page;
    KQExpectSessionPicturesShowTheirLabels(played, report, root());
    // The city's clear sky behind its page: blue at the window's top.
    auto picture = KQReadPicture(root() + "/weather.png");
    ASSERT_TRUE(picture && picture->bitmap());
    // Row 30, column 10, at four bytes per pixel: in a picture 375 wide that is byte (30 × 375 +
    // 10) × 4 = 45040. Byte 0 of a pixel is blue and byte 2 is red.
    const uint8_t* top = picture->bitmap()->pixels.data() + (size_t(30) * picture->bitmap()->width + 10) * 4;
    EXPECT_GT(int(top[0]), int(top[2]) + 60) << "blue over red";
    // Each hour's and each day's condition glyph between its texts: the sun of "Now", Wednesday's.
    auto glyphAt = [&](const char* text, double dx, double dy) {
        static const std::regex frame(R"re(frame=\(([-\d.e]+), ([-\d.e]+), ([-\d.e]+), ([-\d.e]+)\))re");
        const size_t at = page.find(std::string("text=\"") + text + '"', city);
        // If no newline precedes the label, line is npos and line + 1 wraps to 0, so the row
        // starts at the beginning of the page.
        const size_t line = page.rfind('\n', at);
        std::smatch m;
        const std::string row = page.substr(line + 1, at - line);
        if (at == std::string::npos || !std::regex_search(row, m, frame)) return -1;
        return KQInkPixels(*picture->bitmap(), {std::stod(m[1]) + dx, std::stod(m[2]) + dy, 30, 30});
    };
    EXPECT_GT(glyphAt("Now", 0, 30), 100) << "the hour's glyph under its time";
    EXPECT_GT(glyphAt("Wednesday", 150, -3), 100) << "the day's glyph beside its name";
}
