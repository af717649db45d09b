#pragma once

// The weather services' formatters of a city's detail values, fixed here:
// wind (direction in compass points, then speed), pressure, visibility,
// precipitation, the chance of rain, air-quality texts by country, the
// nil-temperature text, the unset constant and four-digit regional times.
// Metric locales show km/h, hPa, km and mm; others mph, inHg, mi and in.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kits/weather/WeatherServices.h"
#include "platform/ui/UXAttributedString.h"

// A value the provider did not give (compared after widening to double).
inline constexpr float kWeatherUnsetValue = -9999.0f;
inline bool WeatherIsUnsetValue(double value) { return value == double(kWeatherUnsetValue); }
// What a detail without a value shows.
std::string WeatherNilTemperatureString();
// The character-alternatives selector that gives the weather's punctuation (feature type 17).
inline constexpr int kWeatherPunctuationSelector = 1;

class WeatherWindFormatter {
public:
    static WeatherWindFormatter& sharedFormatter();
    // "NNE 12 km/h": the direction (16 compass points, from degrees) with `directionAttributes`,
    // then the speed (given in km/h) in the locale's unit with `speedAttributes`.
    UXAttributedStringRef attributedStringForSpeedDirection(float speedKilometresPerHour, float directionDegrees,
                                                            const UXTextAttributes& directionAttributes,
                                                            const UXTextAttributes& speedAttributes = {}) const;
};

class WeatherPressureFormatter {
public:
    static WeatherPressureFormatter& sharedFormatter();
    // "1013 hPa" / "29.91 inHg".
    std::string stringForMillibars(float millibars) const;
};

class WeatherVisibilityFormatter {
public:
    static WeatherVisibilityFormatter& sharedFormatter();
    // "16 km" / "9.9 mi".
    std::string stringForKilometres(double kilometres) const;
};

class WeatherPrecipitationFormatter {
public:
    static WeatherPrecipitationFormatter& sharedFormatter();
    // "5 mm" / "0.2 in" from centimetres.
    std::string stringForCentimetres(double centimetres) const;
};

// The largest chance (per cent) among the next 24 hourly forecasts; 0 without any.
double WeatherChanceOfRain(const std::vector<WeatherHourlyForecast>& hourlyForecasts);

// Air quality: categories 1–6, named by each country's scale (mainland China's own, others the
// common one). Short and long texts; empty for a category outside 1–6.
std::string WeatherAirQualityShortDescription(uint64_t category, const std::string& isoCountryCode);
std::string WeatherAirQualityLongDescription(uint64_t category, const std::string& isoCountryCode);
// Categories from which a page warns (3 and up; 4 and up in mainland China).
bool WeatherAirQualityIsSignificant(uint64_t category, const std::string& isoCountryCode);

// A four-digit 24-hour time ("0545") in the locale's clock, with the meridiem in capitals ("5:45 AM").
UXAttributedStringRef WeatherRegionalTimeForFourDigitTime(const std::string& fourDigits, const UXFontRef& font);
