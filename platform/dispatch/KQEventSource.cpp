/*
 * Carries events from any thread to a handler on the source's queue, with the flags and pending
 * value changed under one mutex and the hooks and handler called outside it.
 */
#include "platform/dispatch/KQEventSource.h"

#include <utility>

KQEventSource::KQEventSource(KQQueueRef queue, std::function<void()> handler)
    : queue_(std::move(queue)), handler_(std::move(handler)) {}

KQEventSource::~KQEventSource() = default;

void KQEventSource::resume() {
    {
        std::lock_guard lock(mutex_);
        if (active_ || cancelled_) return;
        active_ = true;
    }
    didResume();
}

void KQEventSource::cancel() {
    {
        std::lock_guard lock(mutex_);
        if (cancelled_) return;
        cancelled_ = true;
        if (!std::exchange(active_, false)) return;
    }
    didCancel();
}

bool KQEventSource::isCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void KQEventSource::notify(uint64_t event) {
    {
        std::lock_guard lock(mutex_);
        if (!active_) return;
        pending_ = merged(pending_, event);
        // While a run is queued, events only merge: 1 then 2 gives one run with data 3 by default.
        if (std::exchange(queued_, true)) return;
    }
    queue_->async([self = shared_from_this()] { self->runHandler(); });
}

void KQEventSource::runHandler() {
    {
        std::lock_guard lock(mutex_);
        // Cleared before the handler starts, so an event arriving during it queues another run.
        queued_ = false;
        if (!active_) return;
        data_ = std::exchange(pending_, 0);
    }
    if (handler_) handler_();
}
