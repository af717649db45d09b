/*
 * Moves results from a producer thread to a consumer thread in batches, using two counting
 * semaphores. The producer fills an interim batch of its own, waits for a request, copies the
 * batch across and signals; the consumer requests first and then waits. Termination sets a flag
 * and signals both semaphores, so a side that is blocked wakes up.
 */
#include "sync-support/JYWResultsPipe.h"

#include "platform/dispatch/KQClock.h"
#include "platform/dispatch/KQQueue.h"

JYWResultsPipe::JYWResultsPipe(int64_t batchSize)
    : batch_(KQArray()),
      interimBatch_(KQArray()),
      hasBatch_(KQSemaphore::create(0)),
      wantsBatch_(KQSemaphore::create(0)),
      batchSize_(batchSize),
      startTime_(KQClock::now(KQClockKind::Wall)) {}

std::shared_ptr<JYWResultsPipe> JYWResultsPipe::initWithBatchSize(int64_t batchSize) {
    return std::shared_ptr<JYWResultsPipe>(new JYWResultsPipe(batchSize));
}

// With the default size of 20, an array of 45 results arrives as batches of 20, 20 and 5, then
// nullopt.
std::shared_ptr<JYWResultsPipe> JYWResultsPipe::pipeForArray(const KQArray& array) {
    auto pipe = JYWResultsPipe::init();
    KQQueue::global(KQQoS::Default)->async([pipe, array] {
        for (const auto& result : array) pipe->supplyOneResult(result);
        pipe->finish();
    });
    return pipe;
}

KQErrorRef JYWResultsPipe::error() const {
    std::lock_guard lock(errorMutex_);
    return error_;
}

void JYWResultsPipe::setError(KQErrorRef error) {
    std::lock_guard lock(errorMutex_);
    error_ = std::move(error);
}

void JYWResultsPipe::supplyOneResult(const KQValue& result) {
    if (exitNow()) {
        interimBatch_.reset();
        return;
    }
    if (!interimBatch_) interimBatch_ = KQArray();
    interimBatch_->add(result);
    count_.fetch_add(1);
    if (static_cast<int64_t>(interimBatch_->count()) >= batchSize_) _supplyResults();
}

void JYWResultsPipe::_supplyResults() {
    if (!interimBatch_ || interimBatch_->empty()) return;
    // Writing batch_ only after a request keeps the producer off it while the consumer copies it
    // out.
    wantsBatch_->wait();
    if (exitNow()) return;
    batch_ = *interimBatch_;
    hasBatch_->signal();
    interimBatch_ = KQArray();
}

void JYWResultsPipe::finish() {
    if (exitNow()) return;
    _supplyResults();
    // A termination during that hand-over used up its wake-up; waiting again would block for ever.
    if (exitNow()) return;
    // The end takes one more request, which is answered with an empty optional in place of a
    // batch.
    wantsBatch_->wait();
    batch_.reset();
    interimBatch_.reset();
    hasBatch_->signal();
}

std::optional<KQArray> JYWResultsPipe::waitForBatch() {
    if (exitNow()) return std::nullopt;
    wantsBatch_->signal();
    hasBatch_->wait();
    if (exitNow()) return std::nullopt;
    return batch_;
}

void JYWResultsPipe::terminate() {
    exitNow_.store(true);
    hasBatch_->signal();
    wantsBatch_->signal();
}
