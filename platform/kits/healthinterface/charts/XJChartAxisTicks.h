#pragma once

// Where a chart's axes put their lines and labels.
//
// A value axis steps in round numbers: 1, 2, 2.5 or 5 times a power of ten,
// or, for values that are seconds, in whole minutes and hours (1, 2, 5, 10,
// 15, 30 minutes; 1, 2, 3, 4, 6, 12 hours; whole days). The step is the
// smallest that gives no more than the axis's label count once the range is
// widened outwards to whole steps, so the top and bottom lines of a scaled
// axis carry labels.
//
// A date axis follows the time scope (docs/architecture.md, "Chart zoom
// levels"): year a line at each month (its first letter in the middle of the
// month), month a line at each week's first day (the day's number after it),
// week a line at each day (the weekday's short name in the middle of the day),
// day a line every 6 hours and hour one every 15 minutes (the time after it).
// Thread-safe: pure functions.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/stores/health/XJHealthApp.h"

// The step of an axis over [low, high] with at most `maximumCount` labels
// (at least 2 are always allowed); `seconds` picks the minute and hour steps.
double XJChartAxisStep(double low, double high, int64_t maximumCount, bool seconds);
// The range widened outwards to whole steps of XJChartAxisStep (a flat range
// a step to either side of its value, so its line stands mid-plot).
std::pair<double, double> XJChartAxisRoundedRange(double low, double high, int64_t maximumCount, bool seconds);
// The whole multiples of `step` from low to high, both ends included (a step's
// millionth of slack, so a rounded end keeps its label).
std::vector<double> XJChartAxisTickValues(double low, double high, double step);

// One line of a date axis and its label: at the line (`centred` false) or in
// the middle of the span from the line to `slotEnd` (`centred` true).
struct XJChartDateAxisTick {
    KQDate date;
    KQDate slotEnd;
    std::string label;
    bool centred = false;
    friend bool operator==(const XJChartDateAxisTick&, const XJChartDateAxisTick&) = default;
};
// The lines of the scope's date axis from `start` to `end` (a line at `end`
// itself is left out), weeks starting on `firstWeekday` (1 Sunday … 7 Saturday).
std::vector<XJChartDateAxisTick> XJChartDateAxisTicks(XJTimeScope scope, const KQDate& start, const KQDate& end,
                                                      const KQGregorianCalendar& calendar, int64_t firstWeekday);
