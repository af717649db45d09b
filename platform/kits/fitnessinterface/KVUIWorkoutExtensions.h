#pragma once

// The fitness interface's readings of a workout: its activity type with the
// indoor flag and swimming location, and the values kept in its metadata.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/stores/health/XJObject.h"
#include "platform/stores/health/XJWorkoutMetadata.h"

// The quantity under a metadata key; nil when absent or not a quantity.
XJQuantityRef kvui_metadataQuantity(const XJObject& object, const char* key);
// The indoor flag (absent: outdoor).
bool kvui_isIndoor(const XJWorkout& workout);
int64_t kvui_swimmingLocationType(const XJWorkout& workout);
std::shared_ptr<KVUIWorkoutActivityType> kvui_activityType(const XJWorkout& workout);
// 0 without a stroke style.
int64_t kvui_strokeStyle(const XJWorkout& workout);
XJQuantityRef kvui_lapLength(const XJWorkout& workout);
XJQuantityRef kvui_totalDistance(const XJWorkout& workout);
double kvui_duration(const XJWorkout& workout);
// Per minute; in watts; 0 without the value.
double kvui_averageCadence(const XJWorkout& workout);
double kvui_averagePower(const XJWorkout& workout);
double kvui_totalStepCount(const XJWorkout& workout);
std::vector<XJWorkoutEventRef> kvui_eventsOfType(const XJWorkout& workout, XJWorkoutEventType type);
// The goal type (0 open without one) and the fraction of the goal reached
// (1.0 is the whole goal; 0 for an open goal).
int64_t kvui_goalType(const XJWorkout& workout);
double kvui_completionFactor(const XJWorkout& workout);
// Recorded by connected gym equipment (its device or its source).
bool kvui_isConnectedGymWorkout(const XJWorkout& workout);
// The equipment's own average pace, in metres per second; 0 without one.
bool kvui_hasAveragePace(const XJWorkout& workout);
double kvui_averagePace(const XJWorkout& workout);
// Non-zero in its own unit.
bool kvui_isNonzero(const XJQuantity& quantity);
