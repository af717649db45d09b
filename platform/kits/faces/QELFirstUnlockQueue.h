#pragma once
// A serial queue that runs nothing until the phone has been unlocked once
// since it booted, then runs its blocks one at a time, in order.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/dispatch/KQQueue.h"

class QELFirstUnlockQueue {
public:
    static std::shared_ptr<QELFirstUnlockQueue> queueWithName(std::string name);
    // The photos faces curator's queue, "com.orvane.qeld.galleryphotosfacescurator", made once.
    static std::shared_ptr<QELFirstUnlockQueue> photosFacesCuratorQueue();
    // The legacy photo faces curator's, "com.orvane.qeld.galleryphotofacescurator", made once.
    static std::shared_ptr<QELFirstUnlockQueue> legacyPhotoFacesCuratorQueue();
    ~QELFirstUnlockQueue();
    void async(std::function<void()> block);
    const KQQueueRef& queue() const { return queue_; }

private:
    QELFirstUnlockQueue() = default;
    void release();
    KQQueueRef queue_;
    std::mutex mutex_;
    bool released_ = false;
    int token_ = -1;
};
