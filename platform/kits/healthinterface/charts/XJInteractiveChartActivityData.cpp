/*
 * Decides whether an activity bar has a goal and whether it was met, reading the summary afresh at
 * each call, so no result is stored.
 */
#include "platform/kits/healthinterface/charts/XJInteractiveChartActivityData.h"

#include "platform/kits/healthinterface/XJHourlyActivitySummary.h"

KQ_REGISTER_CLASS(XJInteractiveChartActivityData)

std::shared_ptr<XJInteractiveChartActivityData> XJInteractiveChartActivityData::initWithActivitySummaryActivityValue(
    XJActivitySummaryRef summary, int64_t activityValue) {
    auto data = std::shared_ptr<XJInteractiveChartActivityData>(new XJInteractiveChartActivityData());
    data->summary_ = std::move(summary);
    data->activityValue_ = activityValue;
    return data;
}

namespace {
// Values other than 0 to 2 give two nulls, which is how goal lines come out as having no goal.
std::pair<XJQuantityRef, XJQuantityRef> valueAndGoal(const XJActivitySummary& summary, int64_t activityValue) {
    const auto& v = summary.values();
    switch (activityValue) {
    case 0: return {v.activeEnergyBurned, v.activeEnergyBurnedGoal};
    case 1: return {v.orvaneExerciseTime, v.orvaneExerciseTimeGoal};
    case 2: return {v.orvaneStandHours, v.orvaneStandHoursGoal};
    default: return {nullptr, nullptr};
    }
}
}  // namespace

bool XJInteractiveChartActivityData::hasGoal() const {
    // An hourly summary is ruled out before its quantities are looked at, even if it carries a
    // goal.
    if (!summary_ || kq::as<const XJHourlyActivitySummary>(summary_)) return false;
    return valueAndGoal(*summary_, activityValue_).second != nullptr;
}

bool XJInteractiveChartActivityData::goalMet() const {
    // Past this check the summary and the goal are known to be non-null; the value still needs its
    // own test.
    if (!hasGoal()) return false;
    auto [value, goal] = valueAndGoal(*summary_, activityValue_);
    if (!value) return false;
    // Both sides are compared in the value's unit: 30 minutes against a goal of half an hour
    // compares 30 with 30, which is met.
    const double g = goal->doubleValueForUnit(*value->unit());
    return g > 0 && value->doubleValueForUnit(*value->unit()) >= g;
}
