/*
 * Runs queued closures one at a time. performWork appends under the mutex and starts the front
 * item unless one is running; that item's completion reaches itemDone, which starts the next. An
 * item counts as running until its completion is called, not until its closure returns. The
 * optional OS transaction follows the same path and is released when the queue drains.
 */
#include "platform/kits/passes/QAFWorkQueue.h"

#include "platform/core/KQOnceCallback.h"
#include "platform/launch/KQOSTransaction.h"

std::shared_ptr<QAFWorkQueue> QAFWorkQueue::initWithName(std::string name, KQQueueRef queue) {
    auto q = std::shared_ptr<QAFWorkQueue>(new QAFWorkQueue());
    q->name_ = std::move(name);
    q->queue_ = queue ? std::move(queue) : KQQueue::main();
    return q;
}

bool QAFWorkQueue::takeOutTransactions() const {
    std::lock_guard lock(mutex_);
    return takeOutTransactions_;
}

void QAFWorkQueue::setTakeOutTransactions(bool takeOut) {
    std::lock_guard lock(mutex_);
    takeOutTransactions_ = takeOut;
    // Switching off releases a held transaction even while work is pending; switching on in the
    // middle of work takes one at once.
    if (!takeOut) transaction_.reset();
    else if (!transaction_ && (running_ || !items_.empty())) transaction_ = KQOSTransaction::create(name_);
}

size_t QAFWorkQueue::pendingCount() const {
    std::lock_guard lock(mutex_);
    return items_.size() + (running_ ? 1 : 0);
}

void QAFWorkQueue::performWork(Work work) {
    if (!work) return;
    std::unique_lock lock(mutex_);
    items_.push_back(std::move(work));
    if (takeOutTransactions_ && !transaction_) transaction_ = KQOSTransaction::create(name_);
    if (!running_) startNextLocked(lock);
}

// Entered with the lock held and left with it released on both paths, so callers must not touch
// guarded state afterwards.
void QAFWorkQueue::startNextLocked(std::unique_lock<std::mutex>& lock) {
    if (items_.empty()) {
        // The transaction ends outside the lock: its release may be observed.
        std::shared_ptr<KQOSTransaction> done = std::move(transaction_);
        lock.unlock();
        done.reset();
        return;
    }
    running_ = true;
    Work work = std::move(items_.front());
    items_.pop_front();
    lock.unlock();
    // Weak, so a pending item does not keep the queue object alive; a completion that comes after
    // its end does nothing.
    std::weak_ptr<QAFWorkQueue> weak = std::static_pointer_cast<QAFWorkQueue>(shared_from_this());
    queue_->async([weak, work = std::move(work), name = name_] {
        KQOnceCallback<> completion(
            [weak] {
                if (auto self = weak.lock()) self->itemDone();
            },
            name + " work item completion");
        work([completion] { completion(); });
    });
}

void QAFWorkQueue::itemDone() {
    std::unique_lock lock(mutex_);
    running_ = false;
    startNextLocked(lock);
}
