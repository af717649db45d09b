#pragma once

// One item of work at a time: an item starts on the work queue's target queue
// only after the previous item called its completion, from whatever queue
// that call comes. With takeOutTransactions, one OS transaction is held from
// the first pending item until the last one completed.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"

class KQOSTransaction;

class QAFWorkQueue : public KQObject {
    KQ_CLASS(QAFWorkQueue, KQObject)

public:
    using Completion = std::function<void()>;
    using Work = std::function<void(Completion completion)>;

    // Items run on `queue` (the main queue when none is given).
    static std::shared_ptr<QAFWorkQueue> initWithName(std::string name, KQQueueRef queue = nullptr);

    const std::string& name() const { return name_; }
    bool takeOutTransactions() const;
    void setTakeOutTransactions(bool takeOut);
    // Queues `work`; it gets a completion that must be called once.
    void performWork(Work work);
    // Items queued or running.
    size_t pendingCount() const;

protected:
    QAFWorkQueue() = default;

private:
    void startNextLocked(std::unique_lock<std::mutex>& lock);
    void itemDone();

    std::string name_;
    KQQueueRef queue_;
    mutable std::mutex mutex_;
    std::deque<Work> items_;
    bool running_ = false;
    bool takeOutTransactions_ = false;
    std::shared_ptr<KQOSTransaction> transaction_;
};
