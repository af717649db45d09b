#pragma once

// The notification queue of the main thread: notifications posted later on
// the default centre, when the main run loop is idle (after the work
// already queued on the main queue) or as soon as possible, with equal
// pending notifications (same name and poster) coalesced into one posting.

#include <cstdint>
#include <vector>

#include "platform/notify/KQNotificationCenter.h"

enum class KQPostingStyle : int64_t { WhenIdle = 1, ASAP = 2, Now = 3 };

class KQNotificationQueue {
public:
    static KQNotificationQueue& defaultQueue();

    // Now posts at once; the other styles queue the notification unless an
    // equal one is already waiting.
    void enqueueNotificationPostingStyle(const KQNotification& notification, KQPostingStyle style);
    size_t pendingCount();

private:
    KQNotificationQueue() = default;
    void schedule(KQPostingStyle style);
    void flush(KQPostingStyle style);

    std::mutex mutex_;  // never held while posting
    std::vector<std::pair<KQPostingStyle, KQNotification>> pending_;
    bool idleScheduled_ = false;
    bool soonScheduled_ = false;
};
