#pragma once

// The app's one in-memory model of every workout in the health store: all
// workouts sorted by end date (newest first), grouped by month, year and day,
// the filter's type keys with their counts, statistics per month and year,
// and deletion. Each regrouping is published as one immutable snapshot,
// swapped whole; readers take one and work on it. Consumers hear of new data
// through four append-only lists of handlers.
//
// Threads: the store's delivery thread takes batches in; the serial sorting
// queue regroups; update, animated-update and filter-finished handlers,
// filter completions, retries and deletion completions run on the main queue;
// filter-started handlers run on the thread that changes the filter.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQUnfairLock.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/stores/health/XJAnchoredObjectQueryManager.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJSortedSampleArray.h"
#include "fitness/workout-model/QYWorkoutTypeKey.h"

using QYDateKey = KQDateComponents;
using QYWorkoutList = std::vector<XJWorkoutRef>;
using QYWorkoutStatisticsRef = std::shared_ptr<const KVUIWorkoutStatistics>;

// One regrouping, whole.
struct QYWorkoutsListSnapshot {
    // Month key: year and month of the end date. Filtered; every month with any workout is present.
    std::unordered_map<QYDateKey, QYWorkoutList> workoutsByMonthAndYear;
    // Day key: the activity-cache day of the start date. Unfiltered.
    std::unordered_map<QYDateKey, QYWorkoutList> workoutsByDay;
    std::vector<QYDateKey> sortedDateComponentKeys;   // months, newest first
    std::vector<QYDateKey> sortedYearDateComponents;  // years, newest first
    std::unordered_map<QYDateKey, std::vector<QYDateKey>> dateComponentsByYear;
    std::unordered_map<QYDateKey, QYWorkoutStatisticsRef> workoutStatisticsForMonthAndYear;
    std::unordered_map<QYDateKey, QYWorkoutStatisticsRef> workoutStatisticsForYear;
};
using QYWorkoutsListSnapshotRef = std::shared_ptr<const QYWorkoutsListSnapshot>;

using QYWorkoutCounts = std::unordered_map<QYWorkoutTypeKeyRef, uint64_t, QYWorkoutTypeKeyHash, QYWorkoutTypeKeyEqual>;

class QYWorkoutsListDataProvider : public KQObject {
    KQ_CLASS(QYWorkoutsListDataProvider, KQObject)

public:
    using Handler = std::function<void()>;
    using DeleteCompletion = std::function<void(bool success, KQErrorRef error)>;

    // A nil store makes one of its own.
    static std::shared_ptr<QYWorkoutsListDataProvider> initWithHealthStoreQueryManager(
        std::shared_ptr<XJHealthStore> store, std::shared_ptr<_XJAnchoredObjectQueryManager> queryManager);
    // Unavailable: no provider.
    static std::shared_ptr<QYWorkoutsListDataProvider> init() { return nullptr; }

    // Display names of a key; none when no rule names it.
    static std::optional<std::string> localizedNameForWorkoutTypeKey(const QYWorkoutTypeKey& key);
    static std::optional<std::string> localizedShortNameForWorkoutTypeKey(const QYWorkoutTypeKey& key);

    void startFetching();
    // Stops the running query; the workouts stay.
    void cancelAllFetches();

    void addUpdateHandler(Handler handler);
    void addAnimatedUpdateHandler(Handler handler);
    void addFilterActionStartedHandler(Handler handler);
    void addFilterActionFinishedHandler(Handler handler);

    void setCurrentFilteredTypeIdentifierCompletion(QYWorkoutTypeKeyRef key, Handler completion);
    void setCurrentFilteredTypeIdentifier(QYWorkoutTypeKeyRef key) { setCurrentFilteredTypeIdentifierCompletion(std::move(key), nullptr); }
    QYWorkoutTypeKeyRef currentFilteredTypeIdentifier() const;
    bool isCurrentFilterValid() const;
    bool hasWorkouts() const;

    // The completion is required and runs on the main queue.
    void deleteWorkoutShouldDeleteAssociatedSamplesCompletion(const XJWorkoutRef& workout, bool deleteAssociatedSamples,
                                                              DeleteCompletion completion);
    bool isWatchWorkout(const KQUUID& uuid) const;
    std::set<KQUUID> _UUIDsForWorkoutsWithEndDate(const KQDate& date) const;

    // The current snapshot; the single reads below each take it anew.
    QYWorkoutsListSnapshotRef snapshot() const;
    std::shared_ptr<const std::unordered_map<QYDateKey, QYWorkoutList>> workoutsByMonthAndYear() const;
    std::shared_ptr<const std::unordered_map<QYDateKey, QYWorkoutList>> workoutsByDay() const;
    std::shared_ptr<const std::vector<QYDateKey>> sortedDateComponentKeys() const;
    std::shared_ptr<const std::vector<QYDateKey>> sortedYearDateComponents() const;
    std::shared_ptr<const std::unordered_map<QYDateKey, std::vector<QYDateKey>>> dateComponentsByYear() const;
    std::shared_ptr<const std::unordered_map<QYDateKey, QYWorkoutStatisticsRef>> workoutStatisticsForMonthAndYear() const;
    std::shared_ptr<const std::unordered_map<QYDateKey, QYWorkoutStatisticsRef>> workoutStatisticsForYear() const;
    std::shared_ptr<const std::vector<QYWorkoutTypeKeyRef>> sortedTypeIdentifiers() const;
    std::shared_ptr<const QYWorkoutCounts> workoutCountByTypeIdentifier() const;

    bool dataAvailable() const;
    void setDataAvailable(bool available);

    const std::shared_ptr<XJHealthStore>& healthStore() const { return store_; }
    const std::shared_ptr<_XJAnchoredObjectQueryManager>& queryManager() const { return queryManager_; }
    std::shared_ptr<XJAnchoredObjectQuery> currentAnchoredObjectQuery() const;
    // Seconds before the next retry after a failed batch: 0 for the first,
    // then 1, 2, 4, … up to kMaximumRetryDelay; a good batch starts over.
    double nextRetryDelay() const;
    static constexpr double kMaximumRetryDelay = 60;

    // The month, year and day keys of a date in the provider's calendar.
    static QYDateKey monthKeyForDate(const KQDate& date, const KQGregorianCalendar& calendar);

    // Regroups on the calling thread (the benchmark's entry; the provider itself
    // only regroups on its sorting queue).
    static QYWorkoutsListSnapshotRef _sortAllWorkoutsByMonthAndYear(const std::vector<XJSampleRef>& workouts,
                                                                    const QYWorkoutTypeKeyRef& filter,
                                                                    const KQGregorianCalendar& calendar);

protected:
    QYWorkoutsListDataProvider() = default;

private:
    void _handleResults(const std::shared_ptr<XJAnchoredObjectQuery>& query, const std::optional<std::vector<XJSampleRef>>& added,
                        const std::optional<std::vector<XJDeletedObject>>& deleted, KQErrorRef error);
    void _handleInitialResults(const std::vector<XJSampleRef>& added);
    void _handleRemovedObjects(const std::vector<XJDeletedObject>& deleted);
    void _recreateFilterObjects();
    void _queue_sortAllWorkoutsByMonthAndYearWithCurrentFilter();
    void _retryAnchoredObjectQuery();
    void _startQuery();
    void runHandlers(const std::vector<Handler>& handlers) const;
    std::vector<Handler> handlersOf(const std::vector<Handler>& list) const;

    std::shared_ptr<XJHealthStore> store_;
    std::shared_ptr<_XJAnchoredObjectQueryManager> queryManager_;
    KQQueueRef sortingQueue_;

    mutable KQUnfairLock lock_;  // guards workouts_
    std::shared_ptr<XJSortedSampleArray> workouts_;

    // Guards the fields below: short sections that never wait.
    mutable std::mutex stateMutex_;
    QYWorkoutsListSnapshotRef snapshot_;
    std::shared_ptr<const QYWorkoutCounts> counts_;
    std::shared_ptr<const std::vector<QYWorkoutTypeKeyRef>> sortedTypes_;
    QYWorkoutTypeKeyRef filter_;
    std::shared_ptr<XJAnchoredObjectQuery> query_;
    bool isFirstQueryReturn_ = false;
    bool dataAvailable_ = false;
    uint64_t failedRetries_ = 0;
    std::vector<Handler> updateHandlers_, animatedUpdateHandlers_, filterStartedHandlers_, filterEndedHandlers_;
};
