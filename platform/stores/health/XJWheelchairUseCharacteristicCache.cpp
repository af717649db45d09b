/*
 * Holds one wheelchair flag for the whole process and tells every live cache when it changes.
 * Caches register themselves on creation and are held weakly; each passes the change on to its own
 * weakly held observers. The mutex guards the flag and the list of caches, and is released before
 * observers are called.
 */
#include "platform/stores/health/XJWheelchairUseCharacteristicCache.h"

#include <algorithm>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/health/XJHealthStoreTesting.h"

namespace {

// The characteristic as the store holds it, and the caches to tell.
struct Characteristic {
    std::mutex mutex;
    bool wheelchair = false;
    std::vector<std::weak_ptr<XJWheelchairUseCharacteristicCache>> caches;
};

Characteristic& characteristic() {
    // Allocated once and never destroyed, so it stays usable while other statics are torn down.
    // The reset hook clears its contents instead of replacing it.
    static Characteristic* c = [] {
        auto* made = new Characteristic();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->wheelchair = false;
            made->caches.clear();
        });
        return made;
    }();
    return *c;
}

}  // namespace

const KQLogHandle& XJLogWorkouts() {
    static const KQLogHandle handle = KQLogCreate("com.orvane.rivora", "workouts");
    return handle;
}

std::shared_ptr<XJWheelchairUseCharacteristicCache> XJWheelchairUseCharacteristicCache::initWithHealthStore(
    const std::shared_ptr<XJHealthStore>& store) {
    auto cache = std::shared_ptr<XJWheelchairUseCharacteristicCache>(new XJWheelchairUseCharacteristicCache());
    cache->store_ = store;
    Characteristic& c = characteristic();
    std::lock_guard lock(c.mutex);
    // Expired entries are swept at each registration, which keeps the list from growing as caches
    // come and go.
    std::erase_if(c.caches, [](const auto& weak) { return weak.expired(); });
    c.caches.push_back(cache);
    return cache;
}

bool XJWheelchairUseCharacteristicCache::isWheelchairUser() const {
    Characteristic& c = characteristic();
    std::lock_guard lock(c.mutex);
    // Reads the shared flag, so all caches answer alike whichever store they were made with.
    return c.wheelchair;
}

void XJWheelchairUseCharacteristicCache::addObserver(
    const std::shared_ptr<XJWheelchairUseCharacteristicCacheObserver>& observer) {
    // An observer added twice is told twice; removal drops both entries.
    if (observer) observers_.push_back(observer);
}

void XJWheelchairUseCharacteristicCache::removeObserver(const XJWheelchairUseCharacteristicCacheObserver* observer) {
    std::erase_if(observers_, [observer](const auto& weak) {
        auto held = weak.lock();
        // Entries whose observer is already gone are dropped along the way.
        return !held || held.get() == observer;
    });
}

void XJWheelchairUseCharacteristicCache::wheelchairUseChanged(bool wheelchair) {
    // Iterates over a copy, so an observer may add or remove observers from inside its callback
    // without upsetting the loop.
    auto observers = observers_;
    for (const auto& weak : observers)
        if (auto observer = weak.lock()) observer->wheelchairUseCharacteristicCacheWheelchairUsageDidChange(*this, wheelchair);
}

namespace XJHealthStoreTesting {

void setWheelchairUse(bool wheelchair) {
    std::vector<std::weak_ptr<XJWheelchairUseCharacteristicCache>> caches;
    {
        Characteristic& c = characteristic();
        std::lock_guard lock(c.mutex);
        // Setting the value already held tells nobody.
        if (c.wheelchair == wheelchair) return;
        c.wheelchair = wheelchair;
        caches = c.caches;
    }
    // The block holds weak references, so a cache released before it runs is skipped. It carries
    // the value of this change, while isWheelchairUser may by then return a later one.
    KQQueue::main()->async([caches, wheelchair] {
        for (const auto& weak : caches)
            if (auto cache = weak.lock()) cache->wheelchairUseChanged(wheelchair);
    });
}

}  // namespace XJHealthStoreTesting

KQ_REGISTER_CLASS(XJWheelchairUseCharacteristicCache)
