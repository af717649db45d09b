// Distance splits and marker segments of the workout data calculator.

#include <cfloat>
#include <cmath>
#include <mutex>

#include "fitness/workout-model/QYWorkoutDataCalculator.h"
#include "platform/dispatch/KQGroup.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQLocale.h"
#include "platform/intl/KQNumberFormatter.h"
#include "platform/kits/fitnessinterface/KVUIWorkoutData.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJObjectType.h"

KQ_REGISTER_CLASS(QYWorkoutSegment)

namespace {

// A marker with no subtype, or a null one, passes. If a subtype is present it must be the number
// 1; a string or another number rejects the marker.
bool isUserMarker(const XJWorkoutEvent& event) {
    if (event.type() != XJWorkoutEventType::Marker) return false;
    KQValue subtype = event.metadata().objectForKey(std::string(KVUIPrivateMetadataKeyMarkerEventSubtype));
    if (subtype.isNil() || subtype.isNull()) return true;
    return subtype.isNumber() && subtype.integerValue() == 1;
}

// The static is set up once, even when several threads arrive together. Use it through
// decimalText, which holds the lock that formatting needs.
std::shared_ptr<KQNumberFormatter> decimalNumberFormatter() {
    static std::shared_ptr<KQNumberFormatter> formatter = [] {
        auto made = KQNumberFormatter::init();
        made->setNumberStyle(KQNumberFormatterStyle::Decimal);
        made->setMinimumFractionDigits(0);
        made->setMaximumFractionDigits(2);
        return made;
    }();
    return formatter;
}

// Gives at most two fraction digits and no padding zeros, so 3.5 keeps one digit and 4.0 has none.
// Empty text comes back if the formatter yields no string.
std::string decimalText(double value) {
    static std::mutex mutex;  // the shared formatter is not safe to use from two threads
    std::lock_guard lock(mutex);
    return decimalNumberFormatter()->stringFromNumber(KQDecimalNumber::fromDouble(value)).value_or("");
}

// Later start to earlier end, cut off at zero. For 10-20 and 15-30 that is 20 - 15 = 5 seconds;
// for 10-20 and 25-30 it would be -5, so the result is 0.
double overlapSeconds(const KQDate& a0, const KQDate& a1, const KQDate& b0, const KQDate& b1) {
    return std::max(0.0, std::min(a1, b1).timeIntervalSinceDate(std::max(a0, b0)));
}

}  // namespace

// ---- segments as values

std::shared_ptr<QYWorkoutSegment> QYWorkoutSegment::init() {
    // The local subclass gives make_shared a constructor it can call, and the pointer is handed
    // out as the base type.
    struct Made : QYWorkoutSegment {};
    return std::make_shared<Made>();
}

// elapsed_ holds active seconds, as summed by the calculator, so a segment that spans a pause
// shows less than its date range.
std::string QYWorkoutSegment::formattedDurationValueWithFormattingManager(const KVUIFormattingManager& manager) const {
    return manager.stringWithDurationDurationFormat(elapsed_, 3);
}

// The unit is checked before converting, and a missing or incompatible energy is shown as zero.
// The calculator fills in energy only for workouts without distance and pace, so zero is normal
// for the others.
std::string QYWorkoutSegment::formattedActiveEnergyValueForUnit(const XJUnit& unit) const {
    double value = energy_ && energy_->isCompatibleWithUnit(unit) ? energy_->doubleValueForUnit(unit) : 0;
    return KVUIFormattingManager::stringWithNumberDecimalPrecision(value, 1);
}

std::string QYWorkoutSegment::formattedDistanceValueForUnit(const XJUnit& unit) const {
    double value = distance_ && distance_->isCompatibleWithUnit(unit) ? distance_->doubleValueForUnit(unit) : 0;
    return decimalText(value);
}

std::string QYWorkoutSegment::formattedPaceUsingFormatTypeFormattingManager(int64_t paceFormat, const KVUIFormattingManager& manager) const {
    // With no active time the pace falls back to the full span between the dates, rather than
    // being worked out from a zero duration.
    double seconds = std::fabs(elapsed_) < DBL_EPSILON ? end_.timeIntervalSinceDate(start_) : elapsed_;
    return manager.localizedPaceStringWithDistanceOverDurationPaceFormat(distance_, seconds, paceFormat);
}

std::string QYWorkoutSegment::description() const {
    // Uses kilocalories and miles whatever the user prefers. Seconds become minutes, so 90 reads
    // as 1.5.
    return KQFormat("%@: Duration: %@ min; Energy: %@; Distance: %@", KQObject::description(), decimalText(elapsed_ / 60),
                    formattedActiveEnergyValueForUnit(*XJUnit::kilocalorieUnit()), formattedDistanceValueForUnit(*XJUnit::mileUnit()));
}

// ---- distance splits

void QYWorkoutDataCalculator::splitsForWorkoutCompletion(const XJWorkoutRef& workout, SplitsCompletion completion) {
    // A null workout returns without calling the completion. Cached splits are answered at once on
    // the caller's thread; computed ones arrive later on the main queue.
    if (!workout) return;
    auto container = cacheContainerForWorkout(*workout);
    const int64_t activity = workout->workoutActivityType();
    auto unit = units_ ? units_->userDistanceUnitForDistanceType(KVUIDistanceTypeForActivityType(activity)) : XJUnit::meterUnit();
    // Splits depend on the unit they were cut in, so they are reused only if that unit equals the
    // current one. After a change of unit they are computed again and replace the old ones.
    if (auto cached = container->splits()) {
        auto cachedUnit = container->userPreferredDistanceUnit();
        if (cachedUnit && unit && cachedUnit->isEqual(*unit)) {
            if (completion) completion(cached, nullptr);
            return;
        }
    }
    // One split is one unit long, or 100 units for activity 46, converted to meters. With miles
    // that is 1609.344 m; with yards and activity 46 it is 91.44 m.
    double splitMeters = XJQuantity::quantityWithUnitDoubleValue(unit, activity == 46 ? 100 : 1)->doubleValueForUnit(*XJUnit::meterUnit());
    // For these activities the samples are first expanded from their series; the others are split
    // from the samples as they are.
    bool expands = activity == 37 || activity == 52 || activity == 13;
    // Pending work does not keep the calculator alive. The container and the store are captured
    // strongly, so a result can still be stored and delivered after it is gone.
    std::weak_ptr<QYWorkoutDataCalculator> weak = self();
    auto store = store_;
    // Common end of the success and failure paths, run on the main queue in both. The unit is
    // stored with the splits so that the next cache check can match it, and both are set before
    // the container is saved. A failure leaves the slots alone, so a later call tries again.
    auto deliver = [weak, container, workout, unit, completion](std::optional<QYSplitList> splits, KQErrorRef error) {
        if (splits) {
            container->setSplits(splits);
            container->setUserPreferredDistanceUnit(unit);
            if (auto calculator = weak.lock()) calculator->saveContainerToCacheForWorkout(container, *workout);
        }
        if (completion) completion(splits, error);
    };
    distanceSamplesForWorkoutCompletion(workout, [weak, store, workout, expands, splitMeters, deliver](std::optional<QYSampleList> samples,
                                                                                                      KQErrorRef error) {
        if (!samples) {
            // The sample callback may run on another thread, so even a failure is moved to the
            // main queue.
            KQQueue::main()->async([deliver, error] { deliver(std::nullopt, error); });
            return;
        }
        // The series expansion blocks while it waits: off the main queue.
        KQQueue::global(KQQoS::Utility)->async([weak, store, workout, expands, splitMeters, deliver, samples] {
            QYSampleList used = *samples;
            if (expands)
                if (auto calculator = weak.lock()) used = calculator->_extractAllSamplesFromSeriesInSamplesHealthStore(used, store);
            auto splits = kvui_splitsFromDistanceSamplesDistanceInMetersPerSplitWorkoutStartDate(used, splitMeters, workout->startDate());
            KQQueue::main()->async([deliver, splits] { deliver(splits, nullptr); });
        });
    });
}

// ---- segments

std::vector<XJWorkoutEventRef> QYWorkoutDataCalculator::_testMarkersForWorkout(const XJWorkout& workout) const {
    // Puts two markers at one third and two thirds of the workout: for 30 minutes they fall at 10
    // and 20, which gives three segments of 10 minutes each.
    double length = workout.endDate().timeIntervalSinceDate(workout.startDate());
    KQDictionary metadata{{std::string(KVUIPrivateMetadataKeyMarkerEventSubtype), int64_t(1)}};
    std::vector<XJWorkoutEventRef> markers;
    for (double part : {length / 3, 2 * length / 3}) {
        KQDate at = workout.startDate().dateByAddingTimeInterval(part);
        markers.push_back(XJWorkoutEvent::workoutEventWithTypeStartEnd(XJWorkoutEventType::Marker, at, at, metadata));
    }
    return markers;
}

void QYWorkoutDataCalculator::segmentsForWorkoutCompletion(const XJWorkoutRef& workout, SegmentsCompletion completion) {
    // A null workout gets no answer. Cached segments are returned at once, and an empty cached
    // list is a valid answer too.
    if (!workout) return;
    auto container = cacheContainerForWorkout(*workout);
    if (auto cached = container->segments()) {
        if (completion) completion(cached, nullptr);
        return;
    }
    std::vector<XJWorkoutEventRef> markers;
    // When the flag is set, the workout's own events are not looked at.
    if (fakeMarkers_) {
        markers = _testMarkersForWorkout(*workout);
    } else {
        for (const auto& event : workout->workoutEvents())
            if (event && isUserMarker(*event)) markers.push_back(event);
    }
    // No markers means no segments. The empty list is stored, so the next call ends at the cache
    // check, and the completion runs right here without a queue hop.
    if (markers.empty()) {
        container->setSegments(QYSegmentList{});
        saveContainerToCacheForWorkout(container, *workout);
        if (completion) completion(QYSegmentList{}, nullptr);
        return;
    }
    std::weak_ptr<QYWorkoutDataCalculator> weak = self();
    // The computation below blocks while it waits for queries, so it must not run on the main
    // queue.
    KQQueue::global(KQQoS::Utility)->async([weak, container, workout, markers, completion] {
        auto calculator = weak.lock();
        KQErrorRef error;
        std::optional<QYSegmentList> segments;
        // If the calculator is already gone, segments stays unset: the slot is left alone and the
        // completion gets neither a list nor an error.
        if (calculator) segments = calculator->_queue_segmentsForWorkoutMarkerEventsError(workout, markers, &error);
        // Gives up the strong reference before the hop, so that this task does not prolong the
        // calculator's life.
        calculator.reset();
        KQQueue::main()->async([weak, container, workout, completion, segments, error] {
            if (segments) {
                container->setSegments(segments);
                if (auto calculator = weak.lock()) calculator->saveContainerToCacheForWorkout(container, *workout);
            }
            if (completion) completion(segments, error);
        });
    });
}

QYSegmentList QYWorkoutDataCalculator::_queue_segmentsForWorkoutMarkerEventsError(const XJWorkoutRef& workout,
                                                                                  const std::vector<XJWorkoutEventRef>& markers,
                                                                                  KQErrorRef* errorOut) {
    // Cuts the workout at its markers, sets the active time of each piece, then waits for queries
    // to fill in distance or energy. The start moves forward with each cut, so markers are
    // expected in time order; one that lies before the last cut is ignored.
    QYSegmentList segments;
    KQDate start = workout->startDate();
    const KQDate end = workout->endDate();
    auto append = [&](KQDate from, KQDate to) {
        auto segment = QYWorkoutSegment::init();
        segment->setStartDate(from);
        segment->setEndDate(to);
        segments.push_back(segment);
    };
    for (const auto& marker : markers) {
        if (!marker) continue;
        KQDate at = marker->startDate();
        // A marker outside the workout would give a segment that ends before it starts.
        if (at < workout->startDate() || end < at) continue;
        // A cut needs a gap that rounds to at least one second, so repeated markers give no empty
        // segments. In a 600-second workout with markers at 200, 200.3 and 600, the second gap of
        // 0.3 rounds to 0, which leaves 0-200 and 200-600.
        if (std::round(at.timeIntervalSinceDate(start)) >= 1) {
            append(start, at);
            start = at;
        }
    }
    // The rest of the workout after the last cut. A marker exactly at the end leaves nothing to
    // add.
    if (start < end) append(start, end);
    // A single piece would just be the whole workout, so it counts as having no segments.
    if (segments.size() < 2) return {};

    // Active time is the sum of the overlaps with the active periods. For a segment 50-200 and
    // periods 0-100 and 160-300 that is 50 + 40 = 90 seconds, not 150.
    std::vector<std::pair<KQDate, KQDate>> active;
    workout->_enumerateActiveTimePeriods([&](const KQDate& from, const KQDate& to) { active.emplace_back(from, to); });
    for (const auto& segment : segments) {
        double seconds = 0;
        for (const auto& [from, to] : active) seconds += overlapSeconds(segment->startDate(), segment->endDate(), from, to);
        segment->setElapsedTime(seconds);
    }

    // Handlers write only while the wait lasts; later answers are dropped.
    struct Values {
        std::mutex mutex;
        bool closed = false;
        KQErrorRef error;
    };
    // Shared ownership matters here: a query may answer after the wait has timed out and this
    // method has returned, and its handler still needs the mutex and the flag.
    auto values = std::make_shared<Values>();
    auto group = KQGroup::create();
    // A workout gets either energy or distance on its segments, not both. Energy takes one query
    // per segment, distance a single read of all samples.
    if (!_workoutSupportsDistanceAndPace(*workout)) {
        auto type = XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierActiveEnergyBurned);
        for (const auto& segment : segments) {
            auto predicate = KQPredicate::andPredicateWithSubpredicates(
                {XJQuery::predicateForObjectsFromWorkout(*workout),
                 XJQuery::predicateForSamplesWithStartDateEndDateOptions(segment->startDate(), segment->endDate(), XJQueryOptionStrictStartDate)});
            // Entered before the query starts, so the group cannot look finished while an answer
            // is due.
            group->enter();
            auto query = XJStatisticsQuery::initWithQuantityTypeQuantitySamplePredicateOptionsCompletionHandler(
                type, predicate, XJStatisticsOptionCumulativeSum,
                [values, group, segment](const std::shared_ptr<XJStatisticsQuery>&, XJStatisticsRef statistics, KQErrorRef error) {
                    {
                        std::lock_guard lock(values->mutex);
                        if (!values->closed) {
                            // An error leaves this segment's energy unset and does not touch the
                            // other segments; with several errors the last one is kept. No
                            // statistics and no error also means no energy.
                            if (error) values->error = error;
                            else segment->setActiveEnergy(statistics ? statistics->sumQuantity() : nullptr);
                        }
                    }
                    // Also reached by late handlers, so each enter is matched by a leave.
                    group->leave();
                });
            store_->executeQuery(query);
        }
    } else {
        // Built in segment order, because the distances are matched back to the segments by index.
        std::vector<std::pair<KQDate, KQDate>> intervals;
        for (const auto& segment : segments) intervals.emplace_back(segment->startDate(), segment->endDate());
        group->enter();
        distanceSamplesForWorkoutCompletion(workout, [values, group, segments, intervals](std::optional<QYSampleList> samples, KQErrorRef error) {
            {
                std::lock_guard lock(values->mutex);
                if (!values->closed) {
                    if (error) values->error = error;
                    if (samples) {
                        auto distances = KVInterpolateQuantitySamplesOverDateIntervals(*samples, intervals);
                        for (size_t i = 0; i < segments.size() && i < distances.size(); ++i) segments[i]->setDistance(distances[i]);
                    }
                }
            }
            group->leave();
        });
    }
    group->wait(kSegmentValuesTimeoutSeconds);
    KQErrorRef error;
    {
        // Closing under the lock ends all writes by handlers, so the segments can be returned and
        // read without it. Values that missed the timeout stay unset.
        std::lock_guard lock(values->mutex);
        values->closed = true;
        error = values->error;
    }
    // Reported beside the result, not instead of it: the segments are returned with whatever
    // values arrived. Without an out pointer the error is only logged.
    if (error) {
        if (errorOut) *errorOut = error;
        else KQLogError(XJLogDefault(), "Dropped error: %@", error);
    }
    return segments;
}
