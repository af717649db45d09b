#pragma once

// The user's calorie (move) goal as its own object type, and the signal that
// the first day of the fitness week changed.

#include "platform/stores/health/XJObjectType.h"

// Quantity in kcal; one sample each time the goal is set.
inline constexpr const char XJQuantityTypeIdentifierCalorieGoal[] = "XJQuantityTypeIdentifierCalorieGoal";
inline constexpr const char kXJFirstDayOfFitnessWeekDidChangeNotification[] = "com.orvane.salvex.FirstDayOfFitnessWeekDidChange";

inline XJObjectTypeRef XJCalorieGoalType() { return XJObjectType::typeForIdentifier(XJQuantityTypeIdentifierCalorieGoal); }
