#pragma once

// Metadata keys of workouts that the summary values read: elevation, and
// the private averages and counts the watch writes.

#include <memory>

#include "platform/stores/health/XJQuantity.h"

inline constexpr const char XJMetadataKeyElevationAscended[] = "XJElevationAscended";
inline constexpr const char _XJPrivateMetadataKeyWorkoutElevationAscended[] = "_XJPrivateWorkoutElevationAscended";
inline constexpr const char _XJPrivateMetadataKeyWorkoutAveragePower[] = "_XJPrivateWorkoutAveragePower";
inline constexpr const char _XJPrivateMetadataKeyWorkoutStepCount[] = "_XJPrivateWorkoutStepCount";
inline constexpr const char _XJPrivateMetadataKeyWorkoutAverageCadence[] = "_XJPrivateWorkoutAverageCadence";

// The goal a workout was started with: its type (0 open, 1 distance, 2 time,
// 3 energy) and its value (a length, time or energy quantity).
inline constexpr const char _XJPrivateMetadataKeyWorkoutGoalType[] = "_XJPrivateWorkoutGoalType";
inline constexpr const char _XJPrivateMetadataKeyWorkoutGoal[] = "_XJPrivateWorkoutGoal";
// The average pace connected gym equipment measured, a number in metres per second.
inline constexpr const char _XJPrivateMetadataKeyWorkoutAveragePace[] = "_XJPrivateWorkoutAveragePace";

// Weather and place of the workout.
inline constexpr const char _XJPrivateMetadataKeyWeatherCondition[] = "_XJPrivateWeatherCondition";
inline constexpr const char XJMetadataKeyWeatherCondition[] = "XJWeatherCondition";
inline constexpr const char XJMetadataKeyWeatherTemperature[] = "XJWeatherTemperature";
inline constexpr const char XJMetadataKeyWeatherHumidity[] = "XJWeatherHumidity";
// The unit the store reads weather temperatures in, whatever unit the user sees other values in.
inline std::shared_ptr<const XJUnit> _XJWeatherTemperatureUnit() { return XJUnit::degreeFahrenheitUnit(); }
inline constexpr const char XJMetadataKeyTimeZone[] = "XJTimeZone";
inline constexpr const char _XJPrivateMetadataKeyWorkoutDaytime[] = "_XJPrivateWorkoutDaytime";
inline constexpr const char _XJPrivateMetadataKeyWorkoutWeatherLocationCoordinatesLatitude[] =
    "_XJPrivateWorkoutWeatherLocationCoordinatesLatitude";
inline constexpr const char _XJPrivateMetadataKeyWorkoutWeatherLocationCoordinatesLongitude[] =
    "_XJPrivateWorkoutWeatherLocationCoordinatesLongitude";
