#pragma once

// Hands results from one producer (one at a time) to one consumer (in
// batches). The two meet at a rendezvous: a full batch waits until the
// consumer asks for it, so a slow consumer holds the producer back.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQSemaphore.h"

inline constexpr int64_t JYWResultsPipeDefaultBatchSize = 20;

class JYWResultsPipe : public KQObject {
    KQ_CLASS(JYWResultsPipe, KQObject)

public:
    static std::shared_ptr<JYWResultsPipe> initWithBatchSize(int64_t batchSize);
    static std::shared_ptr<JYWResultsPipe> init() { return initWithBatchSize(JYWResultsPipeDefaultBatchSize); }
    // Always this class; the producer runs by itself on a global queue.
    static std::shared_ptr<JYWResultsPipe> pipeForArray(const KQArray& array);

    // Producer side.
    virtual void supplyOneResult(const KQValue& result);
    virtual void finish();
    // Consumer side: the next batch, or nullopt at the end or after termination.
    virtual std::optional<KQArray> waitForBatch();
    // Either side; wakes both.
    virtual void terminate();
    void _supplyResults();

    bool exitNow() const { return exitNow_.load(); }
    void setExitNow(bool exitNow) { exitNow_.store(exitNow); }
    KQErrorRef error() const;
    void setError(KQErrorRef error);
    const std::optional<KQArray>& batch() const { return batch_; }
    void setBatch(std::optional<KQArray> batch) { batch_ = std::move(batch); }
    const std::optional<KQArray>& interimBatch() const { return interimBatch_; }
    void setInterimBatch(std::optional<KQArray> batch) { interimBatch_ = std::move(batch); }
    const KQSemaphoreRef& hasBatch() const { return hasBatch_; }
    void setHasBatch(KQSemaphoreRef semaphore) { hasBatch_ = std::move(semaphore); }
    const KQSemaphoreRef& wantsBatch() const { return wantsBatch_; }
    void setWantsBatch(KQSemaphoreRef semaphore) { wantsBatch_ = std::move(semaphore); }
    int64_t batchSize() const { return batchSize_; }
    void setBatchSize(int64_t batchSize) { batchSize_ = batchSize; }
    int64_t count() const { return count_.load(); }
    void setCount(int64_t count) { count_.store(count); }
    double startTime() const { return startTime_; }
    void setStartTime(double startTime) { startTime_ = startTime; }

protected:
    explicit JYWResultsPipe(int64_t batchSize);

private:
    // Read and written by both threads.
    std::atomic<bool> exitNow_{false};
    mutable std::mutex errorMutex_;
    KQErrorRef error_;
    // Handed over under the semaphores' rendezvous only.
    std::optional<KQArray> batch_;
    std::optional<KQArray> interimBatch_;
    KQSemaphoreRef hasBatch_;
    KQSemaphoreRef wantsBatch_;
    int64_t batchSize_;
    std::atomic<int64_t> count_{0};
    double startTime_ = 0;
};
