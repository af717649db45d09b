#pragma once

// The first day of the week that weekly fitness goals count from: a
// weekday number, 1 Sunday to 7 Saturday, the current calendar's.

#include <cstdint>
#include <string>

int64_t XJFirstDayOfWeekForWeeklyGoalCalculations();

#include "platform/core/KQDate.h"

class KQGregorianCalendar;

// The start of the fitness week (from XJFirstDayOfWeekForWeeklyGoalCalculations) holding `date`.
KQDate xj_startOfFitnessWeekBeforeDate(const KQGregorianCalendar& calendar, const KQDate& date);

class XJDateCache;

// The month of `date` for a title: its name, with the year when that is not the year of today.
std::string XJRelativeMonthYearText(const KQDate& date, const XJDateCache& dateCache);
