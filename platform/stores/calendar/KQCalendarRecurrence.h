#pragma once

// Inside the calendar store module only: expanding a recurring event into
// its occurrences and the libical conversions that go with it.

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include <libical/ical.h>

namespace kq::detail {

// Untrusted rules (FREQ=SECONDLY from the watch) must not run away: an
// expansion stops after this many steps of the rule.
inline constexpr size_t kMaximumRecurrenceSteps = 100000;

// One event as expansion needs it; times are seconds since the reference date.
struct SeriesShape {
    double start = 0;
    double duration = 0;
    std::optional<std::string> rule;  // RRULE text; none: a single occurrence
    std::set<double> excluded;        // exception dates and detached originals
};

// Whether an occurrence [s, s + duration) lies in [from, to): overlapping it,
// or starting in it when `mustStart`. An occurrence of no length overlaps
// when it starts in the range.
bool occurrenceInRange(double s, double duration, double from, double to, bool mustStart);

// Calls `each` with the start of every occurrence in [from, to), in order,
// until it answers false.
void forEachOccurrence(const SeriesShape& shape, double from, double to, bool mustStart,
                       const std::function<bool(double)>& each);

// Whether `at` is the start of an occurrence of the series (excluded ones too).
bool seriesHasOccurrenceAt(const SeriesShape& shape, double at);

icaltimetype icalTimeFromReference(double seconds);
double referenceFromIcalTime(const icaltimetype& time);

// libical's errors are never fatal here: a bad text fails its own item.
void prepareLibical();

}  // namespace kq::detail
