/*
 * Checks the weather helpers' text, unit, time, condition, screen and hourly-list results against
 * fixed values. Where a result depends on device, locale or screen, the test sets that state
 * through the platform's testing hooks and then calls the helper, so an expectation holds for the
 * last state set before it. Clock times are handled as plain numbers, hours × 100 + minutes, by
 * the time helpers and the parser alike.
 */
#include "platform/kits/weather/WeatherFormatting.h"

#include <gtest/gtest.h>

#include "platform/core/KQFormat.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/weather/WeatherUI.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXScreenTesting.h"

class WeatherFormattingTests : public KQTestEnvironment {};

TEST_F(WeatherFormattingTests, TemperaturesRoundHalfAwayAndConvertBetweenUnits)
{
    struct Case {
        double value;
        int from, to;
        const char* text;
    };
    // Halves move away from zero on both sides: 22.5 gives 23 and -3.5 gives -4. -0.4 rounds to
    // zero and must print without a minus sign. 300 K converts to 26.85 °C, which rounds to 27.
    const Case cases[] = {{22.5, kWeatherUnitCelsius, kWeatherUnitCelsius, "23°"},
                          {-0.4, kWeatherUnitCelsius, kWeatherUnitCelsius, "0°"},
                          {-3.5, kWeatherUnitCelsius, kWeatherUnitCelsius, "-4°"},
                          {100, kWeatherUnitCelsius, kWeatherUnitFahrenheit, "212°"},
                          {32, kWeatherUnitFahrenheit, kWeatherUnitCelsius, "0°"},
                          {300, kWeatherUnitKelvin, kWeatherUnitCelsius, "27°"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WeatherTemperatureFormatter formatter;
        formatter.outputUnit = c.to;
        EXPECT_EQ(formatter.stringForTemperature(WeatherTemperature{c.value, c.from}), c.text);
    }
    WeatherTemperatureFormatter formatter;
    EXPECT_EQ(formatter.stringForTemperature(std::nullopt), std::nullopt);
    EXPECT_EQ(formatter.stringForTemperatureString(" 12.4 "), "12°");
    EXPECT_EQ(formatter.stringForTemperatureString("12x"), std::nullopt);

    // A mainland-China device in Simplified Chinese drops the degree sign.
    EXPECT_EQ(WeatherTemperatureText(21, kWeatherUnitCelsius), "21°");
    KQDeviceTesting::setAnswer("RegionCode", KQValue(std::string("CH")));
    // The same call returned the sign before these two settings, so a text or locale kept from
    // that first call would fail the next check.
    KQIntlTesting::setPreferredLanguages({"zh-Hans-CN"});
    EXPECT_EQ(WeatherTemperatureText(21, kWeatherUnitCelsius), "21");
}

TEST_F(WeatherFormattingTests, TheUserUnitFollowsTheLocaleUntilSetAndAnnouncesChanges)
{
    KQIntlTesting::setCurrentLocaleIdentifier("en_US");
    EXPECT_EQ(WeatherUserTemperatureUnit(), kWeatherUnitFahrenheit);
    KQIntlTesting::setCurrentLocaleIdentifier("de_DE");
    EXPECT_EQ(WeatherUserTemperatureUnit(), kWeatherUnitCelsius);
    int posts = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        kWeatherUserTemperatureUnitDidUpdateNotification, nullptr, nullptr, [&](const KQNotification&) { ++posts; });
    // The locale is still de_DE, which gave Celsius just above, so reading Fahrenheit back shows
    // that a set unit outranks the locale.
    WeatherSetUserTemperatureUnit(kWeatherUnitFahrenheit);
    EXPECT_EQ(WeatherUserTemperatureUnit(), kWeatherUnitFahrenheit);
    EXPECT_EQ(posts, 1);
    // The observer holds a reference to the local posts, so it is removed before that variable
    // goes out of scope.
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(WeatherFormattingTests, TimesConditionsAndDevices)
{
    // 13 × 100 + 59 = 1359, and the colon is optional. Midnight is a valid 0, so text that is no
    // time has to give nullopt instead of 0.
    EXPECT_EQ(WeatherHHMMFromTimeString("13:59"), 1359u);
    EXPECT_EQ(WeatherHHMMFromTimeString("0545"), 545u);
    EXPECT_EQ(WeatherHHMMFromTimeString("0000"), 0u);
    EXPECT_EQ(WeatherHHMMFromTimeString("24:00"), std::nullopt);
    EXPECT_EQ(WeatherHHMMFromTimeString("Now"), std::nullopt);
    EXPECT_EQ(WeatherTimeStringFromHHMM(545), "05:45");

    EXPECT_EQ(WeatherConditionCodeForDayNight(31, true), 32);
    EXPECT_EQ(WeatherConditionCodeForDayNight(32, false), 31);
    EXPECT_EQ(WeatherConditionCodeForDayNight(11, false), 11);
    EXPECT_TRUE(WeatherIsPrecipitationCondition(11));
    EXPECT_TRUE(WeatherIsPrecipitationCondition(47));
    EXPECT_FALSE(WeatherIsPrecipitationCondition(32));
    // 44 lies between 11 and 47, which both count, so one range check could not replace the
    // helper.
    EXPECT_FALSE(WeatherIsPrecipitationCondition(44));
    EXPECT_EQ(WeatherConditionImageNamed("sunset", 5), WeatherConditionImageNamed("sunset", 5));
    EXPECT_EQ(WeatherConditionImageNamed("sunset", 4)->size(), (GRSize{30, 30}));

    UXScreenTesting::configureMainScreen({320, 568}, 2);
    EXPECT_TRUE(WeatherIsShortDevice());
    UXScreenTesting::configureMainScreen({1024, 1366}, 2);
    EXPECT_FALSE(WeatherIsShortDevice());
    EXPECT_TRUE(WeatherIsLargeTablet());
    EXPECT_DOUBLE_EQ(WeatherHairline(), 0.5);
}

TEST_F(WeatherFormattingTests, TheParserPutsNowFirstAndTheSunAfterItsHour)
{
    std::vector<WeatherHourlyForecast> raw;
    // The hour wraps at 24, so the last six rows repeat "0000" to "0500" while their temperatures
    // go on to 29.
    for (int h = 0; h < 30; ++h) raw.push_back({KQFormat("%02d00", h % 24), double(h), 30, 0});
    // 22 is the current hour: "Now" stands for it and 23:00 comes next. 545 and 2310 are sunrise
    // and sunset.
    auto entries = WeatherParseHourlyForecasts(raw, WeatherTemperature{5, kWeatherUnitCelsius}, 22, 31, 545, 2310);
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[0].time, "Now");
    EXPECT_EQ(entries[0].conditionCode, 31);
    EXPECT_EQ(entries[1].time, "23:00");
    EXPECT_EQ(entries[2].eventType, 2u);  // sunset at 23:10, after the 23:00 hour
    EXPECT_EQ(entries[2].time, "23:10");
    size_t hours = 0, sunrises = 0;
    for (const auto& e : entries) hours += e.eventType == 0, sunrises += e.eventType == 1;
    EXPECT_EQ(hours, 24u);
    EXPECT_EQ(sunrises, 1u);
    EXPECT_TRUE(WeatherParseHourlyForecasts({}, std::nullopt, 0, 0, 0, 0).empty());
}
