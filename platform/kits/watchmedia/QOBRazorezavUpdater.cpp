/*
 * Folds overlapping refresh requests into one follow-up run, using two flags under a mutex.
 */
#include "platform/kits/watchmedia/QOBRazorezavUpdater.h"

#include <atomic>

std::shared_ptr<QOBRazorezavUpdater> QOBRazorezavUpdater::initWithQueueUpdateBlock(KQQueueRef queue, UpdateBlock block) {
    return std::shared_ptr<QOBRazorezavUpdater>(new QOBRazorezavUpdater(std::move(queue), std::move(block)));
}

void QOBRazorezavUpdater::executeUpdateBlock() {
    {
        std::lock_guard lock(mutex_);
        if (running_) {
            again_ = true;
            return;
        }
        running_ = true;
    }
    run();
}

void QOBRazorezavUpdater::run() {
    std::weak_ptr<QOBRazorezavUpdater> weak = weak_from_this();
    queue_->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        // Each run has its own flag, so a repeated completion call cannot end the run that follows
        // it.
        auto once = std::make_shared<std::atomic<bool>>(false);
        self->block_([weak, once] {
            if (once->exchange(true)) return;
            auto me = weak.lock();
            if (!me) return;
            {
                std::lock_guard lock(me->mutex_);
                // The block must call its completion eventually; until then running_ stays true
                // and new requests only set again_. It also stays true into the follow-up run, so
                // the two never overlap.
                if (!me->again_) {
                    me->running_ = false;
                    return;
                }
                me->again_ = false;
            }
            me->run();
        });
    });
}
