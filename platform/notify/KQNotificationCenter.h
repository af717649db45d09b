#pragma once

// In-process notification centre.
//
// Observers are registered with a block; the centre keeps each registration
// until `removeObserver(token)` (dropping the token does not remove it, so a
// process-lifetime observer needs no bookkeeping). Without a queue the block
// runs synchronously on the posting thread; with one it is queued there.
// Once `removeObserver` returns no new call of the block starts, including
// calls already queued (they check a live flag first). A call already running
// on another thread may finish.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

struct KQNotification {
    std::string name{};
    // Identity of the posting object, for comparison only: a queued block may
    // run after the poster is gone, so use `strongObject()` to reach it.
    const KQObject* object = nullptr;
    std::weak_ptr<const KQObject> objectRef{};
    KQDictionary userInfo{};

    std::shared_ptr<const KQObject> strongObject() const { return objectRef.lock(); }
};

class KQNotificationObserver;
class KQOperationQueue;
using KQObserverToken = std::shared_ptr<KQNotificationObserver>;

class KQNotificationCenter {
public:
    using Block = std::function<void(const KQNotification&)>;

    static KQNotificationCenter& defaultCenter();

    // `object` nullptr observes every poster; otherwise only posts whose object
    // is that one (by identity).
    KQObserverToken addObserverForName(const std::string& name, const KQObject* object,
                                       KQQueueRef queue, Block block);
    // Each call of the block is an operation added to `queue` (for example
    // KQOperationQueue::mainQueue()).
    KQObserverToken addObserverForNameOperationQueue(const std::string& name, const KQObject* object,
                                                     std::shared_ptr<KQOperationQueue> queue, Block block);

    // Target-held-weakly form: the block is skipped (and the registration
    // dropped) once the target is gone.
    template <class T>
    KQObserverToken addObserver(std::weak_ptr<T> target, const std::string& name,
                                const KQObject* object, KQQueueRef queue,
                                std::function<void(T&, const KQNotification&)> fn) {
        std::weak_ptr<void> liveness = target;
        return addObserverImpl(name, object, std::move(queue), std::move(liveness),
                               [target, fn = std::move(fn)](const KQNotification& n) {
                                   if (auto strong = target.lock()) fn(*strong, n);
                               });
    }

    // Safe with nullptr and with a token already removed.
    void removeObserver(const KQObserverToken& token);

    void postNotificationName(const std::string& name, const KQObject* object = nullptr,
                              const KQDictionary& userInfo = {});
    void postNotification(const KQNotification& notification);

    // Drops every registration (test environment between tests).
    void removeAllObserversForTesting();

private:
    KQNotificationCenter() = default;

    KQObserverToken addObserverImpl(const std::string& name, const KQObject* object,
                                    KQQueueRef queue, std::weak_ptr<void> liveness,
                                    Block block);

    std::mutex mutex_;  // guards observers_ only; never held while calling out
    std::vector<KQObserverToken> observers_;
};
