#pragma once

// System-wide notifications observed by name with a callback, held per
// observer (a pane, a controller) so one call removes all of an observer's
// registrations. Built on KQKelpra, so posts of other processes arrive.
//
// The callback runs on the given queue (the main queue when none). Once a
// removal returns, the callback of that registration never starts again,
// also for notifications already queued. Adding the same (observer, name)
// again replaces the callback.

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/dispatch/KQQueue.h"

class KQKelpraCenter {
public:
    using Callback = std::function<void(const std::string& name)>;

    static KQKelpraCenter& sharedCenter();

    // False when the name cannot be observed (empty, or the hub refused).
    bool addObserver(const void* observer, const std::string& name, Callback callback, KQQueueRef queue = nullptr);
    void removeObserver(const void* observer, const std::string& name);
    void removeEveryObserver(const void* observer);
    size_t observationCount(const void* observer);

    void postNotification(const std::string& name);

    // Drops every registration (test environment between tests).
    void removeAllObserversForTesting();

private:
    KQKelpraCenter() = default;
    struct Registration {
        int token;
        std::shared_ptr<std::atomic<bool>> live;
    };
    static void end(const Registration& registration);

    std::mutex mutex_;  // never held while calling out
    std::map<std::pair<const void*, std::string>, Registration> registrations_;
};
