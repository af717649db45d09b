/*
 * Runs each lookup and store on a private serial queue and lets a repeating timer on that queue do
 * the emptying. A hit or a store arms the timer through _tickleTimer, and action_ drops it again
 * when it empties the cache.
 */
#include "sync-support/JYWTimedCache.h"

JYWTimedCache::JYWTimedCache(double expiration) : queue_(KQQueue::serial("JYWTimedCache")), expiration_(expiration) {}

std::shared_ptr<JYWTimedCache> JYWTimedCache::initWithExpiration(double expiration) {
    std::shared_ptr<JYWTimedCache> cache(new JYWTimedCache(expiration));
    // The cache owns action_, so a strong pointer captured here would keep the cache alive
    // forever.
    std::weak_ptr<JYWTimedCache> weakCache = cache;
    cache->action_ = [weakCache] {
        auto self = weakCache.lock();
        if (!self) return;
        // With an expiration of 30, a store at 0 s clears the flag at 30 s, and without further
        // use the cache empties at 60 s.
        if (self->usedRecently_) {
            self->usedRecently_ = false;
            return;
        }
        if (self->timer_) self->timer_->cancel();
        self->timer_.reset();
        self->callRemoveAllObjects();
    };
    return cache;
}

JYWTimedCache::~JYWTimedCache() {
    // An armed timer keeps itself alive; it must not outlive the cache.
    if (timer_) timer_->cancel();
}

KQValue JYWTimedCache::objectForKey(const KQValue& key) {
    KQValue found;
    queue_->sync([&] {
        found = KQCache::objectForKey(key);
        if (!found.isNil()) _tickleTimer();
    });
    return found;
}

void JYWTimedCache::setObjectForKey(const KQValue& object, const KQValue& key) {
    queue_->sync([&] {
        KQCache::setObjectForKey(object, key);
        _tickleTimer();
    });
}

void JYWTimedCache::_tickleTimer() {
    KQ_ASSERT_ON_QUEUE(queue_);
    usedRecently_ = true;
    if (timer_) return;
    timer_ = KQTimerSource::create(queue_, KQClockKind::Uptime, expiration_, expiration_, 1.0);
    timer_->setEventHandler(action_);
    timer_->resume();
}
