/*
 * Runs a handler once after a delay on the continuous clock. scheduleInQueue builds a timer source
 * whose handler owns the timer, and fire or invalidate moves that source out and cancels it. The
 * flags scheduled_, fired_ and invalidated_ only go from false to true, under mutex_, so a timer
 * cannot be used again. A process-wide flag lets scheduling pick the earliest permitted moment.
 */
#include "platform/launch/KQPersistentTimer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/core/KQShared.h"
#include "platform/launch/KQPersistentTimerTesting.h"

namespace {

// Made on first use together with its reset hook, so the hook is added once, and never destroyed.
std::atomic<bool>& firesEarlyFlag() {
    static std::atomic<bool>* flag = [] {
        auto* created = new std::atomic<bool>(false);
        kq::detail::addTestResetHook([] { KQPersistentTimerTesting::setFiresEarly(false); });
        return created;
    }();
    return *flag;
}

}  // namespace

void KQPersistentTimerTesting::setFiresEarly(bool enabled) { firesEarlyFlag().store(enabled); }
bool KQPersistentTimerTesting::firesEarly() { return firesEarlyFlag().load(); }

KQPersistentTimer::KQPersistentTimer(double seconds, std::string serviceIdentifier, Handler handler)
    : interval_(seconds), serviceIdentifier_(std::move(serviceIdentifier)), handler_(std::move(handler)) {}

KQPersistentTimer::~KQPersistentTimer() {
    if (source_) source_->cancel();
}

KQPersistentTimerRef KQPersistentTimer::initWithTimeInterval(double seconds, std::string serviceIdentifier,
                                                             Handler handler) {
    if (!std::isfinite(seconds) || seconds < 0 || !handler) return nullptr;
    return KQPersistentTimerRef(new KQPersistentTimer(seconds, std::move(serviceIdentifier), std::move(handler)));
}

void KQPersistentTimer::setMinimumEarlyFireProportion(double proportion) {
    // clamp would let NaN through, since its comparisons with NaN are false.
    if (std::isnan(proportion)) return;
    std::lock_guard<std::mutex> lock(mutex_);
    proportion_ = std::clamp(proportion, 0.0, 1.0);
}

double KQPersistentTimer::minimumEarlyFireProportion() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return proportion_;
}

bool KQPersistentTimer::scheduleInQueue(KQQueueRef queue) {
    if (!queue) return false;
    KQTimerSourceRef source;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (scheduled_ || invalidated_) return false;
        scheduled_ = true;
        // With an interval of 300 and a proportion of 0.5, earliest is 150: the delay is 150 if
        // firing early is on, else 300, and the gap of 150 is passed along. At the default
        // proportion of 1 the gap is 0.
        const double earliest = interval_ * proportion_;
        const double delay = KQPersistentTimerTesting::firesEarly() ? earliest : interval_;
        source = KQTimerSource::create(queue, KQClockKind::Continuous, delay, 0, interval_ - earliest);
        // The handler holds the timer until it fires or is cancelled.
        source->setEventHandler([self = shared_from_this()] { self->fire(); });
        source_ = source;
    }
    // The local reference stays valid even if invalidate empties source_ right after the lock is
    // released.
    source->resume();
    return true;
}

void KQPersistentTimer::fire() {
    Handler handler;
    KQTimerSourceRef source;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (fired_ || invalidated_) return;
        fired_ = true;
        handler = std::move(handler_);
        source = std::move(source_);
    }
    if (source) source->cancel();
    // Called after unlocking, so the handler may use this timer's own methods, which take the same
    // mutex.
    if (handler) handler(shared_from_this());
}

void KQPersistentTimer::invalidate() {
    KQTimerSourceRef source;
    // Destroyed after the lock is released, in case the handler's captures call back into the
    // timer.
    Handler dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        invalidated_ = true;
        source = std::move(source_);
        dropped = std::move(handler_);
    }
    if (source) source->cancel();
}

bool KQPersistentTimer::isValid() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return scheduled_ && !fired_ && !invalidated_;
}

bool KQPersistentTimer::isScheduled() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return scheduled_;
}

bool KQPersistentTimer::hasFired() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fired_;
}
