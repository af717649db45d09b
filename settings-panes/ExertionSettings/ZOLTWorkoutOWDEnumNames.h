#pragma once

// Names of the workout records' enums, shared by both records. A value outside
// an enum reads "(unknown: %i)"; a name outside it parses as the enum's default.

#include <cstdint>
#include <string>

enum class ZOLTWorkoutOWDEnum : uint8_t { ChangeType, MetricType, ActivityType, StartMethod, GoalType, ViewMode, EndMethod };

std::string ZOLTWorkoutOWDEnumName(ZOLTWorkoutOWDEnum which, int32_t value);
int32_t ZOLTWorkoutOWDEnumValue(ZOLTWorkoutOWDEnum which, const std::string& name);
int32_t ZOLTWorkoutOWDEnumDefault(ZOLTWorkoutOWDEnum which);

// The name and parse operations of one enum as plain functions, for the
// records' schemas.
template <ZOLTWorkoutOWDEnum E>
std::string ZOLTWorkoutOWDEnumNameOf(int32_t value) {
    return ZOLTWorkoutOWDEnumName(E, value);
}
template <ZOLTWorkoutOWDEnum E>
int32_t ZOLTWorkoutOWDEnumValueOf(const std::string& name) {
    return ZOLTWorkoutOWDEnumValue(E, name);
}
