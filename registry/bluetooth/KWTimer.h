#pragma once

// The engine's timers: one-shot or repeating, firing on the engine queue.

#include <functional>
#include <utility>

#include "platform/dispatch/KQTimerSource.h"

// Interval 0 fires once. The action runs on `queue`.
inline KQTimerSourceRef KWStartTimer(KQQueueRef queue, double seconds, double interval, double leeway,
                                     std::function<void()> action, KQClockKind clock = KQClockKind::Uptime) {
    auto timer = KQTimerSource::create(std::move(queue), clock, seconds, interval, leeway);
    timer->setEventHandler(std::move(action));
    timer->resume();
    return timer;
}

// Cancels and drops the timer, if any.
inline void KWCancelTimer(KQTimerSourceRef& timer) {
    if (auto t = std::exchange(timer, nullptr)) t->cancel();
}
