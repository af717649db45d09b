#pragma once

// Names of the workout records' enums, shared by both records. A value outside
// an enum reads "(unknown: %i)"; a name outside it parses as the enum's default.

#include <cstdint>
#include <string>

enum class ZOLTWorkoutOWDEnum : uint8_t { ChangeType, MetricType, ActivityType, StartMethod, GoalType, ViewMode, EndMethod };

std::string ZOLTWorkoutOWDEnumName(ZOLTWorkoutOWDEnum which, int32_t value);
int32_t ZOLTWorkoutOWDEnumValue(ZOLTWorkoutOWDEnum which, const std::string& name);
int32_t ZOLTWorkoutOWDEnumDefault(ZOLTWorkoutOWDEnum which);

// A name operation as a plain function, for the field tables' dictionary form.
template <ZOLTWorkoutOWDEnum E>
std::string ZOLTWorkoutOWDEnumNameOf(int32_t value) {
    return ZOLTWorkoutOWDEnumName(E, value);
}

// An optional enum field: the getter gives the enum's default while absent,
// and the name and parse operations come with it.
#define ZOLT_OWD_ENUM_FIELD(name, Cap, Which)                                                    \
public:                                                                                        \
    int32_t name() const { return _##name.has ? _##name.value : ZOLTWorkoutOWDEnumDefault(Which); } \
    void set##Cap(int32_t v) { _##name.set(v); }                                               \
    void setHas##Cap(bool v) { _##name.has = v; }                                              \
    bool has##Cap() const { return _##name.has; }                                              \
    static std::string name##AsString(int32_t v) { return ZOLTWorkoutOWDEnumName(Which, v); }   \
    static int32_t StringAs##Cap(const std::string& s) { return ZOLTWorkoutOWDEnumValue(Which, s); } \
                                                                                               \
private:                                                                                       \
    WPOptional<int32_t> _##name;                                                               \
                                                                                               \
public:
