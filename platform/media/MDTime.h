#pragma once

// Media times: a count of units of 1/timescale seconds. A timescale of 0 is
// no time (invalid); the indefinite time (a duration not known yet) is valid
// but has no seconds.

#include <cstdint>

enum MDTimeFlags : uint32_t {
    MDTimeFlagsValid = 1,
    MDTimeFlagsIndefinite = 16,
};

struct MDTime {
    int64_t value = 0;
    int32_t timescale = 0;
    uint32_t flags = 0;
    int64_t epoch = 0;
    bool operator==(const MDTime&) const = default;
};

inline constexpr MDTime kMDTimeZero{0, 1, MDTimeFlagsValid, 0};
inline constexpr MDTime kMDTimeInvalid{0, 0, 0, 0};
inline constexpr MDTime kMDTimeIndefinite{0, 0, MDTimeFlagsValid | MDTimeFlagsIndefinite, 0};

inline bool MDTimeIsIndefinite(MDTime time) { return (time.flags & MDTimeFlagsIndefinite) != 0; }
// A time with a timescale, or the indefinite time.
inline bool MDTimeIsValid(MDTime time) { return time.timescale > 0 || MDTimeIsIndefinite(time); }
inline bool MDTimeIsNumeric(MDTime time) { return time.timescale > 0 && !MDTimeIsIndefinite(time); }
inline MDTime MDTimeMake(int64_t value, int32_t timescale) { return {value, timescale, MDTimeFlagsValid, 0}; }

// 0 for no time (ours); not a number for the indefinite time.
double MDTimeGetSeconds(MDTime time);
// Rounded to the nearest unit, halves away from zero.
inline MDTime MDTimeMakeWithSeconds(double seconds, int32_t timescale) {
    return {static_cast<int64_t>(seconds * timescale + (seconds >= 0 ? 0.5 : -0.5)), timescale, MDTimeFlagsValid, 0};
}
