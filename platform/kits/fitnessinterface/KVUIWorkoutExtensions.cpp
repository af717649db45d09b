/*
 * Reads facts about a workout from its metadata and its own fields, turning an absent or mistyped
 * value into a neutral answer such as 0, false or a null quantity. Quantities come through
 * kvui_metadataQuantity and mostly go on to valueIn, which checks the unit before converting,
 * while plain numbers are read in place as a KQValue. kvui_completionFactor combines both, with
 * kvui_goalType deciding what is compared. Nothing is cached, so each call reads the workout
 * again.
 */
#include "platform/kits/fitnessinterface/KVUIWorkoutExtensions.h"

#include <cmath>

#include "platform/stores/health/XJQuantity.h"

namespace {
// Metadata comes from any app: a value in a unit of the wrong kind counts as absent.
double valueIn(const XJQuantityRef& quantity, const XJUnitRef& unit) {
    // Both checks guard the conversion, so a null quantity, or a distance asked for in seconds,
    // gives 0.
    return quantity && quantity->isCompatibleWithUnit(*unit) ? quantity->doubleValueForUnit(*unit) : 0;
}
}  // namespace

XJQuantityRef kvui_metadataQuantity(const XJObject& object, const char* key) {
    KQValue value = object.metadata().objectForKey(std::string(key));
    // The cast yields null for an object of another class, so such a value reads as absent too.
    return value.isObject() ? std::dynamic_pointer_cast<const XJQuantity>(value.objectValue()) : nullptr;
}

bool kvui_isIndoor(const XJWorkout& workout) {
    KQValue value = workout.metadata().objectForKey(std::string(XJMetadataKeyIndoorWorkout));
    return value.isNumber() && value.boolValue();
}

int64_t kvui_swimmingLocationType(const XJWorkout& workout) {
    KQValue value = workout.metadata().objectForKey(std::string(XJMetadataKeySwimmingLocationType));
    return value.isNumber() ? value.integerValue() : 0;
}

std::shared_ptr<KVUIWorkoutActivityType> kvui_activityType(const XJWorkout& workout) {
    int64_t location = kvui_swimmingLocationType(workout);
    // The raw reader passes on any integer, so the range is checked before the cast to the enum: a
    // stored 7 becomes 0, not 2.
    if (location < 0 || location > 2) location = 0;
    return KVUIWorkoutActivityType::initWithIdentifier(uint64_t(workout.workoutActivityType()), kvui_isIndoor(workout),
                                                       KVUISwimmingLocationType(location));
}

int64_t kvui_strokeStyle(const XJWorkout& workout) {
    KQValue value = workout.metadata().objectForKey(std::string(XJMetadataKeySwimmingStrokeStyle));
    return value.isNumber() ? value.integerValue() : 0;
}

XJQuantityRef kvui_lapLength(const XJWorkout& workout) {
    auto length = kvui_metadataQuantity(workout, XJMetadataKeyLapLength);
    // The caller gets the quantity in the unit it was written in, with the promise that it
    // converts to metres.
    return length && length->isCompatibleWithUnit(*XJUnit::meterUnit()) ? length : nullptr;
}

XJQuantityRef kvui_totalDistance(const XJWorkout& workout) { return workout.totalDistance(); }

double kvui_duration(const XJWorkout& workout) { return workout.duration(); }

double kvui_averageCadence(const XJWorkout& workout) {
    return valueIn(kvui_metadataQuantity(workout, _XJPrivateMetadataKeyWorkoutAverageCadence), XJUnit::countPerMinuteUnit());
}

double kvui_averagePower(const XJWorkout& workout) {
    // The store knows no power unit: the value is the watts as written.
    auto power = kvui_metadataQuantity(workout, _XJPrivateMetadataKeyWorkoutAveragePower);
    return power && power->unit() ? power->doubleValueForUnit(*power->unit()) : 0;
}

double kvui_totalStepCount(const XJWorkout& workout) {
    return valueIn(kvui_metadataQuantity(workout, _XJPrivateMetadataKeyWorkoutStepCount), XJUnit::countUnit());
}

std::vector<XJWorkoutEventRef> kvui_eventsOfType(const XJWorkout& workout, XJWorkoutEventType type) {
    std::vector<XJWorkoutEventRef> events;
    // Null events are skipped and the workout's order is kept.
    for (const auto& event : workout.workoutEvents())
        if (event && event->type() == type) events.push_back(event);
    return events;
}

bool kvui_isNonzero(const XJQuantity& quantity) {
    return quantity.unit() && quantity.doubleValueForUnit(*quantity.unit()) != 0;
}

int64_t kvui_goalType(const XJWorkout& workout) {
    KQValue value = workout.metadata().objectForKey(std::string(_XJPrivateMetadataKeyWorkoutGoalType));
    int64_t type = value.isNumber() ? value.integerValue() : 0;
    // A stored 4 or -1 is treated as an open goal.
    return type >= 0 && type <= 3 ? type : 0;
}

// The result is not capped: a goal of 5 km gives 0.8 after 4 km (4000 / 5000) and 1.2 after 6 km.
double kvui_completionFactor(const XJWorkout& workout) {
    auto goal = kvui_metadataQuantity(workout, _XJPrivateMetadataKeyWorkoutGoal);
    if (!goal) return 0;
    double reached = 0, wanted = 0;
    switch (kvui_goalType(workout)) {
    case 1:
        // Goal and achievement must be read in the same unit in each case, or the ratio would be
        // off by the conversion factor.
        wanted = valueIn(goal, XJUnit::meterUnit());
        reached = valueIn(workout.totalDistance(), XJUnit::meterUnit());
        break;
    case 2:
        wanted = valueIn(goal, XJUnit::secondUnit());
        reached = workout.duration();
        break;
    case 3:
        wanted = valueIn(goal, XJUnit::kilocalorieUnit());
        reached = valueIn(workout.totalEnergyBurned(), XJUnit::kilocalorieUnit());
        break;
    default: return 0;
    }
    // A goal in a unit of the wrong kind leaves wanted at 0, so this test prevents a division by
    // zero and also drops negative goals.
    return wanted > 0 ? reached / wanted : 0;
}

bool kvui_isConnectedGymWorkout(const XJWorkout& workout) {
    return (workout.device() && workout.device()->isConnectedGymDevice()) ||
           (workout.source() && workout.source()->isConnectedGymSource());
}

double kvui_averagePace(const XJWorkout& workout) {
    KQValue value = workout.metadata().objectForKey(std::string(_XJPrivateMetadataKeyWorkoutAveragePace));
    double pace = value.isNumber() ? value.doubleValue() : 0;
    // Infinity would pass the > 0 test, so it needs the finite check; kvui_hasAveragePace relies
    // on 0 meaning no usable pace.
    return std::isfinite(pace) && pace > 0 ? pace : 0;
}

bool kvui_hasAveragePace(const XJWorkout& workout) { return kvui_averagePace(workout) > 0; }
