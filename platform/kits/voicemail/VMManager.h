#pragma once

// Base of the daemon's managers: a serial queue, and delegates registered
// with their own queues, reached together inside performAtomicDelegateBlock.
// A subclass adds delegates of its own protocol type only, so the stored
// pointers are always of that type.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"

// An operation queue reduced to what the daemon's delegates need: the queue
// its work runs on.
class VMOperationQueue : public KQObject {
    KQ_CLASS(VMOperationQueue, KQObject)

public:
    static std::shared_ptr<VMOperationQueue> initWithUnderlyingQueue(KQQueueRef queue);
    const KQQueueRef& underlyingQueue() const { return queue_; }

protected:
    VMOperationQueue() = default;

private:
    KQQueueRef queue_;
};
using VMOperationQueueRef = std::shared_ptr<VMOperationQueue>;

class VMManager : public KQObject {
    KQ_CLASS(VMManager, KQObject)

public:
    struct DelegateEntry {
        std::weak_ptr<void> delegate;
        KQQueueRef queue;
    };
    const KQQueueRef& queue() const { return queue_; }
    void removeDelegate(const void* delegate);
    // Runs `block` with the live delegates while no registration changes.
    void performAtomicDelegateBlock(const std::function<void(const std::vector<DelegateEntry>&)>& block) const;

protected:
    // The queue is labelled "<label>.queue".
    explicit VMManager(const std::string& label);
    void addDelegateEntry(std::weak_ptr<void> delegate, KQQueueRef queue);

private:
    KQQueueRef queue_;
    mutable std::recursive_mutex mutex_;  // short sections; the block must not wait
    std::vector<DelegateEntry> delegates_;
};
