#pragma once

// Which days have a workout, by activity cache index, rebuilt from the
// workouts list model after each of its updates and announced with
// FitnessWorkoutsCacheChangedNotification. Rebuilds run asynchronously and
// look-ups synchronously on one serial queue, so a look-up waits for a
// running rebuild.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "fitness/workout-model/QYWorkoutsListDataProvider.h"

class FitnessWorkoutsCache : public KQObject {
    KQ_CLASS(FitnessWorkoutsCache, KQObject)

public:
    static std::shared_ptr<FitnessWorkoutsCache> initWithDataProvider(std::shared_ptr<QYWorkoutsListDataProvider> provider);

    // False for a day never seen or one whose list is empty.
    bool existsWorkoutOnCacheIndex(int64_t index) const;

    void _refreshCache();
    void _queue_refreshCacheWithCompletion(std::function<void()> completion);
    bool _queue_workoutsExistForCacheKey(int64_t index) const;

    // Cache index → 1 (workouts) or 0 (a day without any).
    std::map<int64_t, int64_t> numberOfWorkoutsForCacheKey() const;
    void setNumberOfWorkoutsForCacheKey(std::map<int64_t, int64_t> numbers);
    const std::shared_ptr<QYWorkoutsListDataProvider>& dataProvider() const { return provider_; }
    void setDataProvider(std::shared_ptr<QYWorkoutsListDataProvider> provider) { provider_ = std::move(provider); }

protected:
    FitnessWorkoutsCache() = default;

private:
    KQQueueRef cacheQueue_;
    std::map<int64_t, int64_t> numbers_;  // on cacheQueue_
    std::shared_ptr<QYWorkoutsListDataProvider> provider_;
};
