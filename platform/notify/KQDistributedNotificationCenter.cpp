/*
 * Keeps notification observers in one process-wide hub and hands posts to them on their queues. A
 * post records itself, then sorts the matching observers under the hub's mutex into those to serve
 * now and those whose copy is held, dropped or coalesced because the centre is suspended. Delivery
 * is queued after the mutex is released. Resuming through setSuspended sends what was held by the
 * same path.
 */
#include "platform/notify/KQDistributedNotificationCenter.h"

#include <errno.h>

#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/core/KQShared.h"

namespace {

struct Observer {
    std::string name;
    // No value means posts from any object match.
    std::optional<std::string> object;
    KQNotificationSuspensionBehavior behavior;
    KQQueueRef queue;
    // Shared, so a delivery already queued keeps the block alive after its observer is removed.
    std::shared_ptr<KQDistributedNotificationCenter::Block> block;
};

struct Hub {
    std::mutex mutex;
    // Starts at 1 because addObserver returns 0 when it registers nothing.
    uint64_t next = 1;
    std::map<uint64_t, Observer> observers;
    bool suspended = false;
    // Held while suspended: per observer, the notifications to give on resume.
    std::map<uint64_t, std::vector<KQDistributedNotification>> held;
    std::vector<std::string> posts;
};

Hub& hub()
{
    static Hub* h = [] {
        auto* made = new Hub();
        // Registered once, when the hub is made. The reset leaves next alone, so a token kept from
        // before it cannot match an observer added later.
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->observers.clear();
            made->held.clear();
            made->posts.clear();
            made->suspended = false;
        });
        return made;
    }();
    return *h;
}

// A missing queue means the main one. The block is queued and not called here, so removing the
// observer afterwards does not stop a delivery already under way.
void deliver(const Observer& observer, KQDistributedNotification notification)
{
    auto queue = observer.queue ? observer.queue : KQQueue::main();
    queue->async([block = observer.block, notification = std::move(notification)] { (*block)(notification); });
}

void post(KQDistributedNotification notification, bool immediately)
{
    std::vector<Observer> now;
    {
        Hub& h = hub();
        std::lock_guard lock(h.mutex);
        h.posts.push_back(notification.name + " " + notification.object);
        for (const auto& [token, observer] : h.observers) {
            if (observer.name != notification.name) continue;
            if (observer.object && *observer.object != notification.object) continue;
            // While suspended, either the poster's flag or the observer's own behaviour is enough
            // to get through.
            bool through = !h.suspended || immediately ||
                           observer.behavior == KQNotificationSuspensionBehavior::DeliverImmediately;
            if (through) {
                now.push_back(observer);
                continue;
            }
            auto& held = h.held[token];
            switch (observer.behavior) {
            case KQNotificationSuspensionBehavior::Drop: break;
            case KQNotificationSuspensionBehavior::Coalesce:
                // One per name: the latest.
                std::erase_if(held, [&](const auto& n) { return n.name == notification.name; });
                held.push_back(notification);
                break;
            default: held.push_back(notification); break;
            }
        }
    }
    // Works on copies taken under the mutex, so queueing happens without it and blocks are free to
    // call back into the centre.
    for (const auto& observer : now) deliver(observer, notification);
}

}  // namespace

KQDistributedNotificationCenter& KQDistributedNotificationCenter::defaultCenter()
{
    static auto* centre = new KQDistributedNotificationCenter();
    return *centre;
}

std::string KQDistributedNotificationCenter::processName() { return program_invocation_short_name; }

uint64_t KQDistributedNotificationCenter::addObserver(const std::string& name, std::optional<std::string> object,
                                                      KQNotificationSuspensionBehavior behavior, KQQueueRef queue,
                                                      Block block)
{
    if (!block) return 0;
    Hub& h = hub();
    std::lock_guard lock(h.mutex);
    uint64_t token = h.next++;
    h.observers[token] = {name, std::move(object), behavior, std::move(queue), std::make_shared<Block>(std::move(block))};
    return token;
}

void KQDistributedNotificationCenter::removeObserver(uint64_t token)
{
    Hub& h = hub();
    std::lock_guard lock(h.mutex);
    h.observers.erase(token);
    // Held notifications go with the observer, so a later resume has nothing to give it.
    h.held.erase(token);
}

void KQDistributedNotificationCenter::postNotificationName(const std::string& name, const std::string& object,
                                                           const KQDictionary& userInfo, bool deliverImmediately)
{
    post({name, object, userInfo}, deliverImmediately);
}

// Setting the state it already has does nothing. On resume an observer gets its held notifications
// in the order they were posted, but observers are served by token, so order across them is not
// that of the posts.
void KQDistributedNotificationCenter::setSuspended(bool suspended)
{
    std::vector<std::pair<Observer, KQDistributedNotification>> release;
    {
        Hub& h = hub();
        std::lock_guard lock(h.mutex);
        if (h.suspended == suspended) return;
        h.suspended = suspended;
        if (suspended) return;
        for (auto& [token, notifications] : h.held) {
            auto found = h.observers.find(token);
            if (found == h.observers.end()) continue;
            for (auto& n : notifications) release.push_back({found->second, std::move(n)});
        }
        h.held.clear();
    }
    for (auto& [observer, notification] : release) deliver(observer, std::move(notification));
}

bool KQDistributedNotificationCenter::isSuspended() const
{
    Hub& h = hub();
    std::lock_guard lock(h.mutex);
    return h.suspended;
}

void KQDistributedNotificationTesting::postFromProcess(const std::string& name, const std::string& processName,
                                                       const KQDictionary& userInfo)
{
    // The process name takes the place of the object, and the post respects suspension.
    post({name, processName, userInfo}, false);
}

std::vector<std::string> KQDistributedNotificationTesting::posts()
{
    Hub& h = hub();
    std::lock_guard lock(h.mutex);
    return h.posts;
}
