#pragma once
// Operation queues: units of work with prerequisites, run on worker threads
// of a global queue, at most `maxConcurrentOperationCount` at a time. An
// operation is finished when its `main` returns. Ready operations start in
// the order they were added. Waiting goes through KQGroup, so under the
// deterministic scheduler a waiter hands control back.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQGroup.h"
#include "platform/dispatch/KQQueue.h"

class KQOperationQueue;

class KQOperation : public KQObject {
    KQ_CLASS(KQOperation, KQObject)

public:
    // An operation that runs `block` as its main routine.
    static std::shared_ptr<KQOperation> blockOperationWithBlock(std::function<void()> block);
    ~KQOperation() override;

    // Runs on a worker thread; the operation is finished when it returns.
    virtual void main();

    // Before the operation is added to a queue; an operation cannot wait for itself.
    void addDependency(const std::shared_ptr<KQOperation>& operation);
    std::vector<std::shared_ptr<KQOperation>> dependencies() const;

    bool isExecuting() const;
    bool isFinished() const;
    // Not started and every prerequisite finished.
    bool isReady() const;

protected:
    KQOperation() = default;

private:
    friend class KQOperationQueue;
    enum class Phase { Waiting, Executing, Finished };

    bool readyLocked() const;

    mutable std::mutex mutex_;  // guards the fields below; never held while waiting
    Phase phase_ = Phase::Waiting;
    std::vector<std::shared_ptr<KQOperation>> dependencies_;
    std::vector<std::weak_ptr<KQOperation>> dependents_;
    std::weak_ptr<KQOperationQueue> queue_;
    std::function<void()> block_;
};

class KQOperationQueue : public KQObject {
    KQ_CLASS(KQOperationQueue, KQObject)

public:
    static constexpr long kDefaultMaxConcurrentOperationCount = -1;  // no limit

    // Workers come from the global queue of `qos`.
    static std::shared_ptr<KQOperationQueue> init(KQQoS qos = KQQoS::Default);

    void setName(std::string name);
    std::string name() const;
    void setMaxConcurrentOperationCount(long count);
    long maxConcurrentOperationCount() const;
    // A suspended queue starts nothing new; running operations go on.
    void setSuspended(bool suspended);
    bool isSuspended() const;

    void addOperation(const std::shared_ptr<KQOperation>& operation);
    void addOperationWithBlock(std::function<void()> block);
    // Operations not yet finished, in the order added.
    std::vector<std::shared_ptr<KQOperation>> operations() const;
    size_t operationCount() const;
    // How many run now.
    size_t executingOperationCount() const;

    // Blocks until every operation added so far has finished. Never call it
    // from an operation of this queue.
    void waitUntilAllOperationsAreFinished();

protected:
    explicit KQOperationQueue(KQQoS qos);

private:
    friend class KQOperation;
    // Starts what may start now.
    void pump();
    void operationFinished(const std::shared_ptr<KQOperation>& operation);

    const KQQoS qos_;
    const KQGroupRef group_;
    mutable std::mutex mutex_;  // guards the fields below; never held while waiting
    std::string name_;
    long maxConcurrent_ = kDefaultMaxConcurrentOperationCount;
    bool suspended_ = false;
    size_t executing_ = 0;
    std::vector<std::shared_ptr<KQOperation>> operations_;
};
