/*
 * Holds the recorded figures of one swim split and one swim set and turns them into display text
 * on request. Setters only store, so the results follow whatever values are present at the call.
 * The split keeps its duration as a plain number, while the set derives an active and a resting
 * duration from three dates. Formatters that need the formatting manager take it as an argument,
 * so neither object holds on to one.
 */
#pragma once

// The value objects of a swim: one split of equal distance (100, 50 or 25
// of the user's swimming unit) and one set between the watch's segment
// events, with their formatted values.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/stores/health/XJQuantity.h"

class QYWorkoutSwimmingSplit : public KQObject {
    KQ_CLASS(QYWorkoutSwimmingSplit, KQObject)

public:
    static std::shared_ptr<QYWorkoutSwimmingSplit> initWithSplitDelimiterDistanceDistanceInUserUnitStrokeCountDuration(
        int64_t splitDelimiterDistance, double distanceInUserUnit, int64_t strokeCount, double duration);

    // In the same unit as the split's distance, so the two can be compared without a conversion.
    int64_t splitDelimiterDistance() const { return delimiter_; }
    void setSplitDelimiterDistance(int64_t value) { delimiter_ = value; }
    double distanceInUserUnit() const { return distance_; }
    void setDistanceInUserUnit(double value) { distance_ = value; }
    int64_t strokeCount() const { return strokes_; }
    void setStrokeCount(int64_t value) { strokes_ = value; }
    double duration() const { return duration_; }
    void setDuration(double value) { duration_ = value; }

    // 0 for a split without distance, whose pace is not shown.
    double _fractionToFillTotalSplitDelimiterDistance() const;
    // Const, like the scaled duration below: the recorded count stays as it was set.
    int64_t strokeCountScaledToFillSplit() const;
    double durationScaledToFillSplit() const;

    std::string formattedStrokeCount() const;
    // "--" for a split without distance.
    std::string formattedPaceWithFormattingManager(const KVUIFormattingManager& manager) const;
    std::string description() const override;

protected:
    QYWorkoutSwimmingSplit() = default;

private:
    int64_t delimiter_ = 0;
    double distance_ = 0;
    int64_t strokes_ = 0;
    double duration_ = 0;
};
using QYWorkoutSwimmingSplitRef = std::shared_ptr<QYWorkoutSwimmingSplit>;

class QYWorkoutSwimmingSet : public KQObject {
    KQ_CLASS(QYWorkoutSwimmingSet, KQObject)

public:
    static std::shared_ptr<QYWorkoutSwimmingSet> init();

    const KQDate& startDate() const { return start_; }
    void setStartDate(KQDate date) { start_ = date; }
    // The point where movement ends and rest begins. It has to lie between the start and end
    // dates, because both durations are plain differences and turn negative otherwise.
    const KQDate& movementEndDate() const { return movementEnd_; }
    void setMovementEndDate(KQDate date) { movementEnd_ = date; }
    const KQDate& endDate() const { return end_; }
    void setEndDate(KQDate date) { end_ = date; }
    int64_t dominantStrokeStyle() const { return style_; }
    void setDominantStrokeStyle(int64_t style) { style_ = style; }
    int64_t strokeCount() const { return strokes_; }
    void setStrokeCount(int64_t count) { strokes_ = count; }
    // Null until a distance is set.
    const XJQuantityRef& distance() const { return distance_; }
    void setDistance(XJQuantityRef distance) { distance_ = std::move(distance); }

    // A set that starts at 0 s, stops moving at 40 s and ends at 60 s has 40 s active and 20 s
    // resting; the two add up to the whole span.
    double _activeDuration() const { return movementEnd_.timeIntervalSinceDate(start_); }
    double _restingDuration() const { return end_.timeIntervalSinceDate(movementEnd_); }

    std::string formattedActiveDurationWithFormattingManager(const KVUIFormattingManager& manager) const;
    std::string formattedRestDurationWithFormattingManager(const KVUIFormattingManager& manager) const;
    std::string formattedPaceUsingFormatTypeFormattingManager(int64_t paceFormat, const KVUIFormattingManager& manager) const;
    std::string formattedStrokeCountUsingFormatTypeFormattingManager(int64_t paceFormat, const KVUIFormattingManager& manager) const;
    std::string formattedDominantStrokeStyle() const;
    // The distance in the user's swimming unit, with the unit.
    std::string formattedDistanceValueWithFormattingManager(const KVUIFormattingManager& manager) const;
    std::string description() const override;

protected:
    QYWorkoutSwimmingSet() = default;

private:
    // All three dates have to be set before either duration means anything.
    KQDate start_, movementEnd_, end_;
    int64_t style_ = 0;
    int64_t strokes_ = 0;
    XJQuantityRef distance_;
};
using QYWorkoutSwimmingSetRef = std::shared_ptr<QYWorkoutSwimmingSet>;
