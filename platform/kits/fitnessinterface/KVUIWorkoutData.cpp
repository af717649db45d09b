/*
 * Derives workout figures from health samples: an average heart rate, equal-distance splits,
 * amounts per date interval and an activity's distance type. The functions keep no state and do
 * not call one another, though the heart rate and the interval amounts share the overlap helper.
 * Null samples and those with a missing quantity or an incompatible unit are skipped. Distances
 * and interval amounts assume that a sample's quantity accrues evenly over its span.
 */
#include "platform/kits/fitnessinterface/KVUIWorkoutData.h"

#include <algorithm>

#include "platform/stores/health/XJQuantity.h"

KQ_REGISTER_CLASS(KVUIWorkoutSplit)

namespace {

// Seconds the two spans share. [0, 10] and [4, 20] share 6; [0, 10] and [12, 20] come out at -2,
// which is raised to 0.
double overlap(const KQDate& a0, const KQDate& a1, const KQDate& b0, const KQDate& b1) {
    return std::max(0.0, std::min(a1, b1).timeIntervalSinceDate(std::max(a0, b0)));
}

// The first sample with a quantity type sets the unit for the whole list; null when there is none.
XJUnitRef canonicalUnitOf(const std::vector<XJQuantitySampleRef>& samples) {
    for (const auto& sample : samples)
        if (sample && sample->quantityType()) return sample->quantityType()->canonicalUnit();
    return nullptr;
}

}  // namespace

KVUIDistanceType KVUIDistanceTypeForActivityType(int64_t activityType) {
    switch (activityType) {
        case int64_t(KVUIActivityIdentifier::Swimming): return KVUIDistanceType::Swimming;
        case int64_t(KVUIActivityIdentifier::Hiking):
        case int64_t(KVUIActivityIdentifier::Running):
        case int64_t(KVUIActivityIdentifier::Walking):
        case int64_t(KVUIActivityIdentifier::WheelchairWalkPace):
        case int64_t(KVUIActivityIdentifier::WheelchairRunPace): return KVUIDistanceType::WalkingRunning;
        default: return KVUIDistanceType::Cycling;
    }
}

double kvui_weightedAverageHeartRateWithSamplesStartDateEndDate(const std::vector<XJQuantitySampleRef>& samples, const KQDate& start,
                                                                const KQDate& end) {
    auto bpm = XJUnit::unitFromString("count/min");
    double weighted = 0, weight = 0, plain = 0;
    size_t instants = 0;
    for (const auto& sample : samples) {
        if (!sample || !sample->quantity() || !sample->quantity()->isCompatibleWithUnit(*bpm)) continue;
        double value = sample->quantity()->doubleValueForUnit(*bpm);
        double w = overlap(sample->startDate(), sample->endDate(), start, end);
        if (w > 0) {
            // Weighting by seconds lets long samples count for more: 120 over 30 s and 150 over 10
            // s give 5100 / 40 = 127.5, not 135.
            weighted += value * w;
            weight += w;
        } else if (!(sample->startDate() < start) && !(end < sample->startDate())) {
            // No overlap, but a start within the span, both ends included: a sample without
            // length, or one that begins exactly at the end.
            plain += value;
            ++instants;
        }
    }
    // A single sample with real overlap is enough to leave the instant ones out, since they have
    // no time to be weighted by.
    if (weight > 0) return weighted / weight;
    return instants ? plain / double(instants) : 0;
}

std::shared_ptr<const KVUIWorkoutSplit> KVUIWorkoutSplit::splitWithDistanceDurationStartDate(double meters, double seconds, KQDate start) {
    // The constructor is protected, so make_shared needs this local subclass, whose own
    // constructor is public.
    struct Made : KVUIWorkoutSplit {};
    auto split = std::make_shared<Made>();
    split->meters_ = meters;
    split->seconds_ = seconds;
    split->start_ = start;
    return split;
}

std::vector<KVUIWorkoutSplitRef> kvui_splitsFromDistanceSamplesDistanceInMetersPerSplitWorkoutStartDate(
    const std::vector<XJQuantitySampleRef>& input, double metersPerSplit, const KQDate& workoutStartDate) {
    std::vector<KVUIWorkoutSplitRef> splits;
    // Written as a negation so that NaN is refused too. With a length of 0 the loop below would
    // take 0 metres each time and never end.
    if (!(metersPerSplit > 0)) return splits;
    auto meter = XJUnit::meterUnit();
    std::vector<XJQuantitySampleRef> samples;
    for (const auto& s : input)
        if (s && s->quantity() && s->quantity()->isCompatibleWithUnit(*meter)) samples.push_back(s);
    // Boundaries are found by walking forward in time, so order matters; samples with equal starts
    // keep their input order.
    std::stable_sort(samples.begin(), samples.end(),
                     [](const XJQuantitySampleRef& a, const XJQuantitySampleRef& b) { return a->startDate() < b->startDate(); });
    KQDate splitStart = workoutStartDate, lastEnd = workoutStartDate;
    double inSplit = 0;
    for (const auto& sample : samples) {
        double meters = sample->quantity()->doubleValueForUnit(*meter);
        double span = sample->endDate().timeIntervalSinceDate(sample->startDate());
        double used = 0;
        // One sample can close several splits. With 400 m per split, 1000 m over 500 s from the
        // workout's start closes splits at 200 s and 400 s, and 200 m stay open.
        while (meters - used > 0 && inSplit + (meters - used) >= metersPerSplit) {
            double take = metersPerSplit - inSplit;
            used += take;
            // The boundary lies at the used fraction of the sample's span; without a span, every
            // split it closes ends at the sample's start.
            KQDate at = span > 0 ? sample->startDate().dateByAddingTimeInterval(span * used / meters) : sample->startDate();
            splits.push_back(KVUIWorkoutSplit::splitWithDistanceDurationStartDate(metersPerSplit, at.timeIntervalSinceDate(splitStart),
                                                                                  splitStart));
            // The next split starts where this one ended, so a pause between samples counts
            // towards the split open at the time.
            splitStart = at;
            inSplit = 0;
        }
        inSplit += meters - used;
        // Samples may overlap, so the last to start need not be the last to end; the remainder's
        // duration runs to the latest end.
        if (lastEnd < sample->endDate()) lastEnd = sample->endDate();
    }
    // The threshold keeps a rounding leftover from becoming a split of its own.
    if (inSplit > 1e-9)
        splits.push_back(
            KVUIWorkoutSplit::splitWithDistanceDurationStartDate(inSplit, std::max(0.0, lastEnd.timeIntervalSinceDate(splitStart)), splitStart));
    return splits;
}

std::vector<XJQuantityRef> KVInterpolateQuantitySamplesOverDateIntervals(const std::vector<XJQuantitySampleRef>& samples,
                                                                         const std::vector<std::pair<KQDate, KQDate>>& intervals) {
    // Starts with one null per interval, so results match the intervals by index even on the early
    // return.
    std::vector<XJQuantityRef> out(intervals.size());
    auto unit = canonicalUnitOf(samples);
    if (!unit) return out;
    for (size_t i = 0; i < intervals.size(); ++i) {
        const auto& [from, to] = intervals[i];
        double sum = 0;
        for (const auto& sample : samples) {
            if (!sample || !sample->quantity() || !sample->quantity()->isCompatibleWithUnit(*unit)) continue;
            double value = sample->quantity()->doubleValueForUnit(*unit);
            double span = sample->endDate().timeIntervalSinceDate(sample->startDate());
            // A sample of 60 over 10 s that overlaps the interval by 4 s adds 24. One without
            // length adds its whole value, and on a shared boundary it falls to the later
            // interval.
            if (span > 0) sum += value * overlap(sample->startDate(), sample->endDate(), from, to) / span;
            else if (!(sample->startDate() < from) && sample->startDate() < to) sum += value;
        }
        // An interval that no sample touches gets a quantity of 0, not null, once a unit is known.
        out[i] = XJQuantity::quantityWithUnitDoubleValue(unit, sum);
    }
    return out;
}
