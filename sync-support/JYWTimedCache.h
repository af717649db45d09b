#pragma once

// A count-limited cache that empties itself once it has gone unused for a
// whole check interval, so a daemon that finished its work drops what it cached.

#include <memory>

#include "platform/core/KQCache.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQTimerSource.h"

inline constexpr double JYWTimedCacheDefaultExpiration = 30.0;

class JYWTimedCache : public KQObject, public KQCache<KQValue, KQValue> {
    KQ_CLASS(JYWTimedCache, KQObject)

public:
    static std::shared_ptr<JYWTimedCache> initWithExpiration(double expiration);
    static std::shared_ptr<JYWTimedCache> init() { return initWithExpiration(JYWTimedCacheDefaultExpiration); }
    ~JYWTimedCache() override;

    // Not from the cache's own queue. A hit or a store marks the cache used;
    // a miss does not.
    KQValue objectForKey(const KQValue& key);
    void setObjectForKey(const KQValue& object, const KQValue& key);
    void callRemoveAllObjects() { KQCache::removeAllObjects(); }
    void _tickleTimer();

    bool usedRecently() const { return usedRecently_; }
    void setUsedRecently(bool used) { usedRecently_ = used; }
    const KQTimerSourceRef& timer() const { return timer_; }
    void setTimer(KQTimerSourceRef timer) { timer_ = std::move(timer); }
    const KQQueueRef& queue() const { return queue_; }
    void setQueue(KQQueueRef queue) { queue_ = std::move(queue); }
    double expiration() const { return expiration_; }
    void setExpiration(double expiration) { expiration_ = expiration; }
    const std::function<void()>& action() const { return action_; }
    void setAction(std::function<void()> action) { action_ = std::move(action); }

protected:
    explicit JYWTimedCache(double expiration);

private:
    // Guarded by the queue.
    bool usedRecently_ = false;
    KQTimerSourceRef timer_;
    KQQueueRef queue_;
    double expiration_;
    std::function<void()> action_;
};
