/*
 * Decides layout questions from the device and the view size, computes the sun's height, reads the
 * simulated location from internal preferences and turns a map item into a maps link. The
 * functions are independent of each other and keep no state between calls. The preference reads go
 * through WeatherInternalPreferences, so they find nothing on an install that is not internal.
 * Input that cannot be used gives an empty optional or false.
 */
#include "platform/kits/weather/WeatherInternalTools.h"

#include <cmath>
#include <charconv>
#include <string>
#include <numbers>

#include "platform/kits/weather/WeatherServices.h"
#include "platform/kits/weather/WeatherUI.h"
#include "platform/location/KQMapSearch.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreen.h"

namespace {

bool isTablet() { return UXDevice::currentDevice()->userInterfaceIdiom() == UXUserInterfaceIdiom::Pad; }

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

// Empty for an absent value, a boolean, another type, an infinity or a NaN, so callers can compute
// with whatever comes back.
std::optional<double> finiteNumber(const char* key)
{
    KQValue value = WeatherInternalPreferences::objectForKey(key);
    if (!value.isNumber() || value.isBool() || !std::isfinite(value.doubleValue())) return std::nullopt;
    return value.doubleValue();
}

}  // namespace

bool WeatherSupportsLandscape() { return isTablet(); }

bool WeatherUsesLargeTabletLayoutForSize(GRSize size) { return WeatherIsLargeTablet() && size.width >= 1024; }

float WeatherSunHeight(int64_t dayOfYear, float latitude, float longitude, float gmtOffsetHours, double localHour)
{
    // The usual approximation: declination, the equation of time and the hour angle.
    const double day = static_cast<double>(dayOfYear);
    const double b = 2 * std::numbers::pi * (day - 81) / 364;
    const double equationOfTime = 9.87 * std::sin(2 * b) - 7.53 * std::cos(b) - 1.5 * std::sin(b);
    // Zero on day 81, when 284 + 81 makes a full turn of 365. The sun then stands over the
    // equator.
    const double declination = radians(23.45 * std::sin(2 * std::numbers::pi * (284 + day) / 365));
    // In minutes: four for each degree the place lies off its zone's meridian. At longitude
    // -122.42 with offset -8 that is 4 * (-122.42 + 120) = -9.68.
    const double correction = 4 * (longitude - 15.0 * gmtOffsetHours) + equationOfTime;
    const double hourAngle = radians(15 * (localHour + correction / 60 - 12));
    const double phi = radians(latitude);
    double sine = std::sin(phi) * std::sin(declination) + std::cos(phi) * std::cos(declination) * std::cos(hourAngle);
    // Rounding can push the sum slightly past 1 or -1, where asin would give NaN.
    sine = std::fmax(-1.0, std::fmin(1.0, sine));
    return static_cast<float>(std::asin(sine) * 180 / std::numbers::pi);
}

WeatherLocationSimulation WeatherReadLocationSimulation()
{
    WeatherLocationSimulation simulation;
    KQValue enabled = WeatherInternalPreferences::objectForKey(kWeatherLocationSimulationEnabledKey);
    simulation.enabled = enabled.isBool() && enabled.boolValue();
    if (!simulation.enabled) return simulation;
    simulation.latitude = finiteNumber(kWeatherSimulatedLatitudeKey);
    simulation.longitude = finiteNumber(kWeatherSimulatedLongitudeKey);
    simulation.horizontalAccuracy = finiteNumber(kWeatherSimulatedHorizontalAccuracyKey);
    return simulation;
}

bool WeatherOpenMapItemInMaps(const KQMapItem& item)
{
    const auto& placemark = item.placemark();
    if (!placemark || !placemark->location()) return false;
    const auto coordinate = placemark->location()->coordinate();
    if (!std::isfinite(coordinate.latitude) || !std::isfinite(coordinate.longitude) ||
        (coordinate.latitude == 0 && coordinate.longitude == 0))
        return false;
    // Digits and a point whatever the locale.
    auto fixed = [](double value) {
        // 37.7749 becomes "37.774900"; a value too long for the buffer becomes "0".
        char buffer[48];
        auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
        return error == std::errc() ? std::string(buffer, end) : std::string("0");
    };
    const std::string text = "maps:ll=" + fixed(coordinate.latitude) + "," + fixed(coordinate.longitude);
    auto url = KQURL::URLWithString(text);
    if (!url) return false;
    UXApplication::sharedApplication()->openURLOptionsCompletionHandler(*url, {});
    return true;
}
