/*
 * Keeps the weakly held delegate list of a manager under one mutex and lends filtered copies of it
 * to blocks.
 */
#include "platform/kits/voicemail/VMManager.h"

KQ_REGISTER_CLASS(VMOperationQueue)

std::shared_ptr<VMOperationQueue> VMOperationQueue::initWithUnderlyingQueue(KQQueueRef queue) {
    auto q = std::shared_ptr<VMOperationQueue>(new VMOperationQueue());
    q->queue_ = std::move(queue);
    return q;
}

VMManager::VMManager(const std::string& label) : queue_(KQQueue::serial(label + ".queue")) {}

void VMManager::addDelegateEntry(std::weak_ptr<void> delegate, KQQueueRef queue) {
    std::lock_guard lock(mutex_);
    // A null queue becomes the main queue. Duplicates are not checked, so a delegate added twice
    // has two entries.
    delegates_.push_back({std::move(delegate), queue ? std::move(queue) : KQQueue::main()});
}

void VMManager::removeDelegate(const void* delegate) {
    std::lock_guard lock(mutex_);
    std::erase_if(delegates_, [delegate](const DelegateEntry& e) {
        auto strong = e.delegate.lock();
        // Entries whose delegate has died are swept out along the way. The address compared is the
        // one stored at registration.
        return !strong || strong.get() == delegate;
    });
}

void VMManager::performAtomicDelegateBlock(const std::function<void(const std::vector<DelegateEntry>&)>& block) const {
    std::lock_guard lock(mutex_);
    std::vector<DelegateEntry> live;
    for (auto& e : delegates_)
        if (!e.delegate.expired()) live.push_back(e);
    // The block runs with the lock held, but on a copy: since the mutex is recursive, it may add
    // or remove delegates on this thread without disturbing its own iteration.
    block(live);
}
