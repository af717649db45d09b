/*
 * Keeps a list of delayed performs beside the main queue's timers. Each timer block carries only
 * an identifier and looks its request up when it fires, so cancelling means removing the list
 * entry; the block still runs but finds nothing. The list is shared by all threads under one
 * mutex.
 */
#include "platform/dispatch/KQDelayedPerform.h"

#include <mutex>
#include <vector>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"

namespace {

struct Request {
    uint64_t identifier;
    // Used only for comparing in the cancel calls, never dereferenced; the perform goes through
    // the weak target.
    const KQObject* receiver;
    std::weak_ptr<KQObject> target;
    KQSelector selector;
    KQValue argument;
};

struct Pending {
    std::mutex mutex;  // never held while performing
    std::vector<Request> requests;
    uint64_t next = 1;
};

Pending& pending() {
    // Never freed, so a late block can still reach it during static destruction.
    static Pending* p = [] {
        auto* made = new Pending();
        kq::detail::addTestResetHook([made] {
            std::lock_guard<std::mutex> lock(made->mutex);
            // The identifier counter is not reset, so a block from before the reset cannot match a
            // later request.
            made->requests.clear();
        });
        return made;
    }();
    return *p;
}

}  // namespace

namespace KQDelayedPerform {

void performSelectorWithObjectAfterDelay(const std::shared_ptr<KQObject>& receiver, const KQSelector& selector,
                                         const KQValue& argument, double delay) {
    // A null receiver queues nothing and uses up no identifier.
    if (!receiver) return;
    Pending& p = pending();
    uint64_t identifier;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        identifier = p.next++;
        p.requests.push_back({identifier, receiver.get(), receiver, selector, argument});
    }
    KQQueue::main()->after(delay, [identifier] {
        Pending& p = pending();
        std::shared_ptr<KQObject> target;
        KQSelector selector;
        KQValue argument;
        {
            std::lock_guard<std::mutex> lock(p.mutex);
            auto it = std::find_if(p.requests.begin(), p.requests.end(),
                                   [&](const Request& r) { return r.identifier == identifier; });
            if (it == p.requests.end()) return;  // cancelled
            target = it->target.lock();
            selector = it->selector;
            argument = it->argument;
            // Removed before the perform, so the selector may schedule or cancel requests itself,
            // and this one no longer counts as pending.
            p.requests.erase(it);
        }
        // Runs after the lock is released, since the mutex is not recursive and the selector may
        // call back in here. The strong reference keeps the receiver alive during the call.
        if (target) KQSelectors::perform(target, selector, KQArray{argument});
    });
}

void cancelPreviousPerformRequestsWithTargetSelectorObject(const KQObject* receiver, const KQSelector& selector,
                                                           const KQValue& argument) {
    Pending& p = pending();
    std::lock_guard<std::mutex> lock(p.mutex);
    std::erase_if(p.requests, [&](const Request& r) {
        // Arguments are compared by value, and every match goes: two equal requests are both
        // cancelled by one call.
        return r.receiver == receiver && r.selector == selector && r.argument == argument;
    });
}

void cancelPreviousPerformRequestsWithTarget(const KQObject* receiver) {
    Pending& p = pending();
    std::lock_guard<std::mutex> lock(p.mutex);
    std::erase_if(p.requests, [&](const Request& r) { return r.receiver == receiver; });
}

size_t pendingRequestCount() {
    Pending& p = pending();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.requests.size();
}

}  // namespace KQDelayedPerform
