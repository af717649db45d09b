#pragma once

// Nights made from fields.

#include <algorithm>
#include <string>

#include "platform/kits/healthinterface/XJSleepAnalysis.h"

inline XJSleepDayRef QVTestNight(XJSleepPeriod::Fields fields) {
    const KQDate end = fields.endDate;
    return XJSleepDay::dayWithPrimarySleepPeriodEndDate(XJSleepPeriod::periodWithFields(std::move(fields)), end);
}

// Asleep and in-bed seconds, from 22:00 before `endSeconds` minus the time in bed.
inline XJSleepDayRef QVTestNight(double asleep, double inBed, double endSeconds = 788947200 /* 2026-01-01 08:00 */) {
    XJSleepPeriod::Fields f;
    f.asleepDuration = asleep;
    f.inBedDuration = inBed;
    f.endDate = KQDate(endSeconds);
    f.startDate = KQDate(endSeconds - std::max(asleep, inBed));
    f.efficiency = inBed > 0 ? asleep / inBed : 0;
    return QVTestNight(f);
}
