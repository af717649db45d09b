#include "platform/kits/healthinterface/XJFitnessWeek.h"

#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/healthinterface/XJCalendarWeekView.h"

int64_t XJFirstDayOfWeekForWeeklyGoalCalculations() { return KQGregorianCalendar::currentCalendar()->firstWeekday(); }

KQDate xj_startOfFitnessWeekBeforeDate(const KQGregorianCalendar& calendar, const KQDate& date) {
    return xj_startOfWeekWithFirstWeekdayBeforeDateAddingWeeks(calendar, XJFirstDayOfWeekForWeeklyGoalCalculations(), date, 0);
}
