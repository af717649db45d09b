#pragma once

// Progress of a sending contacts session toward the paired-sync
// coordinator's session, and its completion, at most once per reporter
// (a reporter taken over after a preemption serves two sessions).
// Completions run on the main queue under an OS transaction; nil sessions
// receive nothing.

#include <memory>

#include "platform/core/KQObject.h"
#include "platform/kits/twinsync/XTYSyncCoordinator.h"

class ZNTProgressReporter : public KQObject {
    KQ_CLASS(ZNTProgressReporter, KQObject)

public:
    static std::shared_ptr<ZNTProgressReporter> initWithSession(std::shared_ptr<XTYServiceSyncSession> session);

    void doneForRealNotifyingTwinSync(bool notify);
    // The daemon core calls these around a preemption; nothing to do.
    void pause() {}
    void resume() {}

    const std::shared_ptr<XTYServiceSyncSession>& session() const { return session_; }
    void setSession(std::shared_ptr<XTYServiceSyncSession> session) { session_ = std::move(session); }
    // Uptime seconds at creation.
    double start() const { return start_; }
    // Main queue only.
    bool calledDidComplete() const { return calledDidComplete_; }

protected:
    ZNTProgressReporter() = default;
    void setUp(std::shared_ptr<XTYServiceSyncSession> session);

private:
    bool calledDidComplete_ = false;
    double start_ = 0;
    std::shared_ptr<XTYServiceSyncSession> session_;
};

class ZNTProgressTestifier : public ZNTProgressReporter {
    KQ_CLASS(ZNTProgressTestifier, ZNTProgressReporter)

public:
    static std::shared_ptr<ZNTProgressTestifier> initWithSession(std::shared_ptr<XTYServiceSyncSession> session);

    // Passes every value on; logs steps of 2 % or more and any step back.
    void bearWitness(double progress);
    double lastProgress() const { return lastProgress_; }

protected:
    ZNTProgressTestifier() = default;

private:
    double lastProgress_ = 0;
};
