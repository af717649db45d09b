#pragma once

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class VXQueue;

// The process-wide table that keeps exactly one VXQueue wrapper per dispatch
// queue, so every component asking for a queue gets the same object.
class VXQueueTable : public KQObject {
    KQ_CLASS(VXQueueTable, KQObject)

public:
    static std::shared_ptr<VXQueueTable> init();
    static std::shared_ptr<VXQueueTable> sharedTable();

    // The registered wrapper or nullptr; never creates one.
    std::shared_ptr<VXQueue> objectForKeyedSubscript(const KQQueueRef& queue);
    // Visits a snapshot of the registered queues on the caller's thread, in
    // registration order, until the callback returns false.
    void enumerateQueuesWithBlock(const std::function<bool(const KQQueueRef&)>& block);
    std::shared_ptr<VXQueue> queueWithDispatchQueue(const KQQueueRef& queue);
    // Queued behind the table's other work; does not wait.
    void removeQueue(const KQQueue* queue);

    KQQueueRef queueTableQueue() const { return queueTableQueue_; }

protected:
    VXQueueTable();

private:
    friend class VXQueue;
    // A dying wrapper takes out only an entry that still names it, never a
    // newer wrapper registered for the same queue after an explicit removal.
    void _removeEntryOfWrapper(const KQQueue* queue, const VXQueue* wrapper);

    // Keyed by the queue's address; the wrapper holds the queue itself.
    using Entry = std::pair<const KQQueue*, std::shared_ptr<VXQueue>>;

    std::shared_ptr<VXQueue> _lookup(const KQQueue* key) const;

    const KQQueueRef queueTableQueue_;
    std::vector<Entry> queueTable_;  // on queueTableQueue_
};
