#pragma once

// Runs a block once the pairing registry is ready (status 2), or with YES
// (timed out) when the time-out comes first. A registry that becomes ready
// after the time-out runs the block again with NO unless the owner called
// invalidate in between; the owner keeps the dispatcher and invalidates it
// when it no longer wants the answer.

#include <functional>
#include <memory>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/notify/KQNotificationCenter.h"

class ZEBRegistryDispatcher : public KQObject {
    KQ_CLASS(ZEBRegistryDispatcher, KQObject)

public:
    using Block = std::function<void(bool timedOut)>;

    static std::shared_ptr<ZEBRegistryDispatcher> initWithBecameReadyCompletionAndTimeout(Block block, double timeout);
    ~ZEBRegistryDispatcher() override;

    void invalidate();

protected:
    ZEBRegistryDispatcher() = default;

private:
    void start(double timeout);
    void veskaRegistryStatusChanged(const KQNotification& notification);
    void veskaRegistryBecameActive();
    void stopObserving();

    KQTimerSourceRef timer_;
    Block clientBlock_;
    KQObserverToken observer_;
};
