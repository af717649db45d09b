#pragma once

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class VXQueueTable;

// One dispatch queue of the registry daemon. Wrappers come from VXQueueTable,
// so the same dispatch queue always yields the same VXQueue.
class VXQueue : public KQObject {
    KQ_CLASS(VXQueue, KQObject)

public:
    using Work = std::function<void()>;

    static std::shared_ptr<VXQueue> initWithDispatchQueue(KQQueueRef queue);
    ~VXQueue() override;

    std::string label() const;
    void dispatchAsync(Work work);
    // Asserts that it is not called from this queue (or one targeting it),
    // which would wait for itself.
    void dispatchSync(Work work);
    // The delay is counted in whole nanoseconds, truncated.
    void dispatchAfterWithBlock(double delay, Work work);
    void suspend();
    void resume();
    KQQueueRef queue() const { return queue_; }

    static std::shared_ptr<VXQueue> mainQueue();
    static std::shared_ptr<VXQueue> globalQueueWithIdentifier(long qosClass);
    static std::shared_ptr<VXQueue> serialQueueWithLabel(const std::string& label);
    static std::shared_ptr<VXQueue> newQueueWithLabelWithAttributes(const std::string& label,
                                                                    std::optional<KQQueueAttributes> attributes);
    static std::shared_ptr<VXQueue> serialQueueWithLabelWithTargetQueue(const std::string& label,
                                                                        const std::shared_ptr<VXQueue>& target);
    static std::shared_ptr<VXQueue> newQueueWithLabelWithTargetQueueWithAttributes(
        const std::string& label, const std::shared_ptr<VXQueue>& target,
        std::optional<KQQueueAttributes> attributes);

    // The daemon's shared queues, each made once on first use.
    static std::shared_ptr<VXQueue> registryDaemonQueue();
    static std::shared_ptr<VXQueue> qipcPairingQueue();
    // Only on an internal install with "notifyActiveWatchChanges" on at the
    // first call; nullptr for the rest of the process otherwise.
    static std::shared_ptr<VXQueue> nearbyWatchBulletinQueue();
    static std::shared_ptr<VXQueue> switchCompletionBlockQueue();
    static std::shared_ptr<VXQueue> firstUnlockQueue();
    static std::shared_ptr<VXQueue> delayPairingRequestQueue();

protected:
    explicit VXQueue(KQQueueRef queue);

private:
    friend class VXQueueTable;

    const KQQueueRef queue_;
    // Set when the shared table registers this wrapper; only a registered
    // wrapper may take its queue's entry out of that table.
    std::weak_ptr<VXQueueTable> table_;
};
