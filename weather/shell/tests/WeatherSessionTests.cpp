// The Weather program end to end as a real process on a fresh root with
// canned weather and an offline city database: the first launch, adding
// through the picker, deleting, reordering, a relaunch, and weather URLs.

#include <filesystem>

#include "platform/location/KQMapSearchTesting.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQSessionProcessTest.h"

namespace {

// The identifier is "c-" plus the name, so offline("Bern", …) gives "c-Bern". The canned weather's
// keys, the URLs and the seeded records below use the same form, so a change here must be made
// there too.
KQOfflineCity offline(const char* name, float latitude, float longitude)
{
    KQOfflineCity city;
    city.name = name;
    city.displayName = std::string(name) + ", Land";
    city.displayNameWithoutCountry = name;
    city.countryName = "Land";
    city.localeCode = "LD";
    city.timeZoneName = "Europe/Oslo";
    city.classicIdentifier = std::string("c-") + name;
    city.latitude = latitude;
    city.longitude = longitude;
    return city;
}

// The lines of one report (1-based) of a report file.
std::string reportNumber(const std::string& all, int number)
{
    // The mark ends in a newline, so that "# report 1\n" does not match the heading of report 10.
    const std::string mark = "# report " + std::to_string(number) + "\n";
    size_t start = all.find(mark);
    // An absent report gives an empty text, in which a check that some text is present fails.
    if (start == std::string::npos) return {};
    // The search starts behind the mark, otherwise it would find this report's own heading. The
    // last report has no heading after it and runs to the end of the file.
    size_t end = all.find("# report ", start + mark.size());
    return all.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

class WeatherSessionTests : public KQSessionProcessTest {
protected:
    void SetUp() override
    {
        KQSessionProcessTest::SetUp();
        KQMapSearchTesting::writeOfflineCities({offline("Bergen", 60.39f, 5.32f), offline("Bern", 46.95f, 7.45f),
                                                offline("Oslo", 59.91f, 10.75f)});
        std::filesystem::create_directories(root() + "/var/owner/Library/Weather");
        // Keyed by the identifiers that offline() builds, with a different temperature for each of
        // the three cities.
        write(root() + "/var/owner/Library/Weather/CannedWeather.json",
              R"({"cities": {"c-Bergen": {"temperature": 7}, "c-Bern": {"temperature": 11}, "c-Oslo": {"temperature": 3}}})");
    }

    // This one-argument play hides the base's, so the base's has to be called by its qualified
    // name.
    int play(const std::string& script) { return KQSessionProcessTest::play(KQ_TEST_WEATHER_PATH, script); }
    // Read in the test's own process from the domain the played program saved to; the array's
    // order is the order of the list.
    std::vector<std::string> savedNames()
    {
        std::vector<std::string> names;
        KQValue cities = KQPreferences::init()->valueForKey("com.orvane.weather", "Cities");
        for (const auto& city : cities.arrayValue()) names.push_back(city.dictionaryValue().get(KQValue("name")).stringValue());
        return names;
    }
    // The picker is on screen: a name typed, the first row picked.
    static std::string add(const char* text)
    {
        // The text goes into the JSON unescaped, so it must hold no quote or backslash. The result
        // is four steps without brackets or an outer comma; the caller supplies the commas around
        // it.
        return std::string(R"({"step": "type", "text": ")") + text +
               R"("}, {"step": "advance", "seconds": 2}, {"step": "pickCity", "row": 0}, {"step": "advance", "seconds": 2})";
    }
};

// Two plays on one root, the second starting from what the first saved. With cards at 0–104,
// 104–188 and so on, the swipe at y 60 and the tap at y 52 act on the first card, Bergen. The long
// press then lifts Oslo, now first, and drops it at y 170 in the second slot, leaving Bern, Oslo.
// The tap at y 146, the middle of that slot, opens Oslo.
TEST_F(WeatherSessionTests, AFirstLaunchAddsDeletesReordersAndTheNextLaunchComesBackTheSame)
{
    // Cards are 104 points tall at the top and 84 below; the footer's add button sits 14 points into it.
    const std::string first = R"([{"step": "authorization", "status": 2}, {"step": "mapsSearch", "globalSearch": false},
        {"step": "advance", "seconds": 1}, {"step": "report"}, )" +
                              add("Berg") + R"(, {"step": "report"}, {"step": "tap", "x": 348, "y": 129}, {"step": "advance", "seconds": 1}, )" +
                              add("Os") + R"(, {"step": "tap", "x": 348, "y": 233}, {"step": "advance", "seconds": 1}, )" + add("Bern") +
                              R"(, {"step": "report"},
        {"step": "touchDown", "x": 300, "y": 60}, {"step": "touchMove", "x": 288, "y": 60},
        {"step": "touchMove", "x": 100, "y": 60}, {"step": "touchUp", "x": 100, "y": 60}, {"step": "advance", "seconds": 1},
        {"step": "tap", "x": 310, "y": 52}, {"step": "advance", "seconds": 1},
        {"step": "longPress", "x": 187, "y": 52, "toX": 187, "toY": 170}, {"step": "advance", "seconds": 1},
        {"step": "report"}, {"step": "tap", "x": 187, "y": 146}, {"step": "advance", "seconds": 1}, {"step": "report"},
        {"step": "background"}])";
    // A status other than 0 ends the test here, since the reports read below would mean nothing.
    ASSERT_EQ(play(first), 0) << errors();
    const std::string reports = read(reportPath()).value_or("");
    // No city: the card list with the picker over it.
    const std::string start = reportNumber(reports, 1);
    EXPECT_EQ(start.find("YBWeatherCollectionViewCell"), std::string::npos) << start;
    EXPECT_NE(start.find("UXSearchBar"), std::string::npos) << start;
    // The picked row became a card.
    const std::string picked = reportNumber(reports, 2);
    // Of the three offline names only Bergen starts with "Berg", so row 0 is known without looking
    // at the other rows.
    EXPECT_NE(picked.find("text=\"Bergen\""), std::string::npos) << picked;
    EXPECT_EQ(picked.find("UXSearchBar"), std::string::npos) << picked;
    const std::string three = reportNumber(reports, 3);
    // Offsets in the report stand for the order on screen. A missing name on the left gives npos,
    // the largest size_t, and fails, so the second check also proves that Oslo is there.
    EXPECT_LT(three.find("text=\"Bergen\""), three.find("text=\"Oslo\"")) << three;
    EXPECT_LT(three.find("text=\"Oslo\""), three.find("text=\"Bern\"")) << three;
    // Bergen deleted; Oslo dragged below Bern.
    const std::string reordered = reportNumber(reports, 4);
    EXPECT_EQ(reordered.find("text=\"Bergen\""), std::string::npos) << reordered;
    EXPECT_LT(reordered.find("text=\"Bern\""), reordered.find("text=\"Oslo\"")) << reordered;
    // Oslo's page at the window's origin.
    const std::string page = reportNumber(reports, 5);
    EXPECT_NE(page.find("page=2/2"), std::string::npos) << page;
    EXPECT_EQ(savedNames(), (std::vector<std::string>{"Bern", "Oslo"}));
    auto prefs = KQPreferences::init();
    // The stored index counts from 0 and the reported page from 1: index 1 is "page=2/2".
    EXPECT_EQ(prefs->integerForKey("com.orvane.weather", "ActiveCity"), 1);

    // Again: the same order, the same city, the pages; a URL for a saved city opens its page, a bad one nothing.
    ASSERT_EQ(play(R"([{"step": "authorization", "status": 2}, {"step": "advance", "seconds": 1}, {"step": "report"},
        {"step": "openURL", "url": "weather://city?id=c-Bern&name=Bern&lat=46.95&lon=7.45"}, {"step": "advance", "seconds": 1},
        {"step": "report"},
        {"step": "openURL", "url": "weather://city?id=c-Oslo&name=Oslo"}, {"step": "advance", "seconds": 1},
        {"step": "report"}, {"step": "background"}])"),
              0)
        << errors();
    // The second launch's reports count from 1 again. Its first must show Oslo's page and no
    // search bar, whereas the first launch's report 1 had the picker open.
    const std::string again = read(reportPath()).value_or("");
    const std::string relaunched = reportNumber(again, 1);
    EXPECT_NE(relaunched.find("page=2/2"), std::string::npos) << relaunched;
    EXPECT_EQ(relaunched.find("UXSearchBar"), std::string::npos) << relaunched;
    EXPECT_NE(reportNumber(again, 2).find("page=1/2"), std::string::npos) << reportNumber(again, 2);
    // The Oslo URL has no lat and no lon. Were it accepted, the page would turn to 2/2; refused,
    // it stays on Bern's, which the URL before it opened.
    EXPECT_NE(reportNumber(again, 3).find("page=1/2"), std::string::npos) << reportNumber(again, 3);
    EXPECT_NE(errors().find("Refused a weather URL outside the grammar"), std::string::npos);
    // Neither the accepted nor the refused URL changed the saved list.
    EXPECT_EQ(savedNames(), (std::vector<std::string>{"Bern", "Oslo"}));
}

// This test skips the picker and seeds the preferences and the device file itself. All of it is
// written before play(), so that the launched process finds it at its start.
TEST_F(WeatherSessionTests, QuickActionsActivitiesAndTwoFingerTapsReachTheApp)
{
    auto city = [](const char* name, const char* identifier, double latitude, double longitude) {
        return KQValue(KQDictionary{{KQValue("name"), KQValue(name)},
                                    {KQValue("latitude"), KQValue(latitude)},
                                    {KQValue("longitude"), KQValue(longitude)},
                                    {KQValue("locationID"), KQValue(identifier)}});
    };
    KQArray cities;
    // The order fixes the page numbers checked below: Bern is 1/2, Oslo 2/2.
    cities.add(city("Bern", "c-Bern", 46.95, 7.45));
    cities.add(city("Oslo", "c-Oslo", 59.91, 10.75));
    auto prefs = KQPreferences::init();
    ASSERT_TRUE(prefs->setValueForKey("com.orvane.weather", "Cities", cities));
    ASSERT_TRUE(prefs->setValueForKey("com.orvane.weather.internal", "kShowInternalWeatherDetails", KQValue(true)));
    write(root() + "/etc/device.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>InternalBuild</key><true/><key>DeviceSupportsPressureSensitiveScreen</key><true/></dict></plist>)");
    // Four reports: after the city quick action, after the activity naming c-Bern, after the
    // two-finger tap, and after the add quick action.
    ASSERT_EQ(play(R"([{"step": "authorization", "status": 2}, {"step": "advance", "seconds": 1},
        {"step": "background"}, {"step": "foreground"}, {"step": "advance", "seconds": 1},
        {"step": "quickAction", "type": "com.orvane.weather.shortcut.city"}, {"step": "advance", "seconds": 1},
        {"step": "report"},
        {"step": "activity", "type": "com.orvane.veskaweather.useractivity", "userInfo": {"LocationID": "c-Bern"}},
        {"step": "advance", "seconds": 1}, {"step": "report"},
        {"step": "activity", "current": true}, {"step": "advance", "seconds": 1},
        {"step": "tap", "x": 187, "y": 400, "touches": 2}, {"step": "report"},
        {"step": "quickAction", "type": "com.orvane.weather.shortcut.add"}, {"step": "advance", "seconds": 1},
        {"step": "report"}, {"step": "background"}])"),
              0)
        << errors();
    const std::string reports = read(reportPath()).value_or("");
    // The player picks the last published action of a type: Oslo's, the second page.
    EXPECT_NE(reportNumber(reports, 1).find("page=2/2"), std::string::npos) << reportNumber(reports, 1);
    // The activity names a city by its identifier alone, and has to turn from Oslo's page back to
    // Bern's.
    EXPECT_NE(reportNumber(reports, 2).find("page=1/2"), std::string::npos) << reportNumber(reports, 2);
    // The donated activity of the shown page continues to it; two fingers show the overlay.
    const std::string overlay = reportNumber(reports, 3);
    EXPECT_NE(overlay.find("page=1/2"), std::string::npos) << overlay;
    // U+20E3 is the combining keycap, drawn around the "#" before it. The shown city's identifier
    // follows it.
    EXPECT_NE(overlay.find("text=\"#\u20E3 c-Bern"), std::string::npos) << overlay;
    // Add: the list, then the picker.
    EXPECT_NE(reportNumber(reports, 4).find("UXSearchBar"), std::string::npos) << reportNumber(reports, 4);
}
