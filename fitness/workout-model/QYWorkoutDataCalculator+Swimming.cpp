// Swims: distance per stroke style, sets, the dominant stroke style and the
// 100 / 50 / 25 splits.

#include <cfloat>
#include <cmath>
#include <mutex>

#include "fitness/workout-model/QYWorkoutDataCalculator.h"
#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQGroup.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/stores/health/XJWheelchairUseCharacteristicCache.h"

KQ_REGISTER_CLASS(QYWorkoutSwimmingSplit)
KQ_REGISTER_CLASS(QYWorkoutSwimmingSet)

namespace {

// Overlaps, gaps and overflows up to this size count as zero.
constexpr double kEpsilon = DBL_EPSILON;
// Limits the wait for the stroke and distance reads together, not for each of them.
constexpr double kSampleWaitSeconds = 20;

// Unset means that the sample or event carries no numeric style. That differs from style 0, which
// is a value and is counted like the others.
std::optional<int64_t> strokeStyleOf(const KQDictionary& metadata) {
    KQValue style = metadata.objectForKey(std::string(XJMetadataKeySwimmingStrokeStyle));
    if (!style.isNumber()) return std::nullopt;
    return style.integerValue();
}

// Zero for ranges that only touch or lie apart: 0-60 and 60-90 give 0, while 0-60 and 50-90 give
// 10.
double overlapSeconds(const KQDate& a0, const KQDate& a1, const KQDate& b0, const KQDate& b1) {
    return std::max(0.0, std::min(a1, b1).timeIntervalSinceDate(std::max(a0, b0)));
}

// A missing quantity, or one that is not a count, adds no strokes instead of failing in the
// conversion.
double strokesOf(const XJQuantitySample& sample) {
    auto count = XJUnit::countUnit();
    return sample.quantity() && sample.quantity()->isCompatibleWithUnit(*count) ? sample.quantity()->doubleValueForUnit(*count) : 0;
}

// The null check comes first because operator[] would otherwise leave an empty entry for the
// style. The first quantity is stored as it is, later ones are added to it.
void addTo(QYDistanceByStrokeStyle& distances, int64_t style, const XJQuantityRef& quantity) {
    if (!quantity) return;
    auto& entry = distances[style];
    entry = entry ? entry->_quantityByAddingQuantity(*quantity) : quantity;
}

// Keeps a failed read, "(null)", apart from a read that found nothing, "()".
std::string describeSamples(const std::optional<QYSampleList>& samples) {
    if (!samples) return "(null)";
    std::string text = "(";
    for (size_t i = 0; i < samples->size(); ++i) text += (i ? ", " : "") + (*samples)[i]->description();
    return text + ")";
}

}  // namespace

// ---- value objects

std::shared_ptr<QYWorkoutSwimmingSplit> QYWorkoutSwimmingSplit::initWithSplitDelimiterDistanceDistanceInUserUnitStrokeCountDuration(
    int64_t splitDelimiterDistance, double distanceInUserUnit, int64_t strokeCount, double duration) {
    struct Made : QYWorkoutSwimmingSplit {};
    auto split = std::make_shared<Made>();
    split->delimiter_ = splitDelimiterDistance;
    split->distance_ = distanceInUserUnit;
    split->strokes_ = strokeCount;
    split->duration_ = duration;
    return split;
}

// The factor that stretches a partly swum split to its full length. With 40 of 50 swum it is 50 /
// 40 = 1.25, so 20 strokes become 25 and 40 seconds become 50. A full split has the factor 1, and
// a split that holds only rest has 0.
double QYWorkoutSwimmingSplit::_fractionToFillTotalSplitDelimiterDistance() const {
    // Without distance the fraction would be infinite.
    return distance_ > 0 ? double(delimiter_) / distance_ : 0;
}

// Rounds to the nearest whole stroke, halves upward: 18 strokes at 1.25 give 22.5, shown as 23.
int64_t QYWorkoutSwimmingSplit::strokeCountScaledToFillSplit() const {
    return int64_t(std::llround(_fractionToFillTotalSplitDelimiterDistance() * double(strokes_)));
}

double QYWorkoutSwimmingSplit::durationScaledToFillSplit() const { return duration_ * _fractionToFillTotalSplitDelimiterDistance(); }

// Shows the scaled count, so an unfinished last split can be compared with the full ones.
std::string QYWorkoutSwimmingSplit::formattedStrokeCount() const {
    return KVUIFormattingManager::stringWithNumberDecimalPrecision(double(strokeCountScaledToFillSplit()), 1);
}

std::string QYWorkoutSwimmingSplit::formattedPaceWithFormattingManager(const KVUIFormattingManager& manager) const {
    // A split with only rest in it has no pace; the scaled duration would be a misleading zero.
    if (!(distance_ > 0)) return "--";
    return manager.stringWithDurationDurationFormat(durationScaledToFillSplit(), 1);
}

// Prints the unscaled duration and strokes, with the nominal split length rather than the distance
// covered. The split does not store its unit, hence "m/yd".
std::string QYWorkoutSwimmingSplit::description() const {
    return KQFormat("%@: %@ seconds, %@ m/yd, %@ strokes", KQObject::description(), KQFormat("%g", duration_),
                    std::to_string(delimiter_), std::to_string(strokes_));
}

std::shared_ptr<QYWorkoutSwimmingSet> QYWorkoutSwimmingSet::init() {
    struct Made : QYWorkoutSwimmingSet {};
    return std::make_shared<Made>();
}

std::string QYWorkoutSwimmingSet::formattedActiveDurationWithFormattingManager(const KVUIFormattingManager& manager) const {
    return manager.stringWithDurationDurationFormat(_activeDuration(), 3);
}

std::string QYWorkoutSwimmingSet::formattedRestDurationWithFormattingManager(const KVUIFormattingManager& manager) const {
    return manager.stringWithDurationDurationFormat(_restingDuration(), 3);
}

namespace {
// Gives the formatters below a plain number: a missing distance, or one that is not a length,
// becomes 0 meters.
double metersOf(const XJQuantityRef& distance) {
    auto meter = XJUnit::meterUnit();
    return distance && distance->isCompatibleWithUnit(*meter) ? distance->doubleValueForUnit(*meter) : 0;
}
}  // namespace

// Passes the active duration, not the resting one, so that rest at the end of a set does not slow
// its pace.
std::string QYWorkoutSwimmingSet::formattedPaceUsingFormatTypeFormattingManager(int64_t paceFormat,
                                                                               const KVUIFormattingManager& manager) const {
    return manager.swimmingPaceStringWithDistanceDurationPaceFormat(metersOf(distance_), _activeDuration(), paceFormat);
}

std::string QYWorkoutSwimmingSet::formattedStrokeCountUsingFormatTypeFormattingManager(int64_t paceFormat,
                                                                                     const KVUIFormattingManager& manager) const {
    return manager.strokeCountStringWithStrokesDistancePaceFormat(double(strokes_), metersOf(distance_), paceFormat);
}

std::string QYWorkoutSwimmingSet::formattedDistanceValueWithFormattingManager(const KVUIFormattingManager& manager) const {
    return manager.localizedStringWithDistanceInMetersDistanceTypeUnitStyle(metersOf(distance_), KVUIDistanceType::Swimming, 1);
}

std::string QYWorkoutSwimmingSet::formattedDominantStrokeStyle() const { return KVUILocalizedNameForStrokeStyle(style_); }

std::string QYWorkoutSwimmingSet::description() const {
    // Dates are printed as seconds since the reference date, to the millisecond, and so do not
    // depend on locale or time zone.
    return KQFormat("%@: Start: %@; End: %@; Distance: %@; Stroke Count: %@; Stroke Style: %@", KQObject::description(),
                    KQFormat("%.3f", start_.timeIntervalSinceReferenceDate()), KQFormat("%.3f", end_.timeIntervalSinceReferenceDate()),
                    distance_ ? distance_->description() : std::string("(null)"), std::to_string(strokes_), std::to_string(style_));
}

// ---- the shared contract of the swims

template <class Result>
void QYWorkoutDataCalculator::swimResult(const XJWorkoutRef& workout, std::optional<Result> (QYWorkoutCacheContainer::*get)() const,
                                         void (QYWorkoutCacheContainer::*set)(std::optional<Result>),
                                         Result (QYWorkoutDataCalculator::*compute)(const XJWorkoutRef&, KQErrorRef*),
                                         std::function<void(std::optional<Result>, KQErrorRef)> completion) {
    // The four public swim methods differ only in the slot and the compute method they pass in. A
    // null workout returns without calling the completion.
    if (!workout) return;
    auto container = cacheContainerForWorkout(*workout);
    // An empty map or list in the slot counts as cached and is answered at once, on the caller's
    // thread. Only an unset slot leads to a computation.
    if (auto cached = ((*container).*get)()) {
        if (completion) completion(cached, nullptr);
        return;
    }
    std::weak_ptr<QYWorkoutDataCalculator> weak = self();
    // The compute methods can block for up to kSampleWaitSeconds, so they run on a utility queue.
    // The calculator is held only during the computation; if it is gone before that, the result
    // stays unset.
    KQQueue::global(KQQoS::Utility)->async([weak, container, workout, set, compute, completion] {
        std::optional<Result> result;
        if (auto calculator = weak.lock()) result = ((*calculator).*compute)(workout, nullptr);
        KQQueue::main()->async([weak, container, workout, set, completion, result] {
            // The slot is filled before the container is saved, so that the saved copy can include
            // it. Without a result nothing is stored, and the completion gets an unset value with
            // no error.
            if (result) {
                ((*container).*set)(result);
                if (auto calculator = weak.lock()) calculator->saveContainerToCacheForWorkout(container, *workout);
            }
            if (completion) completion(result, nullptr);
        });
    });
}

// Takes the distances from the lap events and the lap length, without reading samples.
void QYWorkoutDataCalculator::swimDistanceByStrokeStyleForWorkoutCompletion(const XJWorkoutRef& workout, DistanceByStyleCompletion completion) {
    swimResult<QYDistanceByStrokeStyle>(workout, &QYWorkoutCacheContainer::swimDistanceByStrokeStyle,
                                        &QYWorkoutCacheContainer::setSwimDistanceByStrokeStyle,
                                        &QYWorkoutDataCalculator::_queue_swimDistanceByStrokeStyleForWorkoutError, std::move(completion));
}

// Pairs stroke samples with distance samples instead of using laps. As the slot is shared with the
// lap-based method, whichever result is stored first for a workout is also what the other one
// returns from then on.
void QYWorkoutDataCalculator::openWaterSwimDistanceByStrokeStyleForWorkoutCompletion(const XJWorkoutRef& workout,
                                                                                   DistanceByStyleCompletion completion) {
    swimResult<QYDistanceByStrokeStyle>(workout, &QYWorkoutCacheContainer::swimDistanceByStrokeStyle,
                                        &QYWorkoutCacheContainer::setSwimDistanceByStrokeStyle,
                                        &QYWorkoutDataCalculator::_queue_openWaterSwimDistanceByStrokeStyleForWorkoutError,
                                        std::move(completion));
}

void QYWorkoutDataCalculator::swimmingSetsForWorkoutCompletion(const XJWorkoutRef& workout, SwimmingSetsCompletion completion) {
    swimResult<QYSwimmingSetList>(workout, &QYWorkoutCacheContainer::swimmingSets, &QYWorkoutCacheContainer::setSwimmingSets,
                                  &QYWorkoutDataCalculator::_queue_swimmingSetsForWorkoutError, std::move(completion));
}

void QYWorkoutDataCalculator::swimmingSplitsForWorkoutCompletion(const XJWorkoutRef& workout, SwimmingSplitsCompletion completion) {
    swimResult<QYSwimmingSplitsByLength>(workout, &QYWorkoutCacheContainer::swimmingSplits, &QYWorkoutCacheContainer::setSwimmingSplits,
                                         &QYWorkoutDataCalculator::_queue_swimmingSplitsForWorkoutError, std::move(completion));
}

// Turns two asynchronous reads into one blocking call for the compute methods. A read that failed
// or came too late is returned as unset. It must stay off the main queue because of the wait.
std::pair<std::optional<QYSampleList>, std::optional<QYSampleList>> QYWorkoutDataCalculator::_strokeAndDistanceSamplesForWorkout(
    const XJWorkoutRef& workout) {
    // Owned jointly by this call and both callbacks, since a callback may arrive after the call
    // has returned.
    struct Reads {
        std::mutex mutex;
        bool closed = false;
        std::optional<QYSampleList> strokes, distances;
    };
    auto reads = std::make_shared<Reads>();
    auto group = KQGroup::create();
    // Entered before the read starts, because its completion may run at once when the samples are
    // cached.
    group->enter();
    strokeSamplesForWorkoutCompletion(workout, [reads, group](std::optional<QYSampleList> samples, KQErrorRef) {
        {
            std::lock_guard lock(reads->mutex);
            // After the timeout the answer is dropped, as the caller already has its copies.
            if (!reads->closed) reads->strokes = std::move(samples);
        }
        group->leave();
    });
    group->enter();
    distanceSamplesForWorkoutCompletion(workout, [reads, group](std::optional<QYSampleList> samples, KQErrorRef) {
        {
            std::lock_guard lock(reads->mutex);
            if (!reads->closed) reads->distances = std::move(samples);
        }
        group->leave();
    });
    group->wait(kSampleWaitSeconds);
    // The lock is held until the return value has been copied, so a callback that arrives at this
    // moment cannot change the lists halfway.
    std::lock_guard lock(reads->mutex);
    reads->closed = true;
    return {reads->strokes, reads->distances};
}

// ---- distance per stroke style

QYDistanceByStrokeStyle QYWorkoutDataCalculator::_queue_swimDistanceByStrokeStyleForWorkoutError(const XJWorkoutRef& workout, KQErrorRef*) {
    // Each lap event adds one lap length to its stroke style. With 25 m laps, four laps of one
    // style and two of another give 100 m and 50 m. Laps without a style add nothing.
    QYDistanceByStrokeStyle distances;
    KQValue length = workout->metadata().objectForKey(std::string(XJMetadataKeyLapLength));
    // The metadata value may be missing or of another type; both end as null and give an empty
    // map, since laps have no distance without it.
    auto lapLength = length.isObject() ? std::dynamic_pointer_cast<const XJQuantity>(length.objectValue()) : nullptr;
    if (!lapLength) return distances;
    for (const auto& event : workout->workoutEvents()) {
        if (!event || event->type() != XJWorkoutEventType::Lap) continue;
        if (auto style = strokeStyleOf(event->metadata())) addTo(distances, *style, lapLength);
    }
    return distances;
}

QYDistanceByStrokeStyle QYWorkoutDataCalculator::_queue_openWaterSwimDistanceByStrokeStyleForWorkoutError(const XJWorkoutRef& workout,
                                                                                                         KQErrorRef*) {
    // Here the style comes from the stroke samples and the length from the distance samples, so
    // the two lists are read as pairs.
    auto [strokes, distances] = _strokeAndDistanceSamplesForWorkout(workout);
    KQLogDefault(XJLogActivity(), "Stroke samples: %@", describeSamples(strokes));
    KQLogDefault(XJLogActivity(), "Distance samples: %@", describeSamples(distances));
    QYDistanceByStrokeStyle result;
    const QYSampleList noSamples;
    const auto& strokeList = strokes ? *strokes : noSamples;
    const auto& distanceList = distances ? *distances : noSamples;
    // Sample i of one list belongs to sample i of the other, and the shorter list sets the end. If
    // either read failed, its list counts as empty and the result is an empty map.
    for (size_t i = 0; i < strokeList.size() && i < distanceList.size(); ++i) {
        auto style = strokeStyleOf(strokeList[i]->metadata());
        if (!style) break;
        addTo(result, *style, distanceList[i]->quantity());
    }
    return result;
}

// ---- sets

int64_t QYWorkoutDataCalculator::_queue_strokeStyleForStrokeSamples(const QYSampleList& strokeSamples) {
    // Picks the style that clearly prevails. Samples without a style are left out of both the
    // counts and the total; if none has a style the answer is 0, and if no style prevails it is 1.
    std::map<int64_t, int64_t> counts;
    int64_t styled = 0;
    for (const auto& sample : strokeSamples)
        if (auto style = sample ? strokeStyleOf(sample->metadata()) : std::nullopt) {
            ++counts[*style];
            ++styled;
        }
    if (counts.empty()) return 0;
    if (counts.size() == 1) return counts.begin()->first;
    const float total = float(styled);
    // 2 and 11 widened by the single-precision epsilon: among 3 to 10 samples one of another style is forgiven.
    const float divisor = (total > 2.0000001192092896f && total < 10.99999988079071f) ? total - 1 : total;
    // A style must exceed 0.9 of the divisor. With 10 samples split 9 to 1 the divisor is 9 and 9
    // / 9 passes; split 8 to 2, 8 / 9 is about 0.89 and the answer is 1. With 11 samples the full
    // total is used, and 10 / 11 is about 0.91, which passes. Two styles cannot both pass, so the
    // order of the map does not matter.
    for (const auto& [style, count] : counts)
        if (float(count) / divisor > 0.9f) return style;
    return 1;
}

QYSwimmingSetList QYWorkoutDataCalculator::_queue_swimmingSetsForWorkoutError(const XJWorkoutRef& workout, KQErrorRef*) {
    // One set is made for each segment event that is kept, in event order. A failed read counts as
    // an empty pool, so the sets still appear, with zero strokes or distance.
    auto [strokes, distances] = _strokeAndDistanceSamplesForWorkout(workout);
    QYSampleList strokePool = strokes.value_or(QYSampleList{}), distancePool = distances.value_or(QYSampleList{});
    std::vector<XJWorkoutEventRef> segments;
    for (const auto& event : workout->workoutEvents()) {
        if (!event || event->type() != XJWorkoutEventType::Segment) continue;
        KQValue subtype = event->metadata().objectForKey(std::string(KVUIPrivateMetadataKeySegmentEventSubtype));
        // Segment events with subtype 1 do not form sets; those without a numeric subtype do.
        if (subtype.isNumber() && subtype.integerValue() == 1) continue;
        segments.push_back(event);
    }
    // Takes the pool's samples that overlap the event, so each counts for one set only.
    auto take = [](QYSampleList& pool, const XJWorkoutEvent& event) {
        // The order within each list is kept. A sample that overlaps two events goes to the one
        // handled first, and one that overlaps none stays in the pool and is not counted.
        QYSampleList taken, kept;
        for (const auto& sample : pool)
            (overlapSeconds(sample->startDate(), sample->endDate(), event.startDate(), event.endDate()) > kEpsilon ? taken : kept)
                .push_back(sample);
        pool.swap(kept);
        return taken;
    };
    QYSwimmingSetList sets;
    for (size_t i = 0; i < segments.size(); ++i) {
        const auto& event = *segments[i];
        auto setStrokes = take(strokePool, event);
        auto setDistances = take(distancePool, event);
        auto set = QYWorkoutSwimmingSet::init();
        set->setStartDate(event.startDate());
        set->setMovementEndDate(event.endDate());
        // The set lasts until the next one starts, so the pause after the movement belongs to it.
        // For events 0-60 and 80-140 the first set ends at 80 with its movement ending at 60, and
        // the last set ends with its own event at 140.
        set->setEndDate(i + 1 < segments.size() ? segments[i + 1]->startDate() : event.endDate());
        // Added up as fractions and rounded once. Three samples of 0.4 give 1.2 and so 1 stroke;
        // rounding each first would give 0.
        double strokeSum = 0;
        for (const auto& s : setStrokes) strokeSum += strokesOf(*s);
        set->setStrokeCount(int64_t(std::llround(strokeSum)));
        // Starting from zero meters gives a set without distance samples a real distance of 0
        // instead of a null one.
        XJQuantityRef distance = XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnit(), 0);
        for (const auto& d : setDistances)
            if (d->quantity()) distance = distance->_quantityByAddingQuantity(*d->quantity());
        set->setDistance(distance);
        // Judged from this set's samples alone, so neighboring sets can have different styles.
        set->setDominantStrokeStyle(_queue_strokeStyleForStrokeSamples(setStrokes));
        sets.push_back(set);
    }
    return sets;
}

// ---- splits

QYSwimmingSplitsByLength QYWorkoutDataCalculator::_queue_swimmingSplitsForWorkoutError(const XJWorkoutRef& workout, KQErrorRef*) {
    // The splits need one stroke sample for each distance sample, paired by index. Lists of equal
    // size are taken as already paired; otherwise they are either rebuilt here or given up.
    auto [strokes, distances] = _strokeAndDistanceSamplesForWorkout(workout);
    size_t strokeCount = strokes ? strokes->size() : 0, distanceCount = distances ? distances->size() : 0;
    if (strokeCount != distanceCount) {
        KQValue location = workout->metadata().objectForKey(std::string(XJMetadataKeySwimmingLocationType));
        // Only location type 2 goes on with unequal lists. For the others the pairs cannot be
        // trusted, so the result is an empty map, which swimResult stores like any other result.
        if (!(location.isNumber() && location.integerValue() == 2)) {
            KQLogError(XJLogWorkouts(), "Differing count of distance and stroke count samples found! Bailing out of splits calculation.");
            return {};
        }
        KQLogDefault(XJLogWorkouts(), "Open water swim with differing count of distance and stroke count samples. Adding empty stroke samples.");
        // Will hold exactly one stroke sample per distance sample, in the same order, so that
        // index i means the same stretch of the swim in both lists.
        QYSampleList rebuilt;
        const QYSampleList noSamples;
        const auto& strokeList = strokes ? *strokes : noSamples;
        auto strokeType = XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierSwimmingStrokeCount);
        for (const auto& d : distances ? *distances : noSamples) {
            double length = d->endDate().timeIntervalSinceDate(d->startDate());
            XJQuantitySampleRef match;
            // A stroke sample matches if it covers more than 90 percent of the distance sample:
            // for one of 10 seconds an overlap of 9.5 is enough and 8 is not. A distance sample of
            // no length can match nothing and gets the placeholder.
            if (length > kEpsilon)
                for (const auto& s : strokeList)
                    if (overlapSeconds(s->startDate(), s->endDate(), d->startDate(), d->endDate()) > 0.9 * length) {
                        match = s;
                        break;
                    }
            // The placeholder covers the same dates with zero strokes, so the distance still
            // counts and the later pairs do not shift.
            if (!match)
                match = XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
                    strokeType, XJQuantity::quantityWithUnitDoubleValue(XJUnit::countUnit(), 0), d->startDate(), d->endDate(),
                    {nullptr, KQDictionary{{std::string(XJMetadataKeySwimmingStrokeStyle), int64_t(0)}}, nullptr, std::nullopt});
            rebuilt.push_back(match);
        }
        // Also set when the stroke read had failed, so a swim with distances alone still gets
        // splits.
        strokes = rebuilt;
    }
    auto unit = units_ ? units_->userDistanceUnitForDistanceType(KVUIDistanceType::Swimming) : XJUnit::meterUnit();
    QYSwimmingSplitsByLength result;
    // Each length is worked out from the samples again, not built from the shorter splits. A
    // length without a result gets no key, so without distance samples the map stays empty.
    for (int64_t length : {100, 50, 25}) {
        auto delimiter = XJQuantity::quantityWithUnitDoubleValue(unit, double(length));
        if (auto splits = _swimmingSplitsForWorkoutDistanceSamplesStrokeSamplesForDelimeterUnitSplitDelimiter(*workout, distances, strokes,
                                                                                                             *unit, *delimiter))
            result[length] = *splits;
    }
    return result;
}

std::optional<QYSwimmingSplitList> QYWorkoutDataCalculator::_swimmingSplitsForWorkoutDistanceSamplesStrokeSamplesForDelimeterUnitSplitDelimiter(
    const XJWorkout& workout, const std::optional<QYSampleList>& distances, const std::optional<QYSampleList>& strokes, const XJUnit& unit,
    const XJQuantity& splitDelimiter) const {
    if (!distances || !strokes) {
        KQLogError(XJLogWorkouts(), "Cannot calculate splits for nil distance samples or stroke samples");
        return std::nullopt;
    }
    // Checked before front() and back() are used below, which need at least one sample.
    if (distances->empty()) {
        KQLogError(XJLogWorkouts(), "Cannot calculate splits for empty distance samples");
        return std::nullopt;
    }
    const double length = splitDelimiter.doubleValueForUnit(unit);
    QYSwimmingSplitList splits;
    // Adds time without distance or strokes to the split that is current at that moment. Only
    // active time counts, so a gap that lies wholly in a pause adds nothing.
    auto rest = [&](const KQDate& from, const KQDate& to) {
        double gap = _activeWorkoutElapsedTimeFromDateToDateForWorkout(from, to, workout);
        if (gap > kEpsilon) _updateSplitsWithDistanceDurationStrokeCountSplitDelimiterInUserUnit(splits, 0, gap, 0, length);
    };
    // The lead-in, the gaps and the tail are added in time order, because each call extends the
    // last split. In a fully active workout 0-90 with samples at 10-40 and 50-80, three rests of
    // 10 seconds and two swims of 30 add up to the whole 90.
    rest(workout.startDate(), distances->front()->startDate());
    for (size_t i = 0; i < distances->size(); ++i) {
        const auto& d = (*distances)[i];
        if (i > 0) rest((*distances)[i - 1]->endDate(), d->startDate());
        // Despite its name this value is in the split's own unit, which can be yards. The split
        // length is in the same unit, so the two can be compared directly.
        double meters = d->quantity() && d->quantity()->isCompatibleWithUnit(unit) ? d->quantity()->doubleValueForUnit(unit) : 0;
        // Fractions of a stroke are cut off here, and a distance sample without a partner counts
        // zero strokes.
        int64_t strokeCount = i < strokes->size() ? int64_t(std::trunc(strokesOf(*(*strokes)[i]))) : 0;
        _updateSplitsWithDistanceDurationStrokeCountSplitDelimiterInUserUnit(
            splits, meters, _activeWorkoutElapsedTimeFromDateToDateForWorkout(d->startDate(), d->endDate(), workout), strokeCount, length);
    }
    rest(distances->back()->endDate(), workout.endDate());
    return splits;
}

// Adds one stretch of swimming or rest to the list. It fills the last split first, then appends
// full splits and at most one partial split, so only the last split can be unfinished. Time and
// strokes are shared out by distance, as if the pace were even over the stretch.
void QYWorkoutDataCalculator::_updateSplitsWithDistanceDurationStrokeCountSplitDelimiterInUserUnit(QYSwimmingSplitList& splits,
                                                                                                   double distance, double duration,
                                                                                                   int64_t strokes, double length) {
    // The whole number is the split's nominal length for scaling and text; the arithmetic below
    // uses the exact length.
    const auto delimiter = int64_t(std::trunc(length));
    // The first call may be a rest before any swimming, and it too needs a split to go into.
    if (splits.empty())
        splits.push_back(QYWorkoutSwimmingSplit::initWithSplitDelimiterDistanceDistanceInUserUnitStrokeCountDuration(delimiter, 0, 0, 0));
    // Copies the pointer, not the split, so the setters below change the object in the list.
    auto last = splits.back();
    double room = length - last->distanceInUserUnit();
    double overflow = distance - room;
    // The stretch fits. With 30 of 50 filled, another 20 gives an overflow of 0 and fills the
    // split exactly, without opening a new one. A rest that follows is therefore added to the
    // split just finished, not to the next.
    if (overflow <= kEpsilon) {
        last->setDistanceInUserUnit(last->distanceInUserUnit() + distance);
        last->setDuration(last->duration() + duration);
        last->setStrokeCount(last->strokeCount() + strokes);
        return;
    }
    const double s = double(strokes);
    // The share of the stretch that fills the last split. With length 50, 30 already filled and a
    // stretch of 80 in 60 seconds with 40 strokes, the room is 20 and f is 20 / 80 = 0.25, which
    // adds 15 seconds and 10 strokes.
    double f = room / distance;
    last->setDistanceInUserUnit(last->distanceInUserUnit() + f * distance);
    last->setDuration(last->duration() + f * duration);
    last->setStrokeCount(int64_t(std::trunc(double(last->strokeCount()) + f * s)));
    double left = distance - f * distance;
    // Whole splits that fit in what is left. In the same example 80 - 20 = 60 is left and 60 / 50
    // gives one full split, with 50 / 80 of the stretch: 37.5 seconds and 25 strokes.
    auto full = int64_t(std::floor(left / length));
    for (int64_t i = 0; i < full; ++i)
        splits.push_back(QYWorkoutSwimmingSplit::initWithSplitDelimiterDistanceDistanceInUserUnitStrokeCountDuration(
            delimiter, length, int64_t(std::llround(length / distance * s)), length / distance * duration));
    // The example leaves 60 - 50 = 10, which carries 7.5 seconds and 5 strokes; the three parts
    // add up to the 60 seconds and 40 strokes again. Since whole splits were taken out, the
    // remainder should lie between 0 and the length. The two checks only log and do not stop the
    // work.
    double remainder = left - double(full) * length;
    if (remainder < 0) KQLogError(XJLogWorkouts(), "Remainder distance should never be negative");
    if (remainder > length)
        KQLogError(XJLogWorkouts(), "Remainder should not be greater than splitDelimiter, should have been apportioned to its own split");
    // Opens a new split only for more than 0.01 of a unit, so that a rounding residue does not
    // appear as a split of its own. The next call goes on filling this one.
    if (remainder > 0.01)
        splits.push_back(QYWorkoutSwimmingSplit::initWithSplitDelimiterDistanceDistanceInUserUnitStrokeCountDuration(
            delimiter, remainder, int64_t(std::llround(remainder / distance * s)), remainder / distance * duration));
}
