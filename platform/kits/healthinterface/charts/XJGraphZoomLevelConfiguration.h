#pragma once

// What each time scope of a date chart spans, and the date ranges the chart
// reads from it: the axis range widened to whole calendar periods, and the
// visible range for an anchor date. The answers are fixed and tabled in
// docs/architecture.md ("Chart zoom levels"). Thread-safe: all answers are pure.

#include <cstdint>
#include <memory>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/healthinterface/XJValueRange.h"
#include "platform/stores/health/XJHealthApp.h"

// Where the anchor sits in a visible range.
using XJGraphZoomLevelAlignment = int64_t;
inline constexpr XJGraphZoomLevelAlignment XJGraphZoomLevelAlignmentLeading = 0;   // the range starts at it
inline constexpr XJGraphZoomLevelAlignment XJGraphZoomLevelAlignmentCenter = 1;    // it is the middle
inline constexpr XJGraphZoomLevelAlignment XJGraphZoomLevelAlignmentTrailing = 2;  // the range ends at it
inline constexpr XJGraphZoomLevelAlignment XJGraphZoomLevelAlignmentPeriod = 3;    // the calendar period holding it

// 0: the range as aligned (axis and cadence ranges); 1: the range kept inside
// the data range where it fits (the active range).
using XJGraphZoomLevelCadence = int64_t;
inline constexpr XJGraphZoomLevelCadence XJGraphZoomLevelCadenceAligned = 0;
inline constexpr XJGraphZoomLevelCadence XJGraphZoomLevelCadenceWithinData = 1;

class XJGraphZoomLevelConfiguration : public KQObject {
    KQ_CLASS(XJGraphZoomLevelConfiguration, KQObject)

public:
    // One shared configuration per scope; nil for a scope outside 0…4.
    static std::shared_ptr<const XJGraphZoomLevelConfiguration> configurationForZoomLevel(XJTimeScope zoom);

    XJTimeScope zoomLevel() const { return zoom_; }
    // Seconds a screen of the scope shows: the longest period of it, so any
    // whole period fits (year 366 days, month 31 days, week 7, day 1, hour 1 hour).
    double canonicalSize() const;
    // The calendar unit of the scope's major ticks, one a bar: year months,
    // month and week days, day and hour hours.
    KQCalendarUnit majorTickCalendarUnit() const;

    // The finest scope whose canonical size holds the range's length; week for
    // a range without two date ends.
    static XJTimeScope timeScopeForDateRange(const XJValueRangeRef& range);

    // The data range widened to whole periods of the scope: from the start of
    // the period holding its minimum to the start of the period after the one
    // holding its maximum. Weeks start on `firstWeekday` (1 Sunday … 7 Saturday).
    // Nil without a data range of two dates. Both cadences widen alike.
    static XJValueRangeRef chartDataRangeForTimeScope(XJTimeScope zoom, const XJValueRangeRef& dataRange,
                                                      int64_t firstWeekday, const KQGregorianCalendar& calendar,
                                                      XJGraphZoomLevelCadence cadence);

    // The visible range of the scope for the anchor: a canonical size placed by
    // alignment 0–2, or (3, or any other alignment) the calendar period holding
    // the anchor. Cadence 1 then moves it, unchanged in length, to lie inside the
    // data range when the data range is at least as long; cadence 0 leaves it.
    static XJValueRangeRef chartVisibleRangeForTimeScope(XJTimeScope zoom, const KQDate& anchorDate,
                                                         XJGraphZoomLevelAlignment alignment,
                                                         const XJValueRangeRef& dataRange,
                                                         const KQGregorianCalendar& calendar, int64_t firstWeekday,
                                                         XJGraphZoomLevelCadence cadence);

protected:
    explicit XJGraphZoomLevelConfiguration(XJTimeScope zoom) : zoom_(zoom) {}

private:
    XJTimeScope zoom_;
};
using XJGraphZoomLevelConfigurationRef = std::shared_ptr<const XJGraphZoomLevelConfiguration>;

// The two dates of a range, when both ends are dates.
bool XJValueRangeDates(const XJValueRangeRef& range, KQDate& start, KQDate& end);
