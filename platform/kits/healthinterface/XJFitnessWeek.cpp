#include "platform/kits/healthinterface/XJFitnessWeek.h"

#include "platform/intl/KQGregorianCalendar.h"

int64_t XJFirstDayOfWeekForWeeklyGoalCalculations() { return KQGregorianCalendar::currentCalendar()->firstWeekday(); }
