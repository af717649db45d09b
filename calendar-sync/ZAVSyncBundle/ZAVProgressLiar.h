#pragma once

// Synthetic progress for a sending calendar session, whose real progress
// is not exposed: the elapsed share of the session's time-out, reported to
// the coordinator's session in steps of at least 2 %, and its completion at
// most once. Time runs on while paused.

#include <atomic>
#include <memory>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/kits/twinsync/XTYSyncCoordinator.h"

inline constexpr const char ZAVProgressLiarQueueLabel[] = "com.orvane.datebooksync.progressliar";

class ZAVProgressLiar : public KQObject {
    KQ_CLASS(ZAVProgressLiar, KQObject)

public:
    // A span of 0 acts as 1 s.
    static std::shared_ptr<ZAVProgressLiar> initWithSpanSession(double span,
                                                                 std::shared_ptr<XTYServiceSyncSession> session);

    void start();
    void pause() { isPaused_ = true; }
    void resume() { isPaused_ = false; }
    void doneForRealNotifyingTwinSync(bool notify);

    std::shared_ptr<XTYServiceSyncSession> session() const;
    void setSession(std::shared_ptr<XTYServiceSyncSession> session);

    double span() const { return span_; }
    const KQQueueRef& q() const { return q_; }

protected:
    ZAVProgressLiar() = default;

private:
    void _queue_tick();

    KQTimerSourceRef timeToLie_;  // q_ only
    KQQueueRef q_;
    std::atomic<bool> isPaused_{false};
    bool calledDidComplete_ = false;  // q_ only
    double span_ = 1;
    double endTime_ = 0;             // q_ only once started
    double previousFraction_ = -0.02;  // q_ only
    mutable std::mutex sessionMutex_;
    std::shared_ptr<XTYServiceSyncSession> session_;
};
