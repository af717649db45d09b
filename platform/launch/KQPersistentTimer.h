#pragma once

// A one-shot timer that keeps counting while the device sleeps (continuous
// clock), unlike plain dispatch timers. It fires once, on its queue, no
// earlier than interval × minimum early-fire proportion; in practice it fires
// at the full interval unless the test face lets it fire early. While
// scheduled it keeps itself alive; firing or `invalidate` ends it.
//
//   auto t = KQPersistentTimer::initWithTimeInterval(300, "com.x.timer", handler);
//   t->setMinimumEarlyFireProportion(1.0);
//   t->scheduleInQueue(queue);

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQTimerSource.h"

class KQPersistentTimer;
using KQPersistentTimerRef = std::shared_ptr<KQPersistentTimer>;

class KQPersistentTimer : public std::enable_shared_from_this<KQPersistentTimer> {
public:
    // The handler gets the timer that fired (the "target and action" of the call).
    using Handler = std::function<void(const KQPersistentTimerRef& timer)>;

    static constexpr double kDefaultMinimumEarlyFireProportion = 1.0;

    // nullptr for a negative or non-finite interval or a missing handler.
    static KQPersistentTimerRef initWithTimeInterval(double seconds, std::string serviceIdentifier,
                                                     Handler handler);

    ~KQPersistentTimer();
    KQPersistentTimer(const KQPersistentTimer&) = delete;
    KQPersistentTimer& operator=(const KQPersistentTimer&) = delete;

    // Clamped to [0, 1]. Takes effect at the next schedule.
    void setMinimumEarlyFireProportion(double proportion);
    double minimumEarlyFireProportion() const;

    // Starts the countdown from now. A timer is scheduled once; a second call,
    // or one after invalidate, is ignored and answers false.
    bool scheduleInQueue(KQQueueRef queue);
    // No handler runs after this returns (one already running finishes).
    void invalidate();

    // Scheduled and neither fired nor invalidated.
    bool isValid() const;
    bool isScheduled() const;
    bool hasFired() const;
    double timeInterval() const { return interval_; }
    const std::string& serviceIdentifier() const { return serviceIdentifier_; }

private:
    KQPersistentTimer(double seconds, std::string serviceIdentifier, Handler handler);
    void fire();

    const double interval_;
    const std::string serviceIdentifier_;

    mutable std::mutex mutex_;  // short sections only
    Handler handler_;
    KQTimerSourceRef source_;
    double proportion_ = kDefaultMinimumEarlyFireProportion;
    bool scheduled_ = false;
    bool fired_ = false;
    bool invalidated_ = false;
};
