/*
 * Keeps a map from day index to a workout flag in step with a workouts provider. An update from
 * the provider calls _refreshCache(), which rebuilds the map on the serial cache queue and then
 * posts the change notification from the main queue. Readers go through the same queue
 * synchronously, so they see either the old map or the new one, never a half-built one.
 */
#include "fitness/shell/FitnessWorkoutsCache.h"

#include "fitness/shell/FitnessConstants.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJAnchoredObjectQueryManager.h"

KQ_REGISTER_CLASS(FitnessWorkoutsCache)

std::shared_ptr<FitnessWorkoutsCache> FitnessWorkoutsCache::initWithDataProvider(std::shared_ptr<QYWorkoutsListDataProvider> provider) {
    // The constructor is protected, so make_shared needs a derived type whose constructor it can
    // reach.
    struct Made : FitnessWorkoutsCache {};
    auto cache = std::make_shared<Made>();
    cache->cacheQueue_ = KQQueue::serial("com.orvane.Rorovuz.WorkoutCacheQueue");
    cache->provider_ = std::move(provider);
    if (cache->provider_) {
        // The provider is given these handlers and the cache owns the provider; a strong capture
        // could tie the two into a cycle that keeps both alive.
        std::weak_ptr<FitnessWorkoutsCache> weak = cache;
        auto refresh = [weak] {
            if (auto self = weak.lock()) self->_refreshCache();
        };
        cache->provider_->addUpdateHandler(refresh);
        cache->provider_->addAnimatedUpdateHandler(refresh);
        // Data that is already there may not trigger an update, so the first build is started
        // here. It needs shared_from_this(), hence the call after make_shared.
        if (cache->provider_->dataAvailable()) cache->_refreshCache();
    }
    return cache;
}

void FitnessWorkoutsCache::_refreshCache() {
    std::weak_ptr<FitnessWorkoutsCache> weak = std::static_pointer_cast<FitnessWorkoutsCache>(shared_from_this());
    _queue_refreshCacheWithCompletion([weak] {
        if (auto self = weak.lock())
            KQNotificationCenter::defaultCenter().postNotificationName(FitnessWorkoutsCacheChangedNotification, self.get());
    });
}

void FitnessWorkoutsCache::_queue_refreshCacheWithCompletion(std::function<void()> completion) {
    // The strong reference keeps the cache alive until the queued rebuild has run.
    auto self = std::static_pointer_cast<FitnessWorkoutsCache>(shared_from_this());
    cacheQueue_->async([self, completion] {
        // The provider's day keys are Gregorian activity-cache days already
        // (the platform's calendars are all Gregorian), so they convert directly.
        std::map<int64_t, int64_t> numbers;
        // Without a provider, or without its day map, the rebuild leaves an empty map.
        if (self->provider_)
            if (auto byDay = self->provider_->workoutsByDay())
                for (const auto& [day, workouts] : *byDay) numbers[_XJCacheIndexFromDateComponents(day)] = workouts.empty() ? 0 : 1;
        self->numbers_ = std::move(numbers);
        // Queued after the new map is in place, so an observer that looks up a day on being
        // notified does not get the map from before this rebuild.
        if (completion) KQQueue::main()->async(completion);
    });
}

// Must run on cacheQueue_, since it reads numbers_ without any guard of its own.
bool FitnessWorkoutsCache::_queue_workoutsExistForCacheKey(int64_t index) const {
    auto found = numbers_.find(index);
    return found != numbers_.end() && found->second != 0;
}

// Blocks the caller until earlier work on the queue is done. Calling it from cacheQueue_ itself
// would wait forever.
bool FitnessWorkoutsCache::existsWorkoutOnCacheIndex(int64_t index) const {
    bool exists = false;
    cacheQueue_->sync([&] { exists = _queue_workoutsExistForCacheKey(index); });
    return exists;
}

std::map<int64_t, int64_t> FitnessWorkoutsCache::numberOfWorkoutsForCacheKey() const {
    std::map<int64_t, int64_t> copy;
    cacheQueue_->sync([&] { copy = numbers_; });
    return copy;
}

// Replaces the whole map and posts no notification; the next rebuild overwrites what was set here.
void FitnessWorkoutsCache::setNumberOfWorkoutsForCacheKey(std::map<int64_t, int64_t> numbers) {
    cacheQueue_->sync([&] { numbers_ = std::move(numbers); });
}
