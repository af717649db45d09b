#pragma once

// Metadata keys of workouts that the summary values read: elevation, and
// the private averages and counts the watch writes.

inline constexpr const char XJMetadataKeyElevationAscended[] = "XJElevationAscended";
inline constexpr const char _XJPrivateMetadataKeyWorkoutElevationAscended[] = "_XJPrivateWorkoutElevationAscended";
inline constexpr const char _XJPrivateMetadataKeyWorkoutAveragePower[] = "_XJPrivateWorkoutAveragePower";
inline constexpr const char _XJPrivateMetadataKeyWorkoutStepCount[] = "_XJPrivateWorkoutStepCount";
inline constexpr const char _XJPrivateMetadataKeyWorkoutAverageCadence[] = "_XJPrivateWorkoutAverageCadence";
