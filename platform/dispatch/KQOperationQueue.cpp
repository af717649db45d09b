/*
 * Schedules operations by choosing again, at each change, which of them may start. addOperation()
 * lists an operation and calls pump(), which claims ready ones up to the limit and submits them to
 * the underlying queue. An operation ends in operationFinished(), which frees its slot, then pumps
 * this queue and the queues of its dependents. Locks nest in one order: queue mutex, then an
 * operation's, then its dependency's. None is held while a block, observer or completion runs.
 */
#include "platform/dispatch/KQOperationQueue.h"

#include <algorithm>

#include "platform/core/KQAssert.h"

KQOperation::~KQOperation() = default;

std::shared_ptr<KQOperation> KQOperation::blockOperationWithBlock(std::function<void()> block) {
    auto operation = std::shared_ptr<KQOperation>(new KQOperation());
    operation->block_ = std::move(block);
    return operation;
}

void KQOperation::start() {
    if (!isCancelled()) main();
}

void KQOperation::main() {
    if (block_) block_();
}

// Only sets the flag. A synchronous operation still waiting in a queue keeps its place: pump()
// starts it in its turn, the default start() skips main(), and it finishes as usual, completion
// block included. Only cancelAllOperations() drops it unstarted.
void KQOperation::cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
}

bool KQOperation::isCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void KQOperation::setName(std::string name) {
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
}

std::string KQOperation::name() const {
    std::lock_guard lock(mutex_);
    return name_;
}

void KQOperation::setQueuePriority(KQOperationQueuePriority priority) {
    std::lock_guard lock(mutex_);
    priority_ = priority;
}

KQOperationQueuePriority KQOperation::queuePriority() const {
    std::lock_guard lock(mutex_);
    return priority_;
}

void KQOperation::setCompletionBlock(std::function<void()> block) {
    std::lock_guard lock(mutex_);
    completion_ = std::move(block);
}

void KQOperation::addStateObserver(StateObserver observer) {
    if (!observer) return;
    std::lock_guard lock(mutex_);
    stateObservers_.push_back(std::move(observer));
}

std::string KQOperation::description() const {
    std::string base = KQObject::description();
    std::string n = name();
    return n.empty() ? base : base + "{name = '" + n + "'}";
}

void KQOperation::didChangeValueForKey(const std::string& key) {
    std::vector<StateObserver> observers;
    bool started;
    {
        std::lock_guard lock(mutex_);
        // Observers run from a copy without the lock, so one may call name() or addStateObserver()
        // here; an observer added meanwhile first hears the next change.
        observers = stateObservers_;
        started = phase_ == Phase::Executing;
    }
    for (const auto& observer : observers) observer(key);
    // isFinished() is virtual and the base version locks mutex_, so it is asked after the lock is
    // gone. The base version also still sees Executing at this point, so only an override that
    // answers true ends the operation here.
    if (key == "isFinished" && started && isFinished()) finishOnQueue();
}

void KQOperation::finishOnQueue() {
    std::shared_ptr<KQOperationQueue> queue;
    {
        std::lock_guard lock(mutex_);
        // A repeated "isFinished" announcement stops here. The lock must be gone before
        // operationFinished(), which takes the same non-recursive mutex.
        if (ended_) return;
        ended_ = true;
        queue = queue_.lock();
    }
    if (!queue) return;
    auto self = std::static_pointer_cast<KQOperation>(shared_from_this());
    queue->operationFinished(self, true);
}

void KQOperation::addDependency(const std::shared_ptr<KQOperation>& operation) {
    if (!operation || operation.get() == this) return;
    {
        std::lock_guard lock(mutex_);
        KQ_ASSERT(phase_ == Phase::Waiting && queue_.expired());
        if (std::find(dependencies_.begin(), dependencies_.end(), operation) != dependencies_.end()) return;
        dependencies_.push_back(operation);
    }
    // The two operation locks are taken in turn, never together. The link back is weak, so the
    // pair does not keep each other alive. If the prerequisite finishes between the two steps
    // nothing is lost: this operation is in no queue yet, and the pump() in addOperation() asks
    // isFinished() directly.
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
    return dependenciesFinishedLocked();
}

// The caller holds this operation's mutex, and each isFinished() in the base class takes the
// prerequisite's. With no prerequisites all_of is true, so the operation is ready at once. A
// dropped prerequisite counts as finished too.
bool KQOperation::dependenciesFinishedLocked() const {
    return std::all_of(dependencies_.begin(), dependencies_.end(),
                       [](const std::shared_ptr<KQOperation>& d) { return d->isFinished(); });
}

KQOperationQueue::KQOperationQueue(KQQoS qos) : qos_(qos), group_(KQGroup::create()) {}

std::shared_ptr<KQOperationQueue> KQOperationQueue::init(KQQoS qos) {
    return std::shared_ptr<KQOperationQueue>(new KQOperationQueue(qos));
}

std::shared_ptr<KQOperationQueue> KQOperationQueue::mainQueue() {
    static const std::shared_ptr<KQOperationQueue> main = [] {
        auto queue = std::shared_ptr<KQOperationQueue>(new KQOperationQueue(KQQoS::UserInteractive));
        // Written without the lock because nobody else can see the queue before the static is
        // initialised. target_ is not changed afterwards, which lets underlyingQueue() read it
        // unlocked.
        queue->target_ = KQQueue::main();
        queue->name_ = "KQOperationQueue Main Queue";
        queue->maxConcurrent_ = 1;
        return queue;
    }();
    return main;
}

KQQueueRef KQOperationQueue::underlyingQueue() const {
    return target_ ? target_ : KQQueue::global(qos_);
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
    // Runs after the lock is released, since pump() takes it again. A higher limit can start
    // waiting operations at once; a lower one stops nothing. With 3 running and a new limit of 1,
    // the next start comes when executing_ has fallen to 0.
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
        // Released before the queue mutex is taken below; nesting them in this order would be the
        // reverse of pump() and could deadlock. queue_ is set before the operation is listed,
        // because finishOnQueue() finds its queue through it.
        std::lock_guard opLock(operation->mutex_);
        KQ_ASSERT(operation->phase_ == KQOperation::Phase::Waiting && operation->queue_.expired());
        operation->queue_ = kq::weakSelf(this);
    }
    // Entered before the operation becomes visible to any pump, as it could otherwise run and
    // leave the group before it had entered.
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

void KQOperationQueue::cancelAllOperations() {
    std::vector<std::shared_ptr<KQOperation>> dropped;
    {
        std::lock_guard lock(mutex_);
        for (const auto& operation : operations_) {
            std::lock_guard opLock(operation->mutex_);
            operation->cancelled_ = true;
            if (operation->phase_ != KQOperation::Phase::Waiting) continue;
            // Claimed here so that no pump starts it in between.
            operation->phase_ = KQOperation::Phase::Executing;
            // Counted as if running, because operationFinished() takes one off executing_ for an
            // operation in the Executing phase. Claiming all waiting operations under one lock
            // also means that dropping a prerequisite cannot start its dependent in this queue.
            ++executing_;
            dropped.push_back(operation);
        }
    }
    for (const auto& operation : dropped) operationFinished(operation, false);
}

void KQOperationQueue::waitUntilAllOperationsAreFinished() { group_->wait(); }

void KQOperationQueue::pump() {
    std::vector<std::shared_ptr<KQOperation>> starting;
    {
        std::lock_guard lock(mutex_);
        if (suspended_) return;
        std::vector<std::pair<KQOperationQueuePriority, std::shared_ptr<KQOperation>>> ready;
        for (const auto& operation : operations_) {
            std::lock_guard opLock(operation->mutex_);
            // The priority is copied under the operation's lock, so a setQueuePriority() during
            // the sort cannot upset the ordering.
            if (operation->readyLocked()) ready.emplace_back(operation->priority_, operation);
        }
        // Stability keeps the order of addition among equals. With a limit of 2, nothing running
        // and A Normal, B High, C Normal added in that order, B and A start and C waits.
        std::stable_sort(ready.begin(), ready.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [priority, operation] : ready) {
            // A negative limit means none and must be tested before the cast, which would turn -1
            // into a huge number. A limit of 0 starts nothing.
            if (maxConcurrent_ >= 0 && executing_ >= static_cast<size_t>(maxConcurrent_)) break;
            std::lock_guard opLock(operation->mutex_);
            // No second check of the phase is needed: a listed operation leaves Waiting only here
            // and in cancelAllOperations(), both under the queue mutex.
            operation->phase_ = KQOperation::Phase::Executing;
            ++executing_;
            starting.push_back(operation);
        }
    }
    for (auto& operation : starting) {
        underlyingQueue()->async([operation] {
            operation->start();
            if (!operation->isAsynchronous()) operation->finishOnQueue();
        });
    }
}

void KQOperationQueue::operationFinished(const std::shared_ptr<KQOperation>& operation, bool runCompletion) {
    std::vector<std::weak_ptr<KQOperation>> dependents;
    std::function<void()> completion;
    // What a finished or dropped operation held goes now, even while others keep the operation.
    std::function<void()> block, dropped;
    bool wasExecuting;
    {
        std::lock_guard opLock(operation->mutex_);
        wasExecuting = operation->phase_ == KQOperation::Phase::Executing;
        if (operation->phase_ == KQOperation::Phase::Finished) return;
        operation->phase_ = KQOperation::Phase::Finished;
        operation->ended_ = true;
        dependents.swap(operation->dependents_);
        if (runCompletion) completion.swap(operation->completion_);
        else dropped.swap(operation->completion_);
        // Swapped into locals so that the captures are destroyed after the lock is released; a
        // captured object's destructor may call back into this operation.
        block.swap(operation->block_);
    }
    // Dependents on other queues are started by their own queue.
    std::vector<std::shared_ptr<KQOperationQueue>> others;
    for (const auto& weak : dependents) {
        auto dependent = weak.lock();
        if (!dependent) continue;
        std::lock_guard depLock(dependent->mutex_);
        auto queue = dependent->queue_.lock();
        // A dependent that is in no queue yet needs no pump, as addOperation() will check it. A
        // queue listed twice is just pumped twice, and the second pass finds the earlier claims.
        if (queue && queue.get() != this) others.push_back(queue);
    }
    {
        std::lock_guard lock(mutex_);
        if (wasExecuting) --executing_;
        operations_.erase(std::remove(operations_.begin(), operations_.end(), operation), operations_.end());
    }
    // The operation lives until its completion block has run.
    if (completion) underlyingQueue()->async([completion = std::move(completion), operation] { completion(); });
    pump();
    for (auto& queue : others) queue->pump();
    // Left only after the pumps. The completion block has merely been submitted by now, so a
    // waiter may return before it has run.
    group_->leave();
}
