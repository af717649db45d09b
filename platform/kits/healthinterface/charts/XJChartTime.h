#pragma once

// Time helpers of the charts: time-scope checks and periods, the middle of a
// date range, and the media clock that throttles visible-range handling.

#include <cstdint>

#include "platform/core/KQDate.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/stores/health/XJHealthApp.h"

inline constexpr int64_t XJTimeScopeCount = 5;
inline bool XJTimeScopeIsValid(XJTimeScope scope) { return scope >= XJTimeScopeYear && scope <= XJTimeScopeHour; }

// The calendar period of a scope: year, month, week (counted from a first
// weekday), day or hour. Invalid scopes are weeks.
KQDate XJTimeScopePeriodStart(XJTimeScope scope, const KQDate& date, const KQGregorianCalendar& calendar,
                              int64_t firstWeekday);
// The period after the one starting at `start`.
KQDate XJTimeScopePeriodAfter(XJTimeScope scope, const KQDate& start, const KQGregorianCalendar& calendar);

// Halfway between the two instants, in seconds; the zone plays no part.
inline KQDate XJUIMidDate(const KQDate& start, const KQDate& end) {
    return start.dateByAddingTimeInterval(end.timeIntervalSinceDate(start) / 2);
}

// Seconds on a monotonic clock (the uptime clock, so virtual in tests) that
// starts at 1000 s, so a first throttled update is never "within 0.5 s" of 0.
double XJChartMediaTime();
