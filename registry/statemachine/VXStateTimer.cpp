#include "registry/statemachine/VXStateTimer.h"

#include "platform/core/KQDate.h"
#include "platform/core/KQFormat.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "platform/prefs/KQPreferences.h"
#include "registry/devicelink/VXQueue.h"

std::shared_ptr<VXStateTimer> VXStateTimer::initWithDurationWithNameWithQueue(double duration,
                                                                              const std::string& name,
                                                                              std::shared_ptr<VXQueue> queue) {
    std::shared_ptr<VXStateTimer> timer(new VXStateTimer());
    timer->queue_ = std::move(queue);
    timer->name_ = name;
    // Testers stretch every pairing step; read once so a timer never changes length midway.
    if (KQPreferences::sharedInstance()->boolForKey(VXRegistryPreferencesDomain, VXExtendedPairingTimersKey)) {
        duration *= 2;
    }
    timer->duration_ = duration;
    timer->remaining_ = duration;
    KQLogDefault(vx_daemon_log(), "created timer %@ with duration %1.1f seconds", name, duration);
    return timer;
}

VXStateTimer::~VXStateTimer() {
    if (timer_) timer_->invalidate();
}

double VXStateTimer::_stopPersistentTimer() {
    timer_->invalidate();
    timer_.reset();
    const double ran = KQDate::now().timeIntervalSinceReferenceDate() - startTime_;
    remaining_ -= ran;
    return ran;
}

void VXStateTimer::fire(const KQPersistentTimerRef&) {
    auto self = std::static_pointer_cast<VXStateTimer>(shared_from_this());
    queue_->dispatchAsync([self] {
        if (self->fired_) return;  // fires at most once
        double ran = self->duration_ - self->remaining_;
        if (self->timer_) {
            self->timer_->invalidate();
            self->timer_.reset();
            ran += KQDate::now().timeIntervalSinceReferenceDate() - self->startTime_;
        }
        self->remaining_ = 0;
        self->fired_ = true;
        KQLogDefault(vx_daemon_log(), "%@ timer fired after %1.1f seconds", self->name_, ran);
        // Taken out first: the callback may drop the last reference to this timer.
        if (Block block = self->block_) block();
    });
}

void VXStateTimer::resume() {
    if (timer_) {
        KQLogDefault(vx_daemon_log(), "ignoring timer resume request for %@ because not suspended", name_);
        return;
    }
    if (fired_) {
        KQLogDefault(vx_daemon_log(), "ignoring timer resume request for %@ because timer has fired", name_);
        return;
    }
    if (!firstResumeComplete_) {
        firstResumeComplete_ = true;
    } else {
        KQLogDefault(vx_daemon_log(), "resuming %@ timer after %1.1f seconds", name_, duration_ - remaining_);
    }
    std::weak_ptr<VXStateTimer> weakSelf = std::static_pointer_cast<VXStateTimer>(shared_from_this());
    timer_ = KQPersistentTimer::initWithTimeInterval(
        remaining_ > 0 ? remaining_ : 0, KQFormat("com.orvane.veskaregistryd.stateTimer.%@", name_),
        [weakSelf](const KQPersistentTimerRef& fired) {
            if (auto self = weakSelf.lock()) self->fire(fired);
        });
    startTime_ = KQDate::now().timeIntervalSinceReferenceDate();
    timer_->setMinimumEarlyFireProportion(1.0);
    timer_->scheduleInQueue(queue_->queue());
}

void VXStateTimer::suspend() {
    if (!timer_) {
        KQLogDefault(vx_daemon_log(), "ignoring timer suspend request for %@ because not running", name_);
        return;
    }
    const double ran = _stopPersistentTimer();
    KQLogDefault(vx_daemon_log(), "suspended %@ timer after %1.1f seconds", name_, ran);
    // The timer was held up past its due time: fire now rather than never.
    if (remaining_ < 0 && !fired_) fire(nullptr);
}

void VXStateTimer::invalidate() {
    if (timer_) {
        const double ran = _stopPersistentTimer();
        KQLogDefault(vx_daemon_log(), "invalidated %@ timer after %1.1f seconds", name_, ran);
    }
    block_ = nullptr;
}

std::string VXStateTimer::description() const {
    double remaining = remaining_;
    if (timer_) remaining -= KQDate::now().timeIntervalSinceReferenceDate() - startTime_;
    return KQFormat("VXStateTimer: name=%@ duration=%1.1f remaining=%1.1f running=%@", name_, duration_, remaining,
                    timer_ ? "YES" : "NO");
}
