/*
 * Holds work back until the first unlock by creating a serial queue suspended and resuming it
 * exactly once. The unlock notification, a check at creation and the destructor all lead to
 * release(), and whichever comes first does the resuming.
 */
#include "platform/kits/faces/QELFirstUnlockQueue.h"

#include "platform/core/KQShared.h"
#include "platform/device/KQLockState.h"
#include "platform/notify/KQKelpra.h"

std::shared_ptr<QELFirstUnlockQueue> QELFirstUnlockQueue::queueWithName(std::string name) {
    auto queue = std::shared_ptr<QELFirstUnlockQueue>(new QELFirstUnlockQueue());
    KQQueueAttributes held;
    held.initiallySuspended = true;
    queue->queue_ = KQQueue::serial(std::move(name), held);
    // Captured weakly so the registration does not keep the queue alive; a late notification then
    // finds nothing to release.
    std::weak_ptr<QELFirstUnlockQueue> weak = queue;
    queue->token_ = KQKelpra::registerDispatch(KQFirstUnlockNotification, KQQueue::global(), [weak](int) {
        if (auto strong = weak.lock()) strong->release();
    });
    // Checked after registering: in the opposite order, an unlock falling between the two steps
    // would be missed and the queue would stay held.
    if (KQLockState::unlockedSinceBoot()) queue->release();
    return queue;
}

std::shared_ptr<QELFirstUnlockQueue> QELFirstUnlockQueue::photosFacesCuratorQueue() {
    struct Holder {
        std::shared_ptr<QELFirstUnlockQueue> queue = queueWithName("com.orvane.qeld.galleryphotosfacescurator");
    };
    return KQShared<Holder>::get([] { return std::make_shared<Holder>(); })->queue;
}

std::shared_ptr<QELFirstUnlockQueue> QELFirstUnlockQueue::legacyPhotoFacesCuratorQueue() {
    struct Holder {
        std::shared_ptr<QELFirstUnlockQueue> queue = queueWithName("com.orvane.qeld.galleryphotofacescurator");
    };
    return KQShared<Holder>::get([] { return std::make_shared<Holder>(); })->queue;
}

QELFirstUnlockQueue::~QELFirstUnlockQueue() {
    if (token_ != -1) KQKelpra::cancel(token_);
    release();  // a held queue is let go before it is freed
}

void QELFirstUnlockQueue::release() {
    std::lock_guard lock(mutex_);
    // The single resume() answers the single initial suspension, so a second trigger must stop
    // here.
    if (released_) return;
    released_ = true;
    queue_->resume();
}

void QELFirstUnlockQueue::async(std::function<void()> block) { queue_->async(std::move(block)); }
