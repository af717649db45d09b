/*
 * Delivers in-process notifications to registered blocks. Every registration becomes a shared
 * observer record, held by the centre's list and handed to the caller as its token. Posting picks
 * the matching records under the mutex, releases it, and then calls each block directly or hands
 * it to the record's queue. Removal clears the record's live flag, which deliver tests just before
 * the block runs, so a delivery already queued is skipped too.
 */
#include "platform/notify/KQNotificationCenter.h"

#include "platform/dispatch/KQOperationQueue.h"

#include <algorithm>
#include <atomic>

#include "platform/core/KQShared.h"

// The record behind a token. After it joins the list its other fields stay unchanged, so threads
// read them without a lock; live is the atomic exception.
class KQNotificationObserver {
public:
    std::string name;
    const KQObject* object = nullptr;
    KQQueueRef queue;
    std::shared_ptr<KQOperationQueue> operationQueue;
    bool hasTarget = false;
    std::weak_ptr<void> target;
    KQNotificationCenter::Block block;
    std::atomic<bool> live{true};

    bool wants(const KQNotification& n) const {
        return name == n.name && (object == nullptr || object == n.object);
    }
    // An empty weak pointer also counts as expired, so without hasTarget an observer with no
    // target would look gone and be dropped at the next post.
    bool targetGone() const { return hasTarget && target.expired(); }
};

namespace {

void deliver(const std::shared_ptr<KQNotificationObserver>& obs, const KQNotification& n) {
    if (!obs->live.load() || obs->targetGone()) return;
    obs->block(n);
}

}  // namespace

KQNotificationCenter& KQNotificationCenter::defaultCenter() {
    // Never destroyed: observers may be removed from static destructors.
    static KQNotificationCenter* center = [] {
        auto* c = new KQNotificationCenter();
        kq::detail::addTestResetHook([c] { c->removeAllObserversForTesting(); });
        return c;
    }();
    return *center;
}

KQObserverToken KQNotificationCenter::addObserverForName(const std::string& name,
                                                         const KQObject* object,
                                                         KQQueueRef queue, Block block) {
    return addObserverImpl(name, object, std::move(queue), {}, std::move(block));
}

KQObserverToken KQNotificationCenter::addObserverForNameOperationQueue(const std::string& name, const KQObject* object,
                                                                       std::shared_ptr<KQOperationQueue> queue,
                                                                       Block block) {
    auto obs = std::make_shared<KQNotificationObserver>();
    obs->name = name;
    obs->object = object;
    // With a null queue here, delivery falls through to a direct call on the posting thread.
    obs->operationQueue = std::move(queue);
    obs->block = std::move(block);
    std::lock_guard<std::mutex> lock(mutex_);
    observers_.push_back(obs);
    return obs;
}

KQObserverToken KQNotificationCenter::addObserverImpl(const std::string& name,
                                                      const KQObject* object, KQQueueRef queue,
                                                      std::weak_ptr<void> liveness, Block block) {
    auto obs = std::make_shared<KQNotificationObserver>();
    obs->name = name;
    obs->object = object;
    obs->queue = std::move(queue);
    // Must come before the move below, which leaves liveness empty and therefore expired.
    obs->hasTarget = !liveness.expired();
    obs->target = std::move(liveness);
    obs->block = std::move(block);
    std::lock_guard<std::mutex> lock(mutex_);
    observers_.push_back(obs);
    return obs;
}

void KQNotificationCenter::removeObserver(const KQObserverToken& token) {
    if (!token) return;
    token->live.store(false);
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase(observers_, token);
}

void KQNotificationCenter::postNotificationName(const std::string& name, const KQObject* object,
                                                const KQDictionary& userInfo) {
    KQNotification n;
    n.name = name;
    n.object = object;
    if (object) n.objectRef = object->weak_from_this();
    n.userInfo = userInfo;
    postNotification(n);
}

void KQNotificationCenter::postNotification(const KQNotification& n) {
    std::vector<KQObserverToken> matching;
    std::vector<KQObserverToken> expired;  // released outside the lock
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<KQObserverToken> kept;
        kept.reserve(observers_.size());
        // Sorts the list in one pass, keeping registration order. With A's target gone, B matching
        // and C of another name, expired gets A, matching gets B, and the list becomes B, C.
        for (auto& o : observers_) {
            if (o->targetGone()) {
                o->live.store(false);
                expired.push_back(std::move(o));
                continue;
            }
            // Copied before the move on the next line, which leaves o null.
            if (o->wants(n)) matching.push_back(o);
            kept.push_back(std::move(o));
        }
        observers_.swap(kept);
    }
    // No lock is held, so a block may post, add or remove observers. One added now misses this
    // post, and one removed by an earlier block is skipped.
    for (const auto& o : matching) {
        if (o->operationQueue) {
            o->operationQueue->addOperationWithBlock([o, n] { deliver(o, n); });
        } else if (o->queue) {
            o->queue->async([o, n] { deliver(o, n); });
        } else {
            deliver(o, n);
        }
    }
}

void KQNotificationCenter::removeAllObserversForTesting() {
    std::vector<KQObserverToken> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dropped.swap(observers_);
    }
    for (const auto& o : dropped) o->live.store(false);
}
