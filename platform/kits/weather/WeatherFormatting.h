#pragma once

// The weather services' texts and images for a city page, fixed here:
// temperatures and their formatter, regional time texts, weekday names,
// condition images, day/night remapping, the precipitation test and the
// hourly parser. Units are the platform's codes: 1 Fahrenheit, 2 Celsius,
// 3 Kelvin.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/weather/WeatherServices.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXGraphics.h"

inline constexpr int kWeatherUnitFahrenheit = 1;
inline constexpr int kWeatherUnitCelsius = 2;
inline constexpr int kWeatherUnitKelvin = 3;
// Posted on the default centre when the user's temperature unit changes.
inline constexpr const char* kWeatherUserTemperatureUnitDidUpdateNotification =
    "WeatherUserTemperatureUnitDidUpdateNotification";
// A precipitation chance that shows as a blank.
inline constexpr double kWeatherUnsetPrecipitation = -1;

struct WeatherTemperature {
    double value = 0;
    int unit = kWeatherUnitCelsius;
    // The same temperature in another unit.
    double valueInUnit(int unit) const;
};

// The user's unit: the weather preferences' "TemperatureUnit" when set (1–3),
// else Celsius where the locale measures metrically and Fahrenheit elsewhere.
int WeatherUserTemperatureUnit();
// Stores the unit and posts kWeatherUserTemperatureUnitDidUpdateNotification.
void WeatherSetUserTemperatureUnit(int unit);

// A mainland-China device ("RegionCode" answer "CH") whose first language is Simplified Chinese.
bool WeatherIsChinaDeviceRunningSimplifiedChinese();

// Whole degrees, rounded half away from zero, with "°" unless told otherwise:
// "22°", "-4°".
class WeatherTemperatureFormatter {
public:
    int inputUnit = kWeatherUnitCelsius;
    int outputUnit = kWeatherUnitCelsius;
    bool includeDegreeSymbol = true;
    std::optional<std::string> stringForTemperature(const std::optional<WeatherTemperature>& temperature) const;
    // A temperature given as text (a number in the input unit); none when it does not read as one.
    std::optional<std::string> stringForTemperatureString(const std::string& text) const;
};
// The temperature text of a value for an output unit ("22°").
std::string WeatherTemperatureText(double celsius, int outputUnit);

// "13:59" or "1359" as hours × 100 + minutes (1359); nullopt when it is no time.
std::optional<uint32_t> WeatherHHMMFromTimeString(const std::string& text);
// The 24-hour text of a four-digit time value ("05:45").
std::string WeatherTimeStringFromHHMM(uint32_t hhmm);
// The locale's time of a 24-hour text: full "1:59 PM" / "13:59", condensed "1 PM" / "13"; the text as
// given when it is no time.
UXAttributedStringRef WeatherFullRegionalTimeString(const std::string& time24, const UXFontRef& font);
UXAttributedStringRef WeatherCondensedRegionalTimeString(const std::string& time24, const UXFontRef& font);
// Whether the current locale writes times on a 12-hour clock.
bool WeatherLocaleUsesTwelveHourClock();

// Weekday names of the current locale; day 1 is Sunday ... 7 Saturday (other values: empty).
std::string WeatherFullWeekdayName(int64_t dayOfWeek);
std::string WeatherShortWeekdayName(int64_t dayOfWeek);

// Condition images: a small drawn glyph per name and style (style 4: 30 points, 5: 40
// points; "condition-<code>", "sunrise", "sunset"): sun, moon, clouds, rain, snow,
// lightning, fog or wind; the same object for the same name and style.
UXImageRef WeatherConditionImageNamed(const std::string& name, int style);
UXImageRef WeatherConditionImageForCode(int64_t conditionCode, int style);
// The image's name, for tests and descriptions ("" for other images).
std::string WeatherConditionImageName(const UXImageRef& image);

// The day or night icon of a condition (clear 31/32, fair 33/34, partly cloudy 29/30, mostly cloudy 27/28).
int64_t WeatherConditionCodeForDayNight(int64_t conditionCode, bool isDay);
// Rain, snow, sleet, hail, showers and storms: codes 0–18, 35, 37–43 and 45–47.
bool WeatherIsPrecipitationCondition(int64_t conditionCode);

// One display entry of the hourly belt.
struct WeatherHourlyEntry {
    std::string time;  // "HH:MM" for hours, sunrise and sunset; the current entry's own word
    uint64_t eventType = 0;  // 0 hour, 1 sunrise, 2 sunset, 3 now
    std::optional<WeatherTemperature> temperature;
    int64_t conditionCode = kConditionCodeNone;
    float percentPrecipitation = 0;  // 0–100
    std::string forecastDetail;      // the text under a sunrise or sunset
    std::string description() const;
};

// The hourly parser's rule: "Now" first (the current temperature and
// condition), then the raw hours that follow the current hour, in their
// order, at most 24; a sunrise or sunset (values hhmm, 0 = none) goes right
// after the hour entry of its hour, once. An empty raw list gives an empty result.
std::vector<WeatherHourlyEntry> WeatherParseHourlyForecasts(const std::vector<WeatherHourlyForecast>& raw,
                                                            std::optional<WeatherTemperature> currentTemperature,
                                                            int64_t currentHourIndex, int64_t currentCondition,
                                                            uint32_t sunrise, uint32_t sunset);
