/*
 * Finds where a calendar period starts and where the next one begins, leaving month lengths and
 * day boundaries to the calendar passed in. The period after is counted from the start it is given
 * without aligning it first, so callers pass a value from the period start function. Both treat an
 * unlisted scope as a week.
 */
#include "platform/kits/healthinterface/charts/XJChartTime.h"

#include "platform/dispatch/KQClock.h"

namespace {
KQDate add(const KQGregorianCalendar& calendar, KQCalendarUnit unit, int64_t value, const KQDate& date) {
    // When the calendar gives no result, the date comes back unchanged.
    return calendar.dateByAddingUnit(unit, value, date).value_or(date);
}
}  // namespace

KQDate XJTimeScopePeriodStart(XJTimeScope scope, const KQDate& date, const KQGregorianCalendar& calendar,
                              int64_t firstWeekday) {
    switch (scope) {
        case XJTimeScopeHour: {
            KQDateComponents parts = calendar.componentsFromDate(
                KQCalendarUnitYear | KQCalendarUnitMonth | KQCalendarUnitDay | KQCalendarUnitHour, date);
            parts.minute = 0;
            parts.second = 0;
            return calendar.dateFromComponents(parts).value_or(date);
        }
        case XJTimeScopeDay: return calendar.startOfDayForDate(date);
        case XJTimeScopeMonth: return calendar.startOfMonthForDate(date);
        case XJTimeScopeYear: {
            KQDateComponents parts;
            parts.year = calendar.component(KQCalendarUnitYear, date);
            parts.month = 1;
            parts.day = 1;
            return calendar.dateFromComponents(parts).value_or(date);
        }
        default: {
            KQDate day = calendar.startOfDayForDate(date);
            // Days back to the first weekday, 0 to 6. The remainder can be negative in C++, hence
            // the added 7: weekday 1 with first weekday 2 gives -1, then 6.
            int64_t back = ((calendar.component(KQCalendarUnitWeekday, day) - firstWeekday) % 7 + 7) % 7;
            return calendar.startOfDayForDate(add(calendar, KQCalendarUnitDay, -back, day));
        }
    }
}

KQDate XJTimeScopePeriodAfter(XJTimeScope scope, const KQDate& start, const KQGregorianCalendar& calendar) {
    switch (scope) {
        case XJTimeScopeHour: return add(calendar, KQCalendarUnitHour, 1, start);
        case XJTimeScopeDay: return add(calendar, KQCalendarUnitDay, 1, start);
        case XJTimeScopeMonth: return add(calendar, KQCalendarUnitMonth, 1, start);
        case XJTimeScopeYear: return add(calendar, KQCalendarUnitYear, 1, start);
        // Stepping by seven calendar days rather than a fixed number of seconds lets the calendar
        // account for clock changes.
        default: return add(calendar, KQCalendarUnitDay, 7, start);
    }
}

double XJChartMediaTime() { return 1000.0 + KQClock::now(KQClockKind::Uptime); }
