#include "platform/kits/weather/WeatherDetailFormatting.h"

#include <algorithm>
#include <cmath>

#include "platform/core/KQFormat.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/weather/WeatherFormatting.h"

namespace {
bool metric() { return KQLocale::currentLocale()->usesMetricSystem(); }

std::string number(double value, int decimals)
{
    std::string text = KQFormat("%.*f", decimals, value);
    return text == "-0" ? "0" : text;
}
}  // namespace

std::string WeatherNilTemperatureString() { return "--"; }

WeatherWindFormatter& WeatherWindFormatter::sharedFormatter()
{
    static WeatherWindFormatter formatter;
    return formatter;
}

UXAttributedStringRef WeatherWindFormatter::attributedStringForSpeedDirection(float speed, float direction,
                                                                              const UXTextAttributes& directionAttributes,
                                                                              const UXTextAttributes& speedAttributes) const
{
    static const char* const points[16] = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                           "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};
    double degrees = std::fmod(std::fmod(double(direction), 360) + 360, 360);
    std::string compass = points[int(std::lround(degrees / 22.5)) % 16];
    std::string value = metric() ? number(speed, 0) + " km/h" : number(speed / 1.609344, 0) + " mph";
    auto text = UXMutableAttributedString::initWithString(compass + " " + value, speedAttributes);
    text->setAttributesUTF8Range(directionAttributes, 0, compass.size());
    return text->immutableCopy();
}

WeatherPressureFormatter& WeatherPressureFormatter::sharedFormatter()
{
    static WeatherPressureFormatter formatter;
    return formatter;
}

std::string WeatherPressureFormatter::stringForMillibars(float millibars) const
{
    return metric() ? number(millibars, 0) + " hPa" : number(millibars * 0.0295299830714, 2) + " inHg";
}

WeatherVisibilityFormatter& WeatherVisibilityFormatter::sharedFormatter()
{
    static WeatherVisibilityFormatter formatter;
    return formatter;
}

std::string WeatherVisibilityFormatter::stringForKilometres(double kilometres) const
{
    return metric() ? number(kilometres, 0) + " km" : number(kilometres / 1.609344, 1) + " mi";
}

WeatherPrecipitationFormatter& WeatherPrecipitationFormatter::sharedFormatter()
{
    static WeatherPrecipitationFormatter formatter;
    return formatter;
}

std::string WeatherPrecipitationFormatter::stringForCentimetres(double centimetres) const
{
    return metric() ? number(centimetres * 10, 0) + " mm" : number(centimetres / 2.54, 1) + " in";
}

double WeatherChanceOfRain(const std::vector<WeatherHourlyForecast>& hourlyForecasts)
{
    double chance = 0;
    for (size_t i = 0; i < hourlyForecasts.size() && i < 24; ++i)
        chance = std::max(chance, hourlyForecasts[i].precipitationChance);
    return chance;
}

namespace {
const char* const kCommonShort[] = {"Good", "Moderate", "Sensitive", "Unhealthy", "Very Unhealthy", "Hazardous"};
const char* const kCommonLong[] = {"Good", "Moderate", "Unhealthy for Sensitive Groups", "Unhealthy", "Very Unhealthy",
                                   "Hazardous"};
const char* const kChinaShort[] = {"Excellent", "Good", "Lightly Polluted", "Moderately Polluted", "Heavily Polluted",
                                   "Severely Polluted"};
bool china(const std::string& country) { return country == "CN"; }
}  // namespace

std::string WeatherAirQualityShortDescription(uint64_t category, const std::string& country)
{
    if (category < 1 || category > 6) return {};
    return china(country) ? kChinaShort[category - 1] : kCommonShort[category - 1];
}

std::string WeatherAirQualityLongDescription(uint64_t category, const std::string& country)
{
    if (category < 1 || category > 6) return {};
    return china(country) ? std::string(kChinaShort[category - 1]) + " air" : kCommonLong[category - 1];
}

bool WeatherAirQualityIsSignificant(uint64_t category, const std::string& country)
{
    return category <= 6 && category >= (china(country) ? 4u : 3u);
}

UXAttributedStringRef WeatherRegionalTimeForFourDigitTime(const std::string& fourDigits, const UXFontRef& font)
{
    return WeatherFullRegionalTimeString(fourDigits, font);
}
