#include "platform/dispatch/KQOperationQueue.h"

#include <algorithm>

#include "platform/core/KQAssert.h"

KQOperation::~KQOperation() = default;

std::shared_ptr<KQOperation> KQOperation::blockOperationWithBlock(std::function<void()> block) {
    auto operation = std::shared_ptr<KQOperation>(new KQOperation());
    operation->block_ = std::move(block);
    return operation;
}

void KQOperation::main() {
    if (block_) block_();
}

void KQOperation::addDependency(const std::shared_ptr<KQOperation>& operation) {
    if (!operation || operation.get() == this) return;
    {
        std::lock_guard lock(mutex_);
        KQ_ASSERT(phase_ == Phase::Waiting && queue_.expired());
        if (std::find(dependencies_.begin(), dependencies_.end(), operation) != dependencies_.end()) return;
        dependencies_.push_back(operation);
    }
    std::lock_guard lock(operation->mutex_);
    operation->dependents_.push_back(kq::weakSelf(this));
}

std::vector<std::shared_ptr<KQOperation>> KQOperation::dependencies() const {
    std::lock_guard lock(mutex_);
    return dependencies_;
}

bool KQOperation::isExecuting() const {
    std::lock_guard lock(mutex_);
    return phase_ == Phase::Executing;
}

bool KQOperation::isFinished() const {
    std::lock_guard lock(mutex_);
    return phase_ == Phase::Finished;
}

bool KQOperation::isReady() const {
    std::lock_guard lock(mutex_);
    return readyLocked();
}

bool KQOperation::readyLocked() const {
    if (phase_ != Phase::Waiting) return false;
    return std::all_of(dependencies_.begin(), dependencies_.end(),
                       [](const std::shared_ptr<KQOperation>& d) { return d->isFinished(); });
}

KQOperationQueue::KQOperationQueue(KQQoS qos) : qos_(qos), group_(KQGroup::create()) {}

std::shared_ptr<KQOperationQueue> KQOperationQueue::init(KQQoS qos) {
    return std::shared_ptr<KQOperationQueue>(new KQOperationQueue(qos));
}

void KQOperationQueue::setName(std::string name) {
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
}

std::string KQOperationQueue::name() const {
    std::lock_guard lock(mutex_);
    return name_;
}

void KQOperationQueue::setMaxConcurrentOperationCount(long count) {
    {
        std::lock_guard lock(mutex_);
        maxConcurrent_ = count;
    }
    pump();
}

long KQOperationQueue::maxConcurrentOperationCount() const {
    std::lock_guard lock(mutex_);
    return maxConcurrent_;
}

void KQOperationQueue::setSuspended(bool suspended) {
    {
        std::lock_guard lock(mutex_);
        suspended_ = suspended;
    }
    if (!suspended) pump();
}

bool KQOperationQueue::isSuspended() const {
    std::lock_guard lock(mutex_);
    return suspended_;
}

void KQOperationQueue::addOperation(const std::shared_ptr<KQOperation>& operation) {
    if (!operation) return;
    {
        std::lock_guard opLock(operation->mutex_);
        KQ_ASSERT(operation->phase_ == KQOperation::Phase::Waiting && operation->queue_.expired());
        operation->queue_ = kq::weakSelf(this);
    }
    group_->enter();
    {
        std::lock_guard lock(mutex_);
        operations_.push_back(operation);
    }
    pump();
}

void KQOperationQueue::addOperationWithBlock(std::function<void()> block) {
    addOperation(KQOperation::blockOperationWithBlock(std::move(block)));
}

std::vector<std::shared_ptr<KQOperation>> KQOperationQueue::operations() const {
    std::lock_guard lock(mutex_);
    return operations_;
}

size_t KQOperationQueue::operationCount() const {
    std::lock_guard lock(mutex_);
    return operations_.size();
}

size_t KQOperationQueue::executingOperationCount() const {
    std::lock_guard lock(mutex_);
    return executing_;
}

void KQOperationQueue::waitUntilAllOperationsAreFinished() { group_->wait(); }

void KQOperationQueue::pump() {
    std::vector<std::shared_ptr<KQOperation>> starting;
    {
        std::lock_guard lock(mutex_);
        if (suspended_) return;
        for (const auto& operation : operations_) {
            if (maxConcurrent_ >= 0 && executing_ >= static_cast<size_t>(maxConcurrent_)) break;
            std::lock_guard opLock(operation->mutex_);
            if (!operation->readyLocked()) continue;
            operation->phase_ = KQOperation::Phase::Executing;
            ++executing_;
            starting.push_back(operation);
        }
    }
    auto self = std::static_pointer_cast<KQOperationQueue>(shared_from_this());
    for (auto& operation : starting) {
        KQQueue::global(qos_)->async([self, operation] {
            operation->main();
            self->operationFinished(operation);
        });
    }
}

void KQOperationQueue::operationFinished(const std::shared_ptr<KQOperation>& operation) {
    std::vector<std::weak_ptr<KQOperation>> dependents;
    {
        std::lock_guard opLock(operation->mutex_);
        operation->phase_ = KQOperation::Phase::Finished;
        dependents.swap(operation->dependents_);
    }
    // Dependents on other queues are started by their own queue.
    std::vector<std::shared_ptr<KQOperationQueue>> others;
    for (const auto& weak : dependents) {
        auto dependent = weak.lock();
        if (!dependent) continue;
        std::lock_guard depLock(dependent->mutex_);
        auto queue = dependent->queue_.lock();
        if (queue && queue.get() != this) others.push_back(queue);
    }
    {
        std::lock_guard lock(mutex_);
        --executing_;
        operations_.erase(std::remove(operations_.begin(), operations_.end(), operation), operations_.end());
    }
    pump();
    for (auto& queue : others) queue->pump();
    group_->leave();
}
