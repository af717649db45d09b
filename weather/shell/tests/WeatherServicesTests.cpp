/*
 * Drives the shared city updater, the City objects and the saved preferences inside one process on
 * a clock that moves when a test calls advance. Scripted answers, the canned file and the delay
 * are set up before a request; the answer then arrives during an advance, fills in the cities and
 * calls the completion handler. The later tests set city data by hand to check duplicates, ageing
 * and saving.
 */
#include <filesystem>

#include "platform/fs/KQRoot.h"
#include "weather/shell/tests/WeatherTestSupport.h"

class WeatherServicesTests : public WeatherTest {};

TEST_F(WeatherServicesTests, TheProviderAnswersFromTheScriptThenTheCannedFileAfterItsDelay)
{
    writeFile(kCannedWeatherPath, R"({"cities": {"7": {"temperature": 3.5, "conditionCode": 12, "isDay": false}}})");
    // The three cities cover each source: "7" is in the canned file, "8" has a scripted answer and
    // "9" has neither.
    WeatherServicesTesting::setAnswer("8", {21, 32, true});
    WeatherServicesTesting::setDelay(2);
    auto seven = City::init(), eight = City::init(), nine = City::init();
    seven->setLocationID("7");
    eight->setLocationID("8");
    nine->setLocationID("9");
    // Stays empty until the handler runs, which tells "not called yet" apart from a call that
    // updated no city.
    std::optional<std::pair<size_t, int64_t>> result;
    WeatherCityUpdater::sharedCityUpdater()->updateWeatherForCitiesWithCompletionHandler(
        {seven, eight, nine}, [&](const CityList& updated, const KQErrorRef& error) {
            result = {updated.size(), error ? error->code() : 0};
        });
    advance(1);
    EXPECT_FALSE(result);
    advance(1);
    ASSERT_TRUE(result);
    // One city without an answer does not spoil the rest: the handler runs with the two updated
    // cities and an error together.
    EXPECT_EQ(result->first, 2u);
    EXPECT_EQ(result->second, 1);
    EXPECT_EQ(seven->temperature(), 3.5);
    EXPECT_FALSE(seven->isDay());
    EXPECT_EQ(eight->conditionCode(), 32);
    EXPECT_EQ(seven->weatherDataAge(), 0);
    advance(7200);
    // The age is a grade, not a number of hours: 0 when fresh, 1 after these two hours, and 2 for
    // the day-old data in a later test.
    EXPECT_EQ(seven->weatherDataAge(), 1);

    bool answered = false;
    WeatherCityUpdater::sharedCityUpdater()->updateWeatherForCitiesWithCompletionHandler(
        {seven}, [&](const CityList&, const KQErrorRef&) { answered = true; });
    WeatherCityUpdater::sharedCityUpdater()->cancel();
    // Five seconds is well past the two-second delay, so a request that survived the cancel would
    // have answered by now.
    advance(5);
    EXPECT_FALSE(answered);
}

TEST_F(WeatherServicesTests, TheCannedFileGivesTheForecastsAndDetailsAndLeavesOutWhatIsMistyped)
{
    writeFile(kCannedWeatherPath, R"({"cities": {"7": {"temperature": 14, "conditionCode": 32,
        "details": {"timeDigit": 1300, "sunriseTime": 842, "sunsetTime": -5, "humidity": "wet", "feelsLike": 13,
                    "naturalLanguageDescription": "Sunny today."},
        "hourly": [{"time": "1400", "temperature": 15, "conditionCode": 30, "precipitationChance": 10},
                   "not an hour", {"time": 1500, "temperature": "warm"}],
        "daily": [{"dayOfWeek": 3, "high": 15, "low": 7, "icon": 32}, {"dayOfWeek": 4.5, "high": 12, "low": 5}]}}})");
    auto city = City::init();
    city->setLocationID("7");
    WeatherCityDetails earlier;
    // The canned details hold no uvIndex, so this 9 would still be there if an answer were merged
    // into the old details instead of replacing them.
    earlier.uvIndex = 9;
    city->setDetails(earlier);
    bool answered = false;
    WeatherCityUpdater::sharedCityUpdater()->updateWeatherForCitiesWithCompletionHandler(
        {city}, [&](const CityList&, const KQErrorRef&) { answered = true; });
    advance(1);
    ASSERT_TRUE(answered);
    const auto& details = city->details();
    EXPECT_EQ(details.timeDigit, 1300);
    EXPECT_EQ(details.sunriseTime, 842u);
    EXPECT_EQ(details.sunsetTime, 0u) << "a negative time is no time";
    EXPECT_EQ(details.humidity, -9999) << "a text is no humidity";
    EXPECT_EQ(details.feelsLike, 13);
    EXPECT_EQ(details.naturalLanguageDescription, "Sunny today.");
    EXPECT_EQ(details.uvIndex, 0) << "an answer is the city's whole weather";
    // The object entries stay, each with the fields of the right type; others are skipped.
    ASSERT_EQ(city->hourlyForecasts().size(), 2u);
    EXPECT_EQ(city->hourlyForecasts()[0].time, "1400");
    EXPECT_EQ(city->hourlyForecasts()[0].temperature, 15);
    EXPECT_EQ(city->hourlyForecasts()[0].precipitationChance, 10);
    // The number 1500 is not accepted as a time text and "warm" is not a temperature, so both
    // fields keep their defaults.
    EXPECT_EQ(city->hourlyForecasts()[1].time, "");
    EXPECT_EQ(city->hourlyForecasts()[1].temperature, 0);
    ASSERT_EQ(city->dayForecasts().size(), 2u);
    EXPECT_EQ(city->dayForecasts()[0].dayOfWeek, 3);
    EXPECT_EQ(city->dayForecasts()[0].icon, 32);
    // 4.5 is not a whole day number, so the field stays 0; the icon is absent from this entry.
    EXPECT_EQ(city->dayForecasts()[1].dayOfWeek, 0);
    EXPECT_EQ(city->dayForecasts()[1].icon, kConditionCodeNone);

    // Eleven hours and ten minutes on, the city's time has moved with the clock, past midnight too.
    advance(11 * 3600 + 600 - 1);
    // The first request left this true, so it must be cleared for the second answer to be noticed.
    answered = false;
    WeatherCityUpdater::sharedCityUpdater()->updateWeatherForCitiesWithCompletionHandler(
        {city}, [&](const CityList&, const KQErrorRef&) { answered = true; });
    advance(1);
    ASSERT_TRUE(answered);
    EXPECT_EQ(city->details().timeDigit, 10) << "00:10";
}

TEST_F(WeatherServicesTests, ADuplicateIsTheSameLocationIdentifierAndOldDataIsDropped)
{
    // Names and coordinates differ on purpose, so the later match can come from the identifier
    // alone.
    auto a = City::initWithNameLatitudeLongitude("A", 1, 2), b = City::initWithNameLatitudeLongitude("B", 5, 6);
    EXPECT_FALSE(a->isDuplicateOfCity(*b));  // no identifiers
    a->setLocationID("1");
    b->setLocationID("1");
    EXPECT_TRUE(a->isDuplicateOfCity(*b));
    a->setTemperature(4);
    // The temperature was set without the updater, so the time its age is measured from has to be
    // set by hand too.
    a->setUpdateTime(KQDate::now());
    advance(24 * 3600 + 1);
    a->discardDataIfNeeded();
    EXPECT_FALSE(a->temperature());
    EXPECT_EQ(a->weatherDataAge(), 2);
}

TEST_F(WeatherServicesTests, TransientCitiesAreNeverSavedAndTheMirrorFollows)
{
    auto prefs = WeatherPreferences::sharedPreferences();
    auto kept = City::initWithNameLatitudeLongitude("Kept", 1, 2), passing = City::initWithNameLatitudeLongitude("Passing", 3, 4);
    kept->setLocationID("1");
    passing->setLocationID("2");
    passing->setTransient(true);
    // Both cities are handed over, so leaving out the transient one is the work of the save and
    // load, not of the caller.
    prefs->saveToDiskWithCitiesActiveCity({kept, passing}, 0);
    ASSERT_EQ(prefs->loadSavedCities().size(), 1u);
    prefs->saveToUbiquitousStore();
    EXPECT_TRUE(KQPreferences::sharedInstance()->valueForKey(kWeatherUbiquitousMirrorDomain, "Cities").isArray());
}
