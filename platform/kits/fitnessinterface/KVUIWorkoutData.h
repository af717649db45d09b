#pragma once

// The framework's workout arithmetic the workout screens build on: the
// distance type of an activity, the weighted average heart rate, distance
// splits and the share of sample quantities that falls into date intervals.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/stores/health/XJObject.h"

// Swimming 46 → swimming; hiking, running, walking and the wheelchair paces
// → walking and running; every other type → cycling.
KVUIDistanceType KVUIDistanceTypeForActivityType(int64_t activityType);

// The average of the samples' beats per minute over [start, end], each
// weighted by the time it overlaps the span; samples without length weigh
// alike when none has length. 0 without a sample in the span.
double kvui_weightedAverageHeartRateWithSamplesStartDateEndDate(const std::vector<XJQuantitySampleRef>& samples, const KQDate& start,
                                                                const KQDate& end);

// One piece of a workout cut into equal distances; the last may be shorter.
class KVUIWorkoutSplit : public KQObject {
    KQ_CLASS(KVUIWorkoutSplit, KQObject)

public:
    static std::shared_ptr<const KVUIWorkoutSplit> splitWithDistanceDurationStartDate(double meters, double seconds, KQDate start);
    double distanceInMeters() const { return meters_; }
    double duration() const { return seconds_; }
    const KQDate& startDate() const { return start_; }
    KQDate endDate() const { return start_.dateByAddingTimeInterval(seconds_); }

protected:
    KVUIWorkoutSplit() = default;

private:
    double meters_ = 0, seconds_ = 0;
    KQDate start_;
};
using KVUIWorkoutSplitRef = std::shared_ptr<const KVUIWorkoutSplit>;

// Cuts the distance of the samples (each spread evenly over its span, taken
// in date order) into splits of `metersPerSplit`, the first starting at
// `workoutStartDate`; a remainder above 0 gives a last, shorter split.
// None for a split length of 0 or less.
std::vector<KVUIWorkoutSplitRef> kvui_splitsFromDistanceSamplesDistanceInMetersPerSplitWorkoutStartDate(
    const std::vector<XJQuantitySampleRef>& samples, double metersPerSplit, const KQDate& workoutStartDate);

// One quantity per interval, in interval order: the part of every sample's
// quantity that its overlap with the interval takes (a sample without length
// counts whole where it starts, intervals being half-open). In the samples'
// canonical unit; all nil without samples.
std::vector<XJQuantityRef> KVInterpolateQuantitySamplesOverDateIntervals(const std::vector<XJQuantitySampleRef>& samples,
                                                                         const std::vector<std::pair<KQDate, KQDate>>& intervals);
