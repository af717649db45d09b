#pragma once

// What the weather services give the app's layout and internal tools: the
// landscape and large tablet rules, the sun's height over the horizon, the
// internal location-simulation preferences and opening a place in maps.

#include <cstdint>
#include <optional>

#include "platform/ui/GRGeometry.h"

class KQMapItem;

// Landscape weather pages: tablets only.
bool WeatherSupportsLandscape();
// Pages and list side by side: on the large tablet, a view at least 1024 points wide.
bool WeatherUsesLargeTabletLayoutForSize(GRSize size);

// The sun's height over the horizon in degrees (−90…90) on day `dayOfYear` (1–366) at
// `localHour` (0–24, the clock of a zone `gmtOffsetHours` ahead of GMT) seen from a place.
float WeatherSunHeight(int64_t dayOfYear, float latitude, float longitude, float gmtOffsetHours, double localHour);

// Internal preferences of the weather-location simulation, each type-checked and read only on
// internal installs; off when absent.
inline constexpr const char* kWeatherLocationSimulationEnabledKey = "WeatherLocationSimulationEnabled";
inline constexpr const char* kWeatherSimulatedLatitudeKey = "WeatherSimulatedLatitude";
inline constexpr const char* kWeatherSimulatedLongitudeKey = "WeatherSimulatedLongitude";
inline constexpr const char* kWeatherSimulatedHorizontalAccuracyKey = "WeatherSimulatedHorizontalAccuracy";
struct WeatherLocationSimulation {
    bool enabled = false;
    std::optional<double> latitude, longitude, horizontalAccuracy;
};
WeatherLocationSimulation WeatherReadLocationSimulation();

// Opens the item's place in the maps app ("maps:ll=<lat>,<lon>", handed to the application's
// opener, which records it); nothing for an item without a finite place or at (0, 0). Whether it opened.
bool WeatherOpenMapItemInMaps(const KQMapItem& item);

// In-app notifications of the weather services' request cycle: a data request began, all is at rest.
inline constexpr const char* kWeatherDidBeginDataRequestNotification = "WeatherDidBeginDataRequestNotification";
inline constexpr const char* kWeatherRestStateNotification = "WeatherRestStateNotification";
