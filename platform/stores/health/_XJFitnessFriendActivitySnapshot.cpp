#include "platform/stores/health/_XJFitnessFriendActivitySnapshot.h"

#include "platform/stores/health/XJQuantity.h"

KQ_REGISTER_CLASS(_XJFitnessFriendActivitySnapshot)

std::shared_ptr<const _XJFitnessFriendActivitySnapshot> _XJFitnessFriendActivitySnapshot::snapshotWithValues(Values values) {
    auto snapshot = std::shared_ptr<_XJFitnessFriendActivitySnapshot>(new _XJFitnessFriendActivitySnapshot());
    if (!values.activitySummary) values.activitySummary = XJActivitySummary::init();
    snapshot->values_ = std::move(values);
    return snapshot;
}

std::shared_ptr<const _XJFitnessFriendActivitySnapshot> _XJFitnessFriendActivitySnapshot::snapshotCarryingGoalsForwardToIndex(
    int64_t index) const {
    const auto& old = values_.activitySummary->values();
    XJActivitySummary::Values goals;
    goals.activeEnergyBurnedGoal = old.activeEnergyBurnedGoal;
    goals.orvaneExerciseTimeGoal = old.orvaneExerciseTimeGoal;
    goals.orvaneStandHoursGoal = old.orvaneStandHoursGoal;
    goals.wheelchairUse = old.wheelchairUse;
    Values values;
    values.snapshotIndex = index;
    values.activitySummary = XJActivitySummary::activitySummaryWithValues(std::move(goals));
    values.hasCarriedForwardGoals = true;
    values.wheelchairUse = values_.wheelchairUse;
    return snapshotWithValues(std::move(values));
}
