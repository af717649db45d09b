/*
 * Finds the start of a fitness week and words a month title, both with the help of the current
 * calendar.
 */
#include "platform/kits/healthinterface/XJFitnessWeek.h"

#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/healthinterface/XJCalendarWeekView.h"
#include "platform/kits/healthinterface/XJDateCache.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"

int64_t XJFirstDayOfWeekForWeeklyGoalCalculations() { return KQGregorianCalendar::currentCalendar()->firstWeekday(); }

KQDate xj_startOfFitnessWeekBeforeDate(const KQGregorianCalendar& calendar, const KQDate& date) {
    // The first weekday is the current calendar's, even when `calendar` has another one.
    return xj_startOfWeekWithFirstWeekdayBeforeDateAddingWeeks(calendar, XJFirstDayOfWeekForWeeklyGoalCalculations(), date, 0);
}

std::string XJRelativeMonthYearText(const KQDate& date, const XJDateCache& dateCache) {
    const auto calendar = KQGregorianCalendar::currentCalendar();
    // With today in 2026, a date in May 2026 takes the template "MMMM" and one in May 2025 takes
    // "MMMMy".
    const bool thisYear = calendar->component(KQCalendarUnitYear, date) == calendar->component(KQCalendarUnitYear, dateCache.startOfTodayMidnight());
    return XJDateStringWithTemplate(date, thisYear ? "MMMM" : "MMMMy");
}
