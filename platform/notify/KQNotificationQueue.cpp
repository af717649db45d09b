/*
 * Holds notifications back and posts them on the default centre from a block on the main queue.
 * Enqueueing adds to the pending list unless an equal entry waits, then schedule queues a flush
 * unless one is already marked for that style, and flush takes out that style's entries and posts
 * them in order.
 */
#include "platform/notify/KQNotificationQueue.h"

#include <algorithm>

#include "platform/core/KQShared.h"

KQNotificationQueue& KQNotificationQueue::defaultQueue() {
    static KQNotificationQueue* queue = [] {
        auto* made = new KQNotificationQueue();  // never destroyed: main-queue blocks may still reach it
        kq::detail::addTestResetHook([made] {
            std::lock_guard<std::mutex> lock(made->mutex_);
            made->pending_.clear();
            made->idleScheduled_ = made->soonScheduled_ = false;
        });
        return made;
    }();
    return *queue;
}

void KQNotificationQueue::enqueueNotificationPostingStyle(const KQNotification& notification, KQPostingStyle style) {
    if (style == KQPostingStyle::Now) {
        KQNotificationCenter::defaultCenter().postNotification(notification);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The style counts as well and the user info does not: queueing "a" from one poster twice
        // WhenIdle and once ASAP leaves two entries, the WhenIdle one with the first call's user
        // info.
        bool waiting = std::any_of(pending_.begin(), pending_.end(), [&](const auto& entry) {
            return entry.first == style && entry.second.name == notification.name && entry.second.object == notification.object;
        });
        if (waiting) return;
        pending_.emplace_back(style, notification);
    }
    // Called after the block above has released mutex_, which schedule locks again.
    schedule(style);
}

size_t KQNotificationQueue::pendingCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.size();
}

void KQNotificationQueue::schedule(KQPostingStyle style) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        bool& scheduled = style == KQPostingStyle::WhenIdle ? idleScheduled_ : soonScheduled_;
        if (scheduled) return;
        scheduled = true;
    }
    // The main queue runs what was queued before this block first: the run loop is idle once it gets here.
    KQQueue::main()->async([this, style] { flush(style); });
}

void KQNotificationQueue::flush(KQPostingStyle style) {
    std::vector<KQNotification> due;
    {
        // The flag is cleared under the same lock that collects the entries, so anything enqueued
        // later, even by an observer during the posting below, schedules a new flush.
        std::lock_guard<std::mutex> lock(mutex_);
        (style == KQPostingStyle::WhenIdle ? idleScheduled_ : soonScheduled_) = false;
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->first == style) {
                due.push_back(it->second);
                it = pending_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& notification : due) KQNotificationCenter::defaultCenter().postNotification(notification);
}
