#pragma once

// Test face of activity summaries: a day's summary at given completions of
// fixed goals (300 kcal, 30 minutes, 12 stand hours).

#include "platform/stores/health/XJObject.h"

inline XJActivitySummaryRef XJActivitySummaryWithCompletions(double move, double exercise, double stand) {
    auto q = [](const char* unit, double value) { return XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString(unit), value); };
    XJActivitySummary::Values values;
    values.activeEnergyBurned = q("kcal", 300 * move);
    values.activeEnergyBurnedGoal = q("kcal", 300);
    values.orvaneExerciseTime = q("min", 30 * exercise);
    values.orvaneExerciseTimeGoal = q("min", 30);
    values.orvaneStandHours = q("count", 12 * stand);
    values.orvaneStandHoursGoal = q("count", 12);
    return XJActivitySummary::activitySummaryWithValues(values);
}
