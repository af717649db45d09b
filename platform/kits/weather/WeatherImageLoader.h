#pragma once

// What other apps take from the weather services to show one reading:
// the condition image of a condition index, the data provider's logo, and
// the link into the weather app at a place.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/KQURL.h"
#include "platform/ui/UXGraphics.h"

// The index that stands for no condition.
inline constexpr int64_t kWeatherNoConditionIndex = 44;

class WeatherImageLoader {
public:
    // The condition's image (the weather app's large style); none for the no-condition index or a negative one.
    static UXImageRef conditionImageWithConditionIndex(int64_t conditionIndex);
};

// The weather-data provider's logo, the same image every time.
UXImageRef WeatherProviderLogoImage();

// The weather app at a place: destination 0 is the place's forecast page;
// `showHourlyWeatherOnly` keeps it to the hourly line. None for a coordinate
// outside [−90, 90] × [−180, 180].
std::optional<KQURL> WeatherAppURLForLocationDestinationShowHourlyWeatherOnly(double latitude, double longitude, int64_t destination,
                                                                             bool showHourlyWeatherOnly);
