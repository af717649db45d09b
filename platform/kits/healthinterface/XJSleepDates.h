#pragma once

// Which night a sleep sample belongs to. The rule: a night starts at 18:00
// local time (current calendar); a time from 18:00 on belongs to the night
// starting that day, an earlier time to the night that started the day before.

#include <string>

#include "platform/core/KQDate.h"

inline constexpr int64_t XJSleepNightStartHour = 18;

KQDate XJSleepStartDateForDate(const KQDate& date);

// The title of a night: its two days ("<start day> – <end day>"), each as the
// kit's date string.
std::string xj_sleepListDateIntervalString(const KQDate& start, const KQDate& end);
