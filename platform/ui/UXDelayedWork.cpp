#include "platform/ui/UXDelayedWork.h"

#include "platform/dispatch/KQQueue.h"

std::shared_ptr<UXDelayedWork> UXDelayedWork::scheduleAfter(double seconds, std::function<void()> block) {
    auto work = std::shared_ptr<UXDelayedWork>(new UXDelayedWork());
    work->block_ = std::move(block);
    std::weak_ptr<UXDelayedWork> weak = work;
    // The queue keeps the work alive until it is due, so an unheld watchdog still fires.
    KQQueue::main()->after(seconds, [work] {
        if (work->cancelled_ || work->ran_) return;
        work->ran_ = true;
        auto block = std::move(work->block_);
        work->block_ = nullptr;
        if (block) block();
    });
    return work;
}

void UXDelayedWork::cancel() {
    if (ran_) return;
    cancelled_ = true;
    block_ = nullptr;
}
