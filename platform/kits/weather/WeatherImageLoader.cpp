/*
 * Gives other apps weather images and a link into the weather app. Both images come from the
 * shared condition-image table, so asking again gives the same object.
 */
#include "platform/kits/weather/WeatherImageLoader.h"

#include "platform/core/KQFormat.h"
#include "platform/kits/weather/WeatherFormatting.h"
#include "platform/kits/weather/WeatherURLHandler.h"

UXImageRef WeatherImageLoader::conditionImageWithConditionIndex(int64_t conditionIndex) {
    if (conditionIndex == kWeatherNoConditionIndex || conditionIndex < 0) return nullptr;
    return WeatherConditionImageForCode(conditionIndex, 5);
}

UXImageRef WeatherProviderLogoImage() { return WeatherConditionImageNamed("provider-logo", 4); }

std::optional<KQURL> WeatherAppURLForLocationDestinationShowHourlyWeatherOnly(double latitude, double longitude, int64_t destination,
                                                                             bool showHourlyWeatherOnly) {
    // Checked before formatting, so a coordinate out of range yields no link at all.
    if (!WeatherIsAcceptableCoordinate(latitude, longitude)) return std::nullopt;
    // Six fixed decimals keep exponents out of the link: 51.5 is written as 51.500000.
    return KQURL::URLWithString(KQFormat("%s://location?lat=%.6f&lon=%.6f&destination=%lld&hourly=%d", kWeatherURLScheme, latitude,
                                         longitude, static_cast<long long>(destination), showHourlyWeatherOnly ? 1 : 0));
}
