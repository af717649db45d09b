/*
 * Answers requests for a workout's heart rate, basal energy, distance samples and stroke samples
 * from a per-workout container, and reads the health store when the container lacks the answer. A
 * request finds the container by the workout's UUID, replies from it on a hit, and otherwise
 * starts store queries whose results are handed to the main queue. There the result is written
 * into the container, the container is put back into the cache, and the completion runs. The
 * helpers for predicates, elapsed time, distance types and series work from their arguments alone
 * and touch neither cache nor container.
 */
#include "fitness/workout-model/QYWorkoutDataCalculator.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/dispatch/KQGroup.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/fitnessinterface/KVUIWorkoutData.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/stores/health/XJWorkoutQueries.h"

KQ_REGISTER_CLASS(QYWorkoutCacheContainer)
KQ_REGISTER_CLASS(QYWorkoutDataCalculator)

namespace {

// Creates objects whose default constructor is protected, as the calculator's is: make_shared
// cannot call such a constructor itself, but the local derived type can. The returned pointer
// still destroys the object as the derived type it was made as.
template <class T>
std::shared_ptr<T> make() {
    struct Made : T {};
    return std::make_shared<Made>();
}

// Keeps the order of the input, so a list sorted by the query stays sorted. Null entries and
// samples of another kind fail the cast and are left out, so the result can be shorter than the
// input.
QYSampleList quantitySamples(const std::vector<XJSampleRef>& samples) {
    QYSampleList out;
    out.reserve(samples.size());
    for (const auto& sample : samples)
        if (auto quantity = std::dynamic_pointer_cast<const XJQuantitySample>(sample)) out.push_back(quantity);
    return out;
}

std::vector<KQSortDescriptor> byStartDate() { return {KQSortDescriptor{XJSampleSortIdentifierStartDate, true}}; }

// Queues the block even when the caller is already on the main queue, so a completion passed
// through here does not run inside the call that asked for it.
void onMain(std::function<void()> block) { KQQueue::main()->async(std::move(block)); }


}  // namespace

std::shared_ptr<QYWorkoutCacheContainer> QYWorkoutCacheContainer::init() { return make<QYWorkoutCacheContainer>(); }

std::shared_ptr<QYWorkoutDataCalculator> QYWorkoutDataCalculator::initWithHealthStoreUnitManager(std::shared_ptr<XJHealthStore> store,
                                                                                                std::shared_ptr<KVUIUnitManager> units) {
    auto calculator = make<QYWorkoutDataCalculator>();
    calculator->store_ = std::move(store);
    calculator->units_ = std::move(units);
    calculator->cache_ = std::make_shared<WorkoutCache>(kCacheCountLimit);
    calculator->cache_->setEvictsObjectsWithDiscardedContent(false);
    return calculator;
}

// Works only while a shared pointer owns the calculator, which holds for one made by the init
// method; it cannot be used from a constructor.
std::shared_ptr<QYWorkoutDataCalculator> QYWorkoutDataCalculator::self() {
    return std::static_pointer_cast<QYWorkoutDataCalculator>(shared_from_this());
}

// A new container is stored while still empty. A second request that comes before the first has
// finished therefore finds the same container, and what either one writes is visible to both.
QYWorkoutCacheContainerRef QYWorkoutDataCalculator::cacheContainerForWorkout(const XJWorkout& workout) {
    if (auto found = cache_->objectForKey(workout.UUID())) return found;
    auto container = QYWorkoutCacheContainer::init();
    cache_->setObjectForKey(container, workout.UUID());
    return container;
}

// Storing again matters because the cache may have evicted the container while a query was
// running; without it the fresh result would sit in a container no later request can find. A
// different container stored meanwhile under the same UUID is replaced.
void QYWorkoutDataCalculator::saveContainerToCacheForWorkout(const QYWorkoutCacheContainerRef& container, const XJWorkout& workout) {
    if (container) cache_->setObjectForKey(container, workout.UUID());
}

// ---- shared pieces

KQPredicate QYWorkoutDataCalculator::_predicateForActiveTimeIntervalsForWorkout(const XJWorkout& workout) const {
    // Builds one predicate per active period and joins them with OR. For a workout from 10:00 to
    // 10:30 paused from 10:10 to 10:15 there are two periods: a sample from 10:09:58 to 10:10:03
    // matches through its start, one that starts at 10:12 does not.
    std::vector<KQPredicate> periods;
    workout._enumerateActiveTimePeriods([&](const KQDate& start, const KQDate& end) {
        periods.push_back(XJQuery::predicateForSamplesWithStartDateEndDateOptions(start, end, XJQueryOptionStrictStartDate));
    });
    return KQPredicate::orPredicateWithSubpredicates(periods);
}

double QYWorkoutDataCalculator::_activeWorkoutElapsedTimeFromDateToDateForWorkout(const KQDate& from, const KQDate& to,
                                                                                 const XJWorkout& workout) const {
    // Adds the lengths of the active intervals, in seconds. With from and to 600 seconds apart and
    // a 60-second pause after 200 seconds, the intervals of 200 and 340 seconds give 540.
    double total = 0;
    _XJEnumerateActiveWorkoutIntervals(from, to, workout.workoutEvents(),
                                       [&](const KQDate& start, const KQDate& end) { total += end.timeIntervalSinceDate(start); });
    return total;
}

// A code without a case falls through to cycling distance, and that includes 13, which
// _workoutSupportsDistanceAndPace accepts under conditions. A code added to that switch needs a
// case here too unless cycling distance is what it should read.
std::string QYWorkoutDataCalculator::_distanceTypeIdentifierForActivityType(int64_t activityType) {
    switch (activityType) {
        case 24:
        case 37:
        case 52: return XJQuantityTypeIdentifierDistanceWalkingRunning;
        case 46: return XJQuantityTypeIdentifierDistanceSwimming;
        case 70:
        case 71: return XJQuantityTypeIdentifierDistanceWheelchair;
        default: return XJQuantityTypeIdentifierDistanceCycling;
    }
}

bool QYWorkoutDataCalculator::_workoutSupportsDistanceAndPace(const XJWorkout& workout) {
    switch (workout.workoutActivityType()) {
        case 24:
        case 37:
        case 46:
        case 52:
        case 70:
        case 71: return true;
        // Unlike the codes above, which are accepted as they are, this one depends on the workout
        // itself: it must not be marked indoor and must carry a total distance.
        case 13: {
            bool isIndoor = workout.metadata().objectForKey(std::string(XJMetadataKeyIndoorWorkout)).boolValue();
            return !isIndoor && workout.totalDistance() != nullptr;
        }
        default: return false;
    }
}

QYSampleList QYWorkoutDataCalculator::_extractAllSamplesFromSeriesInSamplesHealthStore(const QYSampleList& samples,
                                                                                     const std::shared_ptr<XJHealthStore>& store) const {
    // Each series waits on its own signal, so one that never finishes costs
    // only its own time-out; what it delivers after that is dropped.
    struct Series {
        // Shared between the waiting loop and the query handler, and held by shared pointer
        // because a handler can still run after the loop has moved on. The mutex guards the closed
        // flag, the previous date and the list; the semaphore is signalled at most once.
        std::mutex mutex;
        bool closed = false;
        KQDate previous;
        QYSampleList made;
        KQSemaphoreRef finished = KQSemaphore::create(0);
    };
    QYSampleList result;
    for (const auto& sample : samples) {
        if (!sample) continue;
        // A sample with fewer than two quantities has nothing to unpack and is passed on
        // unchanged. Without a store no series can be read, so they are all passed on packed.
        if (sample->count() < 2 || !store) {
            result.push_back(sample);
            continue;
        }
        auto series = std::make_shared<Series>();
        // The first piece begins where the series sample begins; later pieces begin where the one
        // before ended.
        series->previous = sample->startDate();
        auto type = sample->quantityType();
        auto query = XJQuantitySeriesSampleQuery::initWithSampleQuantityHandler(
            sample, [series, type](const std::shared_ptr<XJQuantitySeriesSampleQuery>&, XJQuantityRef quantity, std::optional<KQDate> date,
                                   bool done, KQErrorRef error) {
                if (error) KQLogError(XJLogActivity(), "[DataCalculator] XJQuantitySeriesSampleQuery failed with error %@", error);
                bool signal = false;
                {
                    std::lock_guard lock(series->mutex);
                    if (series->closed) return;
                    // A quantity arrives with one date, taken as the end of its piece. For a
                    // series that starts at second 0 with quantities dated 5 and 12, the pieces
                    // run from 0 to 5 and from 5 to 12. The previous date moves on even if no
                    // sample could be made, so the next piece does not stretch back over the gap.
                    if (quantity && date) {
                        if (auto made = XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(type, quantity, series->previous, *date))
                            series->made.push_back(made);
                        series->previous = *date;
                    }
                    if (done) series->closed = signal = true;
                }
                // Signalled after the lock is released, so the woken thread does not run straight
                // into a mutex still held here.
                if (signal) series->finished->signal();
            });
        store->executeQuery(query);
        // The calling thread sleeps here. The handler has to run on another thread, or the wait
        // could end only by its time-out.
        bool inTime = series->finished->wait(kSeriesTimeoutSeconds);
        QYSampleList made;
        {
            std::lock_guard lock(series->mutex);
            // Closing and copying under one lock draws a clear line: quantities handled before it
            // are kept, even after a time-out, and a later handler call sees the flag and returns
            // without touching the list.
            series->closed = true;
            made = series->made;
        }
        if (!inTime) {
            KQLogError(XJLogDefault(), "[DataCalculator] XJQuantitySeriesSampleQuery timed out");
            store->stopQuery(query);
        }
        result.insert(result.end(), made.begin(), made.end());
    }
    // Needed because a series can run past the start of the sample that follows it, so appending
    // piece by piece does not give an ordered list. Samples with equal starts keep the order in
    // which they were appended.
    std::stable_sort(result.begin(), result.end(),
                     [](const XJQuantitySampleRef& a, const XJQuantitySampleRef& b) { return a->startDate() < b->startDate(); });
    return result;
}

// ---- heart rate

void QYWorkoutDataCalculator::heartRateDataForWorkoutCompletion(const XJWorkoutRef& workout, HeartRateCompletion completion) {
    // A null workout ends the request without calling the completion; the basal energy, distance
    // and stroke requests do the same.
    if (!workout) return;
    auto container = cacheContainerForWorkout(*workout);
    // The heart rate list alone decides whether this is a hit. Recovery samples and average are
    // passed along as the container holds them, and either may be absent.
    if (auto cached = container->heartRateSamples()) {
        if (completion) completion(cached, container->recoveryHeartRateSamples(), container->averageHeartRate(), nullptr);
        return;
    }
    std::weak_ptr<QYWorkoutDataCalculator> weak = self();
    _fetchHeartRateDataForWorkoutCompletion(
        workout, [weak, container, workout, completion](std::optional<QYSampleList> samples, std::optional<QYSampleList> recovery,
                                                         std::optional<double> average, KQErrorRef error) {
            // Each part is written only if it arrived, so a read that brought nothing does not
            // erase what an overlapping request has already put into the shared container.
            if (samples) container->setHeartRateSamples(samples);
            if (recovery) container->setRecoveryHeartRateSamples(recovery);
            if (average) container->setAverageHeartRate(average);
            if (auto calculator = weak.lock()) calculator->saveContainerToCacheForWorkout(container, *workout);
            if (completion) completion(samples, recovery, average, error);
        });
}

// Runs two independent reads, the heart rate samples of the active time and the recovery samples,
// and answers once when both have left the group. The mutex is there because the two handlers may
// run at the same time on different threads.
void QYWorkoutDataCalculator::_fetchHeartRateDataForWorkoutCompletion(const XJWorkoutRef& workout, HeartRateCompletion completion) {
    struct Reads {
        std::mutex mutex;
        std::optional<QYSampleList> samples, recovery;
        std::optional<double> average;
        KQErrorRef error;
    };
    auto reads = std::make_shared<Reads>();
    auto group = KQGroup::create();
    group->enter();
    auto query = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
        XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate), _predicateForActiveTimeIntervalsForWorkout(*workout),
        XJObjectQueryNoLimit, byStartDate(),
        [reads, group, workout](const std::shared_ptr<XJSampleQuery>&, std::optional<std::vector<XJSampleRef>> results, KQErrorRef error) {
            if (error) {
                KQLogError(XJLogActivity(), "Error getting heart rate for workout: %@", error);
                std::lock_guard lock(reads->mutex);
                reads->error = error;
            } else if (results) {
                auto samples = quantitySamples(*results);
                double average = kvui_weightedAverageHeartRateWithSamplesStartDateEndDate(samples, workout->startDate(), workout->endDate());
                std::lock_guard lock(reads->mutex);
                reads->samples = std::move(samples);
                // An average of 0, as opposed to a real heart rate, is reported as absent and
                // therefore not cached.
                if (average != 0) reads->average = average;
            }
            // Reached on error, on results and when neither came. A path that skipped it would
            // keep the group from emptying, and the completion would not run.
            group->leave();
        });
    group->enter();
    auto recovery = _XJWorkoutRecoveryHeartRateQueryUtility::initWithHealthStoreWorkoutResultsHandler(
        store_, workout, [reads, group](std::optional<QYSampleList> samples, KQErrorRef error) {
            // A failed recovery read is only logged: the error handed to the completion is that of
            // the heart rate query, and the recovery list stays absent.
            if (error) {
                KQLogError(XJLogActivity(), "Error getting recovery heart rates: %{public}@", error);
            } else {
                std::lock_guard lock(reads->mutex);
                // A successful read without a list becomes an empty list, which sets it apart from
                // a failed one and lets it be cached.
                reads->recovery = samples.value_or(QYSampleList{});
            }
            group->leave();
        });
    // Both reads start only after the group has been entered twice, so a quick first answer cannot
    // empty the group before the second read counts.
    store_->executeQuery(query);
    recovery->execute();
    // The block's capture keeps the recovery utility alive until both reads are done; nothing else
    // here holds it once this method returns.
    group->notify(KQQueue::main(), [reads, recovery, completion] {
        recovery->stop();
        std::optional<QYSampleList> samples, recoverySamples;
        std::optional<double> average;
        KQErrorRef error;
        {
            std::lock_guard lock(reads->mutex);
            samples = reads->samples;
            recoverySamples = reads->recovery;
            average = reads->average;
            error = reads->error;
        }
        if (completion) completion(samples, recoverySamples, average, error);
    });
}

// ---- basal energy

void QYWorkoutDataCalculator::basalEnergyBurnForWorkoutCompletion(const XJWorkoutRef& workout, QuantityCompletion completion) {
    if (!workout) return;
    auto container = cacheContainerForWorkout(*workout);
    if (auto cached = container->basalEnergy()) {
        if (completion) completion(cached, nullptr);
        return;
    }
    std::weak_ptr<QYWorkoutDataCalculator> weak = self();
    // Shared ending for the stored sum and the computed estimate. Both reach it on the main queue,
    // and a null quantity leaves the container unchanged, so a later request tries again.
    auto deliver = [weak, container, workout, completion](XJQuantityRef energy, KQErrorRef error) {
        if (energy) {
            container->setBasalEnergy(energy);
            if (auto calculator = weak.lock()) calculator->saveContainerToCacheForWorkout(container, *workout);
        }
        if (completion) completion(energy, error);
    };
    // The error of the stored read is deliberately unnamed: a failed query, a missing sum and a
    // workout under one second all lead to the estimate from the basal rate. The completion sees
    // only an error from that second step.
    _fetchBasalEnergyBurnFromDatabaseForWorkoutCompletion(workout, [weak, workout, deliver](XJQuantityRef stored, KQErrorRef) {
        if (stored) return deliver(stored, nullptr);
        auto calculator = weak.lock();
        if (!calculator) return deliver(nullptr, nullptr);
        calculator->_basalMetabolicRateForWorkoutCompletion(workout, deliver);
    });
}

void QYWorkoutDataCalculator::_fetchBasalEnergyBurnFromDatabaseForWorkoutCompletion(const XJWorkoutRef& workout,
                                                                                    QuantityCompletion completion) {
    // Fractions of a second are cut off: 0.9 becomes 0 and ends in the error below, while 90.7
    // gives an interval of 90 seconds. The check also keeps a zero-length interval out of the
    // statistics query.
    double seconds = std::trunc(workout->endDate().timeIntervalSinceDate(workout->startDate()));
    if (seconds < 1) {
        auto error = KQError::make(QYActivityErrorDomain, QYActivityErrorZeroDuration,
                                   KQDictionary{{KQLocalizedDescriptionKey, std::string("Workout has zero duration")}});
        onMain([completion, error] { completion(nullptr, error); });
        return;
    }
    // The buckets are anchored at the workout's start and as long as its whole seconds, which is
    // why the handler reads just the first one.
    auto query = XJStatisticsCollectionQuery::initWithQuantityTypeQuantitySamplePredicateOptionsAnchorDateIntervalComponents(
        XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierBasalEnergyBurned), _predicateForActiveTimeIntervalsForWorkout(*workout),
        XJStatisticsOptionCumulativeSum, workout->startDate(), XJDateInterval{0, seconds});
    query->setInitialResultsHandler([completion](const std::shared_ptr<XJStatisticsCollectionQuery>&, XJStatisticsCollectionRef collection,
                                                 KQErrorRef error) {
        if (error) {
            KQLogError(XJLogActivity(), "Error getting basal energy for workout: %@", error);
            onMain([completion, error] { completion(nullptr, error); });
            return;
        }
        // Stays null when there are no statistics or the first has no sum. That is reported
        // without an error, and the caller then goes on to the estimate.
        XJQuantityRef sum;
        if (collection && !collection->statistics().empty() && collection->statistics().front())
            sum = collection->statistics().front()->sumQuantity();
        onMain([completion, sum] { completion(sum, nullptr); });
    });
    store_->executeQuery(query);
}

void QYWorkoutDataCalculator::_basalMetabolicRateForWorkoutCompletion(const XJWorkoutRef& workout, QuantityCompletion completion) {
    // Read before the call, so the handler needs neither the workout nor the calculator. A rate of
    // 0.021 over a duration of 1830 gives 38.43, delivered as 38 kilocalories; without a rate the
    // quantity is null and the error is passed on.
    double duration = workout->duration();
    store_->_calculateBMRForDateUseEndOfDayCompletion(
        workout->endDate(), true, [completion, duration](std::optional<double> rate, KQErrorRef error) {
            XJQuantityRef energy;
            if (rate) energy = XJQuantity::quantityWithUnitDoubleValue(XJUnit::kilocalorieUnit(), std::round(*rate * duration));
            onMain([completion, energy, error] { completion(energy, error); });
        });
}

// ---- distance and stroke samples

void QYWorkoutDataCalculator::distanceSamplesForWorkoutCompletion(const XJWorkoutRef& workout, SamplesCompletion completion) {
    if (!workout) return;
    samplesOfTypeForWorkout(workout, _distanceTypeIdentifierForActivityType(workout->workoutActivityType()), false, std::move(completion));
}

void QYWorkoutDataCalculator::strokeSamplesForWorkoutCompletion(const XJWorkoutRef& workout, SamplesCompletion completion) {
    if (!workout) return;
    samplesOfTypeForWorkout(workout, XJQuantityTypeIdentifierSwimmingStrokeCount, true, std::move(completion));
}

// The flag picks the container's field and the identifier picks what is queried, so the two must
// agree; otherwise samples of one type would be cached as the other.
void QYWorkoutDataCalculator::samplesOfTypeForWorkout(const XJWorkoutRef& workout, const std::string& typeIdentifier, bool strokes,
                                                      SamplesCompletion completion) {
    auto container = cacheContainerForWorkout(*workout);
    if (auto cached = strokes ? container->strokeSamples() : container->distanceSamples()) {
        if (completion) completion(cached, nullptr);
        return;
    }
    std::weak_ptr<QYWorkoutDataCalculator> weak = self();
    // Selects samples by their link to the workout, not by active time as the heart rate query
    // does, so pauses play no part here.
    auto query = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
        XJQuantityType::quantityTypeForIdentifier(typeIdentifier), XJQuery::predicateForObjectsFromWorkout(*workout), XJObjectQueryNoLimit,
        byStartDate(),
        [weak, container, workout, strokes, completion](const std::shared_ptr<XJSampleQuery>&, std::optional<std::vector<XJSampleRef>> results,
                                                        KQErrorRef error) {
            // Absent when the query returned no result list, and then not cached. A result list
            // without quantity samples gives an empty list, which is cached and answers the next
            // request.
            std::optional<QYSampleList> samples;
            if (results) samples = quantitySamples(*results);
            onMain([weak, container, workout, strokes, completion, samples, error] {
                if (samples) {
                    if (strokes) container->setStrokeSamples(samples);
                    else container->setDistanceSamples(samples);
                    if (auto calculator = weak.lock()) calculator->saveContainerToCacheForWorkout(container, *workout);
                }
                if (completion) completion(samples, error);
            });
        });
    store_->executeQuery(query);
}
