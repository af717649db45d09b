#pragma once
// Operation queues: units of work with prerequisites, run on worker threads
// of a global queue, at most `maxConcurrentOperationCount` at a time. A
// synchronous operation is finished when its `start` (by default `main`)
// returns; an asynchronous one (`isAsynchronous`) when it announces
// "isFinished" with `isFinished()` true. Ready operations start by priority,
// then in the order they were added. Waiting goes through KQGroup, so under
// the deterministic scheduler a waiter hands control back.
//
// Cancelling marks an operation; a queue drops a cancelled operation that
// has not started (it counts as finished, its completion block does not
// run), and a running one sees `isCancelled()` at its own checkpoints.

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

enum class KQOperationQueuePriority : long {
    VeryLow = -8,
    Low = -4,
    Normal = 0,
    High = 4,
    VeryHigh = 8,
};

class KQOperation : public KQObject {
    KQ_CLASS(KQOperation, KQObject)

public:
    // An operation that runs `block` as its main routine.
    static std::shared_ptr<KQOperation> blockOperationWithBlock(std::function<void()> block);
    ~KQOperation() override;

    // The queue calls start on a worker thread. The default runs `main`
    // unless the operation was cancelled.
    virtual void start();
    // Runs on a worker thread; a synchronous operation is finished when it returns.
    virtual void main();
    // Asynchronous operations finish by announcing "isFinished" themselves.
    virtual bool isAsynchronous() const { return false; }

    void cancel();
    bool isCancelled() const;

    void setName(std::string name);
    std::string name() const;
    // May change until the operation starts.
    void setQueuePriority(KQOperationQueuePriority priority);
    KQOperationQueuePriority queuePriority() const;
    // Runs once, on a global queue, after the operation finished (never for
    // an operation a queue dropped unstarted).
    void setCompletionBlock(std::function<void()> block);

    // Called with "isExecuting" or "isFinished" after each announced change.
    using StateObserver = std::function<void(const std::string& key)>;
    void addStateObserver(StateObserver observer);

    // Before the operation is added to a queue; an operation cannot wait for itself.
    void addDependency(const std::shared_ptr<KQOperation>& operation);
    std::vector<std::shared_ptr<KQOperation>> dependencies() const;

    // An asynchronous operation answers its own state.
    virtual bool isExecuting() const;
    virtual bool isFinished() const;
    // Not started and every prerequisite finished.
    bool isReady() const;

    std::string description() const override;

protected:
    KQOperation() = default;
    // An asynchronous operation calls this after changing the state behind
    // isExecuting() or isFinished(); "isFinished" with isFinished() true
    // ends it on its queue.
    void didChangeValueForKey(const std::string& key);

private:
    friend class KQOperationQueue;
    enum class Phase { Waiting, Executing, Finished };

    bool readyLocked() const;
    bool dependenciesFinishedLocked() const;
    // Once: marks the operation finished and tells its queue.
    void finishOnQueue();

    mutable std::mutex mutex_;  // guards the fields below; never held while waiting
    Phase phase_ = Phase::Waiting;
    std::vector<std::shared_ptr<KQOperation>> dependencies_;
    std::vector<std::weak_ptr<KQOperation>> dependents_;
    std::weak_ptr<KQOperationQueue> queue_;
    std::function<void()> block_;
    std::function<void()> completion_;
    std::vector<StateObserver> stateObservers_;
    std::string name_;
    KQOperationQueuePriority priority_ = KQOperationQueuePriority::Normal;
    bool cancelled_ = false;
    bool ended_ = false;  // the queue has been told (asynchronous operations)
};

class KQOperationQueue : public KQObject {
    KQ_CLASS(KQOperationQueue, KQObject)

public:
    static constexpr long kDefaultMaxConcurrentOperationCount = -1;  // no limit

    // Workers come from the global queue of `qos`.
    static std::shared_ptr<KQOperationQueue> init(KQQoS qos = KQQoS::Default);
    // The process's one queue whose operations run on the main queue, one at a time.
    static std::shared_ptr<KQOperationQueue> mainQueue();
    // The queue the operations run on (a global queue unless this is the main one).
    KQQueueRef underlyingQueue() const;

    void setName(std::string name);
    std::string name() const;
    void setMaxConcurrentOperationCount(long count);
    long maxConcurrentOperationCount() const;
    // A suspended queue starts nothing new; running operations go on.
    void setSuspended(bool suspended);
    bool isSuspended() const;

    void addOperation(const std::shared_ptr<KQOperation>& operation);
    void addOperationWithBlock(std::function<void()> block);
    // Drops every operation that has not started and cancels the running ones.
    void cancelAllOperations();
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
    void operationFinished(const std::shared_ptr<KQOperation>& operation, bool runCompletion);

    const KQQoS qos_;
    KQQueueRef target_;  // set only for the main operation queue
    const KQGroupRef group_;
    mutable std::mutex mutex_;  // guards the fields below; never held while waiting
    std::string name_;
    long maxConcurrent_ = kDefaultMaxConcurrentOperationCount;
    bool suspended_ = false;
    size_t executing_ = 0;
    std::vector<std::shared_ptr<KQOperation>> operations_;
};
