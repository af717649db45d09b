/*
 * Answers how long each time scope is and turns data ranges and anchor dates into chart ranges.
 * One table of lengths in seconds, indexed by scope, serves the canonical size, the choice of
 * scope for a range and the size of a visible range. Whole calendar periods come from the chart
 * time helpers instead, since months and years vary in length.
 */
#include "platform/kits/healthinterface/charts/XJGraphZoomLevelConfiguration.h"

#include <array>

#include "platform/kits/healthinterface/charts/XJChartTime.h"


namespace {
constexpr double kHour = 3600, kDay = 86400;
// Indexed by scope: year, month, week, day, hour.
constexpr std::array<double, XJTimeScopeCount> kCanonicalSizes = {366 * kDay, 31 * kDay, 7 * kDay, kDay, kHour};

XJValueRangeRef dateRange(const KQDate& start, const KQDate& end) {
    return XJValueRange::valueRangeWithMinValueMaxValue(KQValue(start), KQValue(end));
}
}  // namespace

// On false the two outputs are left untouched, so callers must test the result before using them.
// The ends are passed on as they stand, without being put in order.
bool XJValueRangeDates(const XJValueRangeRef& range, KQDate& start, KQDate& end) {
    if (!range || !range->minValue().isDate() || !range->maxValue().isDate()) return false;
    start = range->minValue().dateValue();
    end = range->maxValue().dateValue();
    return true;
}

XJGraphZoomLevelConfigurationRef XJGraphZoomLevelConfiguration::configurationForZoomLevel(XJTimeScope zoom) {
    // Built once, on the first call, and shared from then on; the language makes that
    // initialisation safe between threads. The array is filled in scope order, so a scope is its
    // own index.
    static const std::array<XJGraphZoomLevelConfigurationRef, XJTimeScopeCount> configurations = [] {
        std::array<XJGraphZoomLevelConfigurationRef, XJTimeScopeCount> all;
        for (XJTimeScope scope = 0; scope < XJTimeScopeCount; ++scope)
            all[size_t(scope)] = XJGraphZoomLevelConfigurationRef(new XJGraphZoomLevelConfiguration(scope));
        return all;
    }();
    return XJTimeScopeIsValid(zoom) ? configurations[size_t(zoom)] : nullptr;
}

// The index is unchecked: zoom_ has to be a valid scope, as it is for the instances built in
// configurationForZoomLevel.
double XJGraphZoomLevelConfiguration::canonicalSize() const { return kCanonicalSizes[size_t(zoom_)]; }

XJTimeScope XJGraphZoomLevelConfiguration::timeScopeForDateRange(const XJValueRangeRef& range) {
    KQDate start, end;
    if (!XJValueRangeDates(range, start, end)) return XJTimeScopeWeek;
    const double length = end.timeIntervalSinceDate(start);
    // Runs from the finest scope to coarser ones, and limits are inclusive: exactly 7 days is
    // week, 8 days is month, 40 days is year. Year is not compared, so it takes whatever is longer
    // than 31 days. A zero or negative length stops at hour.
    for (XJTimeScope scope = XJTimeScopeHour; scope > XJTimeScopeYear; --scope)
        if (length <= kCanonicalSizes[size_t(scope)]) return scope;
    return XJTimeScopeYear;
}

XJValueRangeRef XJGraphZoomLevelConfiguration::chartDataRangeForTimeScope(XJTimeScope zoom, const XJValueRangeRef& dataRange,
                                                                          int64_t firstWeekday,
                                                                          const KQGregorianCalendar& calendar,
                                                                          XJGraphZoomLevelCadence) {
    KQDate start, end;
    if (!XJValueRangeDates(dataRange, start, end)) return nullptr;
    // Reversed ends are accepted and put in order, so the widening below runs outwards.
    if (end < start) std::swap(start, end);
    const KQDate first = XJTimeScopePeriodStart(zoom, start, calendar, firstWeekday);
    // With the day scope, data from Monday 10:00 to Wednesday 15:00 gives Monday 0:00 to Thursday
    // 0:00.
    const KQDate last = XJTimeScopePeriodAfter(zoom, XJTimeScopePeriodStart(zoom, end, calendar, firstWeekday), calendar);
    return dateRange(first, last);
}

XJValueRangeRef XJGraphZoomLevelConfiguration::chartVisibleRangeForTimeScope(XJTimeScope zoom, const KQDate& anchorDate,
                                                                             XJGraphZoomLevelAlignment alignment,
                                                                             const XJValueRangeRef& dataRange,
                                                                             const KQGregorianCalendar& calendar,
                                                                             int64_t firstWeekday,
                                                                             XJGraphZoomLevelCadence cadence) {
    // An invalid scope takes the week's size, which keeps the index inside the table.
    const double size = kCanonicalSizes[size_t(XJTimeScopeIsValid(zoom) ? zoom : XJTimeScopeWeek)];
    KQDate start, end;
    switch (alignment) {
        case XJGraphZoomLevelAlignmentLeading: start = anchorDate; end = anchorDate.dateByAddingTimeInterval(size); break;
        case XJGraphZoomLevelAlignmentCenter:
            start = anchorDate.dateByAddingTimeInterval(-size / 2);
            end = anchorDate.dateByAddingTimeInterval(size / 2);
            break;
        case XJGraphZoomLevelAlignmentTrailing: start = anchorDate.dateByAddingTimeInterval(-size); end = anchorDate; break;
        default:
            start = XJTimeScopePeriodStart(zoom, anchorDate, calendar, firstWeekday);
            end = XJTimeScopePeriodAfter(zoom, start, calendar);
    }
    KQDate dataStart, dataEnd;
    if (cadence == XJGraphZoomLevelCadenceWithinData && XJValueRangeDates(dataRange, dataStart, dataEnd)) {
        // Measured from the range rather than taken from the table, so a calendar period such as a
        // 28-day February keeps its own length when moved.
        const double length = end.timeIntervalSinceDate(start);
        // Data shorter than the range cannot contain it, so the range then stays as aligned.
        if (dataEnd.timeIntervalSinceDate(dataStart) >= length) {
            // For a 7-day range over data spanning days 0 to 30, days 27 to 34 become 23 to 30,
            // and days -2 to 5 become 0 to 7. The length test above ensures that pulling the end
            // back cannot push the start before the data, so the two moves do not fight.
            if (end > dataEnd) start = dataEnd.dateByAddingTimeInterval(-length), end = dataEnd;
            if (start < dataStart) start = dataStart, end = dataStart.dateByAddingTimeInterval(length);
        }
    }
    return dateRange(start, end);
}

KQCalendarUnit XJGraphZoomLevelConfiguration::majorTickCalendarUnit() const {
    switch (zoom_) {
    case XJTimeScopeYear: return KQCalendarUnitMonth;
    case XJTimeScopeMonth:
    case XJTimeScopeWeek: return KQCalendarUnitDay;
    default: return KQCalendarUnitHour;
    }
}
