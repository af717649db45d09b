/*
 * Answers one client block when the pairing registry reaches the ready status, or when a timer
 * runs out first. A registry that is ready at the start is answered through the main queue;
 * otherwise an observer and a timer run side by side, and readiness ends both, while the time-out
 * leaves the observer waiting. The callbacks hold the dispatcher weakly, so its owner has to keep
 * it for an answer to arrive.
 */
#include "companion/shell/ZEBRegistryDispatcher.h"

#include "companion/shell/ZEBLog.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"

namespace {
constexpr int64_t kRegistryReady = 2;
}

std::shared_ptr<ZEBRegistryDispatcher> ZEBRegistryDispatcher::initWithBecameReadyCompletionAndTimeout(Block block,
                                                                                                      double timeout) {
    // start() takes a weak reference to the dispatcher, which needs an owning shared_ptr, so it
    // runs here rather than in the constructor, and after the block is stored.
    auto dispatcher = std::shared_ptr<ZEBRegistryDispatcher>(new ZEBRegistryDispatcher());
    dispatcher->clientBlock_ = std::move(block);
    dispatcher->start(timeout);
    return dispatcher;
}

ZEBRegistryDispatcher::~ZEBRegistryDispatcher() {
    stopObserving();
    if (timer_) timer_->cancel();
}

void ZEBRegistryDispatcher::start(double timeout) {
    auto weak = kq::weakSelf(this);
    const int64_t status = VXPairedDeviceRegistry::sharedInstance()->status();
    if (status == kRegistryReady) {
        // Queued rather than called directly: a caller on the main queue has the returned
        // dispatcher in hand before its block runs.
        KQQueue::main()->async([weak] {
            auto self = weak.lock();
            if (!self) return;
            KQLogDefault(zeb_log(), "(ZEBRegistryBecameActiveDispatcher) VX is ready. Firing inline!");
            if (self->clientBlock_) self->clientBlock_(false);
        });
        return;
    }
    KQLogDefault(zeb_log(), "(ZEBRegistryBecameActiveDispatcher) VX is not ready (State was %@). Waiting for VX...", status);
    observer_ = KQNotificationCenter::defaultCenter().addObserverForName(
        VXPairedDeviceRegistryStatusDidChange, nullptr, nullptr, [weak](const KQNotification& notification) {
            if (auto self = weak.lock()) self->veskaRegistryStatusChanged(notification);
        });
    timer_ = KQTimerSource::create(KQQueue::main(), KQClockKind::Uptime, timeout, 0, timeout / 10);
    timer_->setEventHandler([weak] {
        auto self = weak.lock();
        if (!self) return;
        KQLogDefault(zeb_log(), "(ZEBRegistryBecameActiveDispatcher) VX Timed Out!");
        // observer_ stays registered here: with a time-out of 5, a registry that becomes ready at
        // 8 gives the client true at 5 and false at 8.
        if (self->clientBlock_) self->clientBlock_(true);
    });
    timer_->setCancelHandler([] { KQLogDefault(zeb_log(), "(ZEBRegistryBecameActiveDispatcher) Cancel VX Timer!"); });
    timer_->resume();
}

void ZEBRegistryDispatcher::veskaRegistryStatusChanged(const KQNotification& notification) {
    KQValue status = notification.userInfo.get(VXPairedDeviceRegistryStatusKey);
    KQLogDefault(zeb_log(), "(ZEBRegistryBecameActiveDispatcher) VX Status Changed to %@", status);
    if (!status.isNumber()) {
        KQLogError(zeb_log(), "(ZEBRegistryBecameActiveDispatcher) Status notification without a status");
        return;
    }
    if (status.integerValue() != kRegistryReady) return;
    // Ends the observation before the client runs, so a second ready notification does not run the
    // block again.
    stopObserving();
    veskaRegistryBecameActive();
}

void ZEBRegistryDispatcher::veskaRegistryBecameActive() {
    if (timer_) {
        timer_->cancel();
        timer_.reset();
    }
    if (clientBlock_) clientBlock_(false);
    KQLogDefault(zeb_log(), "(ZEBRegistryBecameActiveDispatcher) VX became ready. Firing!");
}

void ZEBRegistryDispatcher::stopObserving() {
    if (!observer_) return;
    KQNotificationCenter::defaultCenter().removeObserver(observer_);
    observer_ = nullptr;
}

void ZEBRegistryDispatcher::invalidate() {
    if (timer_) {
        timer_->cancel();
        timer_.reset();
    }
    stopObserving();
    KQLogDefault(zeb_log(), "(ZEBRegistryBecameActiveDispatcher) Invalidated!");
}
