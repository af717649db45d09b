// The weather services' URL grammar, the sun's height, the location
// simulation preferences and opening a place in maps.

#include <cmath>

#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/weather/WeatherInternalTools.h"
#include "platform/location/KQMapSearch.h"
#include "platform/location/KQMapSearchTesting.h"
#include "platform/ui/UXApplicationTesting.h"
#include "weather/shell/tests/WeatherTestSupport.h"

class WeatherURLHandlerTests : public WeatherTest {};

TEST_F(WeatherURLHandlerTests, TheGrammarTakesExactlyItsFourItems)
{
    auto city = City::initWithNameLatitudeLongitude("São Paulo & Co", -23.55, -46.633);
    city->setLocationID("BR 1");
    auto made = WeatherURLHandler::sharedHandler().URLForCity(*city);
    ASSERT_TRUE(made.has_value());
    auto back = WeatherURLHandler::parse(*made);
    ASSERT_TRUE(back.has_value()) << made->absoluteString();
    EXPECT_EQ(back->name, "São Paulo & Co");
    EXPECT_EQ(back->locationID, "BR 1");
    EXPECT_EQ(back->latitude, -23.55);
    EXPECT_EQ(back->longitude, -46.633);

    const std::string longName = "weather://city?id=1&lat=0&lon=0&name=" + std::string(257, 'n');
    const char* refused[] = {
        "weathr://city?id=1&name=A&lat=1&lon=2",           // scheme
        "weather://town?id=1&name=A&lat=1&lon=2",          // host
        "weather://city/x?id=1&name=A&lat=1&lon=2",        // a path
        "weather://city?id=1&name=A&lat=1&lon=2#f",        // a fragment
        "weather://u@city?id=1&name=A&lat=1&lon=2",        // a user
        "weather://city:80?id=1&name=A&lat=1&lon=2",       // a port
        "weather://city?id=1&name=A&lat=1",                // an item missing
        "weather://city?id=1&name=A&lat=1&lon=2&x=3",      // an item too many
        "weather://city?id=1&id=2&name=A&lat=1&lon=2",     // an item twice
        "weather://city?id=&name=A&lat=1&lon=2",           // empty identifier
        "weather://city?id=1&name=%0A&lat=1&lon=2",        // a control character
        "weather://city?id=1&name=%FF&lat=1&lon=2",        // not UTF-8
        "weather://city?id=1&name=A&lat=90.1&lon=2",       // latitude out of range
        "weather://city?id=1&name=A&lat=1&lon=-180.5",     // longitude out of range
        "weather://city?id=1&name=A&lat=1e2&lon=2",        // not a plain decimal
        "weather://city?id=1&name=A&lat=nan&lon=2",
        "weather://city?id=1&name=A&lat=0x1&lon=2",
    };
    for (const char* text : refused) {
        auto url = KQURL::URLWithString(text);
        ASSERT_TRUE(url.has_value()) << text;
        EXPECT_FALSE(WeatherURLHandler::parse(*url).has_value()) << text;
    }
    EXPECT_FALSE(WeatherURLHandler::parse(*KQURL::URLWithString(longName)).has_value());
    EXPECT_TRUE(WeatherURLHandler::parse(*KQURL::URLWithString("weather://city?lon=-180&lat=90&name=A&id=1")).has_value());

    // No URL for a city the grammar cannot carry.
    auto nameless = City::initWithNameLatitudeLongitude("", 1, 2);
    nameless->setLocationID("1");
    EXPECT_FALSE(WeatherURLHandler::sharedHandler().URLForCity(*nameless).has_value());
    auto unplaced = City::initWithNameLatitudeLongitude("A", NAN, 2);
    unplaced->setLocationID("1");
    EXPECT_FALSE(WeatherURLHandler::sharedHandler().URLForCity(*unplaced).has_value());
}

TEST_F(WeatherURLHandlerTests, TheSunStandsHighAtNoonAndBelowAtMidnight)
{
    struct Case {
        int64_t day;
        float latitude, longitude, zone;
        double hour, expected;
    } cases[] = {
        {80, 0, 0, 0, 12, 90},         // the equinox on the equator at noon: overhead
        {172, 51.5f, 0, 0, 12, 62},    // midsummer noon in the north
        {355, 51.5f, 0, 0, 12, 15},    // midwinter noon in the north
        {172, 51.5f, 0, 0, 0, -15},    // midsummer midnight
        {80, 0, 90, 6, 12, 90},        // a zone six hours ahead at 90° east: local noon
    };
    for (const auto& c : cases)
        EXPECT_NEAR(WeatherSunHeight(c.day, c.latitude, c.longitude, c.zone, c.hour), c.expected, 2.5) << c.day << " " << c.hour;
}

TEST_F(WeatherURLHandlerTests, SimulationPreferencesAreTypeCheckedAndInternalOnly)
{
    auto prefs = KQPreferences::sharedInstance();
    prefs->setValueForKey(kWeatherInternalPreferencesDomain, kWeatherLocationSimulationEnabledKey, KQValue(true));
    prefs->setValueForKey(kWeatherInternalPreferencesDomain, kWeatherSimulatedLatitudeKey, KQValue(12.5));
    prefs->setValueForKey(kWeatherInternalPreferencesDomain, kWeatherSimulatedLongitudeKey, KQValue("east"));
    EXPECT_FALSE(WeatherReadLocationSimulation().enabled);  // not an internal install
    KQDeviceTesting::setInternalInstall(true);
    auto simulation = WeatherReadLocationSimulation();
    EXPECT_TRUE(simulation.enabled);
    EXPECT_EQ(simulation.latitude, 12.5);
    EXPECT_FALSE(simulation.longitude.has_value());
    EXPECT_FALSE(simulation.horizontalAccuracy.has_value());
}

TEST_F(WeatherURLHandlerTests, APlaceOpensInMapsOnlyWhenItIsSomewhere)
{
    KQMapSearchTesting::installMapsLibrary(KQ_TEST_MAPS_LIBRARY);
    auto at = [](double latitude, double longitude) {
        KQMapItemFields fields;
        fields.coordinate = {latitude, longitude};
        return KQMapItem::mapItemWithFields(fields);
    };
    auto lima = at(-12.05, -77.04), nowhere = at(0, 0);
    ASSERT_TRUE(lima && nowhere);
    EXPECT_FALSE(WeatherOpenMapItemInMaps(*nowhere));
    EXPECT_TRUE(WeatherOpenMapItemInMaps(*lima));
    EXPECT_EQ(UXApplicationTesting::openedURLs(), (std::vector<std::string>{"maps:ll=-12.050000,-77.040000"}));
}
