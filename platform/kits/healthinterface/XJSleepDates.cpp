/*
 * Maps a moment to the 18:00 start of the night it belongs to, and formats two dates as a night's
 * title.
 */
#include "platform/kits/healthinterface/XJSleepDates.h"

#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"

KQDate XJSleepStartDateForDate(const KQDate& date) {
    auto calendar = KQGregorianCalendar::currentCalendar();
    KQDate day = calendar->startOfDayForDate(date);
    // 02:30 on 5 March has hour 2, below 18, so the night began on 4 March; 18:00 exactly stays on
    // its own day.
    if (calendar->component(KQCalendarUnitHour, date) < XJSleepNightStartHour)
        day = calendar->startOfDayForDate(calendar->dateByAddingUnit(KQCalendarUnitDay, -1, day).value_or(day));
    // By hours, not seconds, so a daylight-saving change that day keeps 18:00.
    return calendar->dateByAddingUnit(KQCalendarUnitHour, XJSleepNightStartHour, day).value_or(day);
}

std::string xj_sleepListDateIntervalString(const KQDate& start, const KQDate& end) {
    return XJFormattedStringForDate(start) + " \u2013 " + XJFormattedStringForDate(end);
}
