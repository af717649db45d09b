/*
 * Turns the passing of a fixed span into progress reports for a session. Starting fixes an end
 * time and a repeating timer, and each tick works out the elapsed fraction from the clock, so
 * pausing mutes ticks without moving the end. Once the span has run out, the tick takes the same
 * finishing path that outside callers use. Timer and progress state are touched on one serial
 * queue, while the session pointer has its own mutex.
 */
#include "calendar-sync/ZAVSyncBundle/ZAVProgressLiar.h"

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvelopeLog.h"
#include "platform/dispatch/KQClock.h"
#include "platform/launch/KQOSTransaction.h"

KQ_REGISTER_CLASS(ZAVProgressLiar)

namespace {
const KQLogHandle& phoneLog() { return kq::detail::calendarEnvelopeLog(); }
double now() { return KQClock::now(KQClockKind::Uptime); }
}  // namespace

std::shared_ptr<ZAVProgressLiar> ZAVProgressLiar::initWithSpanSession(double span,
                                                                      std::shared_ptr<XTYServiceSyncSession> session) {
    auto liar = std::shared_ptr<ZAVProgressLiar>(new ZAVProgressLiar());
    // The span is a divisor in the tick, so zero must not get through.
    liar->span_ = span == 0 ? 1 : span;
    liar->q_ = KQQueue::serial(ZAVProgressLiarQueueLabel);
    liar->session_ = std::move(session);
    return liar;
}

std::shared_ptr<XTYServiceSyncSession> ZAVProgressLiar::session() const {
    std::lock_guard lock(sessionMutex_);
    return session_;
}

void ZAVProgressLiar::setSession(std::shared_ptr<XTYServiceSyncSession> session) {
    std::lock_guard lock(sessionMutex_);
    session_ = std::move(session);
}

void ZAVProgressLiar::start() {
    auto self = std::static_pointer_cast<ZAVProgressLiar>(shared_from_this());
    q_->async([self] {
        // A repeated start while the timer exists is ignored, so the end time is not pushed back.
        if (self->timeToLie_) return;
        std::weak_ptr<ZAVProgressLiar> weak = self;
        self->timeToLie_ = KQTimerSource::create(self->q_, KQClockKind::Uptime, 0, 1, 0.5);
        // The object owns the timer, so a strong capture here would form a cycle that keeps both
        // alive.
        self->timeToLie_->setEventHandler([weak] {
            if (auto s = weak.lock()) s->_queue_tick();
        });
        self->endTime_ = now() + self->span_;
        self->timeToLie_->resume();
    });
}

void ZAVProgressLiar::_queue_tick() {
    if (isPaused_) return;
    // With a span of 600 and 450 left, this gives 1 - 450/600 = 0.25.
    double fraction = 1 - (endTime_ - now()) / span_;
    if (fraction > 1) {
        doneForRealNotifyingTwinSync(true);
        return;
    }
    // The initial -0.02 lets the first tick, at about 0, report at once; a 600 s span then leaves
    // at least 12 s between reports.
    if (fraction - previousFraction_ >= 0.02) {
        KQLogDefault(phoneLog(), "Lying about progress: %0.2f%%", fraction * 100);
        if (auto s = session()) s->reportProgress(fraction);
        previousFraction_ = fraction;
    }
}

void ZAVProgressLiar::doneForRealNotifyingTwinSync(bool notify) {
    auto transaction = KQOSTransaction::create("-[ZAVProgressLiar doneForRealNotifyingTwinSync:]");
    auto self = std::static_pointer_cast<ZAVProgressLiar>(shared_from_this());
    q_->async([self, notify, transaction] {
        KQLogDefault(phoneLog(), "doneForRealNotifyingTwinSync: %d", notify ? 1 : 0);
        if (auto timer = std::move(self->timeToLie_)) timer->cancel();
        // Finishing without notifying stops the timer but leaves the flag clear, so a later call
        // with true can still complete the session.
        if (!notify || self->calledDidComplete_) return;
        self->calledDidComplete_ = true;
        if (auto s = self->session()) s->syncDidComplete();
    });
}
