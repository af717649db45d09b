#pragma once

// Derives, one workout at a time, what the workout detail screen shows
// beyond the workout record: heart rate and recovery, basal energy, the
// distance and stroke samples, distance splits and segments. Each result is
// computed once and kept in the workout's container in a cache of at most
// 100 workouts.
//
// Every operation completes with its result first and an error last. A
// cached result answers at once on the calling thread with no error; a
// computed one on the main queue. A nil result is not cached (the next call
// computes again); an empty list is. Pending work holds the calculator
// weakly: an answer that comes after it is gone is still delivered and
// written to the container, but no cache keeps it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/KQCache.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQPredicate.h"
#include "platform/core/KQUUID.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/stores/health/XJHealthStore.h"
#include "fitness/workout-model/QYWorkoutCacheContainer.h"
#include "fitness/workout-model/QYWorkoutSegment.h"
#include "fitness/workout-model/QYWorkoutSwimming.h"

// The error of a workout too short to read stored data for.
inline constexpr const char QYActivityErrorDomain[] = "com.orvane.Activity";
inline constexpr int64_t QYActivityErrorZeroDuration = 1010;

// The marker-event subtype key of the workout app's private metadata (1: the user's marker).
inline constexpr const char KVUIPrivateMetadataKeyMarkerEventSubtype[] = "_KVUIPrivateMetadataKeyMarkerEventSubtype";
// The segment-event subtype key (1: not a swimming set).
inline constexpr const char KVUIPrivateMetadataKeySegmentEventSubtype[] = "_KVUIPrivateMetadataKeySegmentEventSubtype";

class QYWorkoutDataCalculator : public KQObject {
    KQ_CLASS(QYWorkoutDataCalculator, KQObject)

public:
    using WorkoutCache = KQCache<KQUUID, QYWorkoutCacheContainerRef>;
    static inline constexpr size_t kCacheCountLimit = 100;
    static inline constexpr double kSeriesTimeoutSeconds = 10;
    static inline constexpr double kSegmentValuesTimeoutSeconds = 20;

    // The requests are virtual so that a screen's tests can answer them on cue.
    static std::shared_ptr<QYWorkoutDataCalculator> initWithHealthStoreUnitManager(std::shared_ptr<XJHealthStore> store,
                                                                                  std::shared_ptr<KVUIUnitManager> unitManager);

    const std::shared_ptr<XJHealthStore>& healthStore() const { return store_; }
    void setHealthStore(std::shared_ptr<XJHealthStore> store) { store_ = std::move(store); }
    const std::shared_ptr<KVUIUnitManager>& unitManager() const { return units_; }
    void setUnitManager(std::shared_ptr<KVUIUnitManager> units) { units_ = std::move(units); }
    const std::shared_ptr<WorkoutCache>& cache() const { return cache_; }
    bool shouldUseFakeSegmentMarkers() const { return fakeMarkers_; }
    void setShouldUseFakeSegmentMarkers(bool fake) { fakeMarkers_ = fake; }

    // The workout's container, made and stored when there is none.
    QYWorkoutCacheContainerRef cacheContainerForWorkout(const XJWorkout& workout);
    void saveContainerToCacheForWorkout(const QYWorkoutCacheContainerRef& container, const XJWorkout& workout);

    using HeartRateCompletion = std::function<void(std::optional<QYSampleList> heartRateSamples,
                                                   std::optional<QYSampleList> recoverySamples, std::optional<double> average,
                                                   KQErrorRef error)>;
    using QuantityCompletion = std::function<void(XJQuantityRef quantity, KQErrorRef error)>;
    using SamplesCompletion = std::function<void(std::optional<QYSampleList> samples, KQErrorRef error)>;
    using SplitsCompletion = std::function<void(std::optional<QYSplitList> splits, KQErrorRef error)>;
    using SegmentsCompletion = std::function<void(std::optional<QYSegmentList> segments, KQErrorRef error)>;

    virtual void heartRateDataForWorkoutCompletion(const XJWorkoutRef& workout, HeartRateCompletion completion);
    // Stored samples of the workout's active time first, else the basal rate
    // times the duration, rounded to whole kilocalories.
    virtual void basalEnergyBurnForWorkoutCompletion(const XJWorkoutRef& workout, QuantityCompletion completion);
    void distanceSamplesForWorkoutCompletion(const XJWorkoutRef& workout, SamplesCompletion completion);
    void strokeSamplesForWorkoutCompletion(const XJWorkoutRef& workout, SamplesCompletion completion);
    // In the user's distance unit of the activity (100 units for swims); a
    // changed unit computes again.
    virtual void splitsForWorkoutCompletion(const XJWorkoutRef& workout, SplitsCompletion completion);
    // Cut at the user's markers; without one the empty list, at once.
    virtual void segmentsForWorkoutCompletion(const XJWorkoutRef& workout, SegmentsCompletion completion);

    // Swims. None of these reports an error: each result, empty or not, is cached.
    using DistanceByStyleCompletion = std::function<void(std::optional<QYDistanceByStrokeStyle> distances, KQErrorRef error)>;
    using SwimmingSetsCompletion = std::function<void(std::optional<QYSwimmingSetList> sets, KQErrorRef error)>;
    using SwimmingSplitsCompletion = std::function<void(std::optional<QYSwimmingSplitsByLength> splits, KQErrorRef error)>;
    // Pool and open water share one cached answer per workout.
    virtual void swimDistanceByStrokeStyleForWorkoutCompletion(const XJWorkoutRef& workout, DistanceByStyleCompletion completion);
    virtual void openWaterSwimDistanceByStrokeStyleForWorkoutCompletion(const XJWorkoutRef& workout, DistanceByStyleCompletion completion);
    virtual void swimmingSetsForWorkoutCompletion(const XJWorkoutRef& workout, SwimmingSetsCompletion completion);
    virtual void swimmingSplitsForWorkoutCompletion(const XJWorkoutRef& workout, SwimmingSplitsCompletion completion);

    // ---- what the computations share
    // Samples that start in an active period; matches nothing without one.
    KQPredicate _predicateForActiveTimeIntervalsForWorkout(const XJWorkout& workout) const;
    double _activeWorkoutElapsedTimeFromDateToDateForWorkout(const KQDate& from, const KQDate& to, const XJWorkout& workout) const;
    static std::string _distanceTypeIdentifierForActivityType(int64_t activityType);
    static bool _workoutSupportsDistanceAndPace(const XJWorkout& workout);
    // Every series sample replaced by one sample per packed quantity, sorted
    // by start. Blocks the caller, at most 10 s per series.
    QYSampleList _extractAllSamplesFromSeriesInSamplesHealthStore(const QYSampleList& samples,
                                                                  const std::shared_ptr<XJHealthStore>& store) const;
    std::vector<XJWorkoutEventRef> _testMarkersForWorkout(const XJWorkout& workout) const;
    // Blocks the caller, at most 20 s.
    QYSegmentList _queue_segmentsForWorkoutMarkerEventsError(const XJWorkoutRef& workout, const std::vector<XJWorkoutEventRef>& markers,
                                                             KQErrorRef* error);

    // Blocking computations of the swims (the utility queue's side).
    QYDistanceByStrokeStyle _queue_swimDistanceByStrokeStyleForWorkoutError(const XJWorkoutRef& workout, KQErrorRef* error);
    QYDistanceByStrokeStyle _queue_openWaterSwimDistanceByStrokeStyleForWorkoutError(const XJWorkoutRef& workout, KQErrorRef* error);
    QYSwimmingSetList _queue_swimmingSetsForWorkoutError(const XJWorkoutRef& workout, KQErrorRef* error);
    QYSwimmingSplitsByLength _queue_swimmingSplitsForWorkoutError(const XJWorkoutRef& workout, KQErrorRef* error);
    static int64_t _queue_strokeStyleForStrokeSamples(const QYSampleList& strokeSamples);
    std::optional<QYSwimmingSplitList> _swimmingSplitsForWorkoutDistanceSamplesStrokeSamplesForDelimeterUnitSplitDelimiter(
        const XJWorkout& workout, const std::optional<QYSampleList>& distanceSamples, const std::optional<QYSampleList>& strokeSamples,
        const XJUnit& unit, const XJQuantity& splitDelimiter) const;
    static void _updateSplitsWithDistanceDurationStrokeCountSplitDelimiterInUserUnit(QYSwimmingSplitList& splits, double distance,
                                                                                     double duration, int64_t strokeCount,
                                                                                     double splitDelimiter);

protected:
    QYWorkoutDataCalculator() = default;

private:
    std::shared_ptr<QYWorkoutDataCalculator> self();
    void _fetchHeartRateDataForWorkoutCompletion(const XJWorkoutRef& workout, HeartRateCompletion completion);
    void _fetchBasalEnergyBurnFromDatabaseForWorkoutCompletion(const XJWorkoutRef& workout, QuantityCompletion completion);
    void _basalMetabolicRateForWorkoutCompletion(const XJWorkoutRef& workout, QuantityCompletion completion);
    // Both sample lists of a swim, waiting at most 20 s; a list that failed or came late is missing.
    std::pair<std::optional<QYSampleList>, std::optional<QYSampleList>> _strokeAndDistanceSamplesForWorkout(const XJWorkoutRef& workout);
    template <class Result>
    void swimResult(const XJWorkoutRef& workout, std::optional<Result> (QYWorkoutCacheContainer::*get)() const,
                    void (QYWorkoutCacheContainer::*set)(std::optional<Result>),
                    Result (QYWorkoutDataCalculator::*compute)(const XJWorkoutRef&, KQErrorRef*),
                    std::function<void(std::optional<Result>, KQErrorRef)> completion);
    void samplesOfTypeForWorkout(const XJWorkoutRef& workout, const std::string& typeIdentifier, bool strokes,
                                 SamplesCompletion completion);

    std::shared_ptr<XJHealthStore> store_;
    std::shared_ptr<KVUIUnitManager> units_;
    std::shared_ptr<WorkoutCache> cache_;
    bool fakeMarkers_ = false;
};
