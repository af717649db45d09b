#include "settings-panes/ExertionSettings/ZOLTWorkoutOWDEnumNames.h"

#include <span>
#include <utility>

#include "platform/core/KQFormat.h"

namespace {

using Entry = std::pair<int32_t, const char*>;

constexpr Entry kChangeType[] = {{1, "ChangeTypeAdded"}, {2, "ChangeTypeRemoved"}};
constexpr Entry kMetricType[] = {
    {0, "MetricTypeNone"},     {1, "MetricTypeDistance"},          {2, "MetricTypeActiveEnergyBurned"},
    {3, "MetricTypeDuration"}, {4, "MetricTypeCurrentPace"},       {5, "MetricTypeHeartRate"},
    {6, "MetricTypeClock"},    {7, "MetricTypeTotalEnergyBurned"}, {8, "MetricTypeAveragePage"},
    {9, "MetricTypeLaps"},
};
constexpr Entry kActivityType[] = {
    {1, "WorkoutWalking"}, {2, "WorkoutRunning"},       {3, "WorkoutCycling"}, {4, "WorkoutElliptical"},
    {5, "WorkoutRowing"},  {6, "WorkoutStairClimbing"}, {3000, "WorkoutOther"},
};
constexpr Entry kStartMethod[] = {
    {1, "StartMethodManual"}, {2, "StartMethodVokra"}, {3, "StartMethodQuickStart"}, {4, "StartMethodRemote"}};
constexpr Entry kGoalType[] = {
    {0, "GoalTypeNone"}, {1, "GoalTypeDistance"}, {2, "GoalTypeTime"}, {3, "GoalTypeActiveEnergyBurned"}};
constexpr Entry kViewMode[] = {{1, "SimpleMode"}, {2, "ProMode"}};
constexpr Entry kEndMethod[] = {
    {0, "EndMethodUnknown"},      {1, "EndMethodSwipe"}, {2, "EndMethodHardpress"},
    {3, "EndMethodInterruption"}, {4, "EndMethodVokra"}, {5, "EndMethodErrorStarting"},
};

std::span<const Entry> entries(ZOLTWorkoutOWDEnum which) {
    switch (which) {
    case ZOLTWorkoutOWDEnum::ChangeType: return kChangeType;
    case ZOLTWorkoutOWDEnum::MetricType: return kMetricType;
    case ZOLTWorkoutOWDEnum::ActivityType: return kActivityType;
    case ZOLTWorkoutOWDEnum::StartMethod: return kStartMethod;
    case ZOLTWorkoutOWDEnum::GoalType: return kGoalType;
    case ZOLTWorkoutOWDEnum::ViewMode: return kViewMode;
    case ZOLTWorkoutOWDEnum::EndMethod: return kEndMethod;
    }
    return {};
}

}  // namespace

std::string ZOLTWorkoutOWDEnumName(ZOLTWorkoutOWDEnum which, int32_t value) {
    for (const auto& [v, name] : entries(which))
        if (v == value) return name;
    return KQFormat("(unknown: %i)", value);
}

int32_t ZOLTWorkoutOWDEnumValue(ZOLTWorkoutOWDEnum which, const std::string& name) {
    for (const auto& [v, n] : entries(which))
        if (name == n) return v;
    return ZOLTWorkoutOWDEnumDefault(which);
}

int32_t ZOLTWorkoutOWDEnumDefault(ZOLTWorkoutOWDEnum which) {
    switch (which) {
    case ZOLTWorkoutOWDEnum::ChangeType:
    case ZOLTWorkoutOWDEnum::ActivityType:
    case ZOLTWorkoutOWDEnum::StartMethod:
    case ZOLTWorkoutOWDEnum::ViewMode: return 1;
    default: return 0;
    }
}
