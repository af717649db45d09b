#include "registry/store/VXSimpleReferenceCounter.h"

#include "platform/core/KQAssert.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"

#include <algorithm>

namespace kq::detail {
namespace {
std::string holderClassName(const std::shared_ptr<KQObject>& holder) {
    return holder ? holder->className() : std::string("(null)");
}
} // namespace
} // namespace kq::detail

VXSimpleReferenceCounter::VXSimpleReferenceCounter(Block allocateBlock, Block freeBlock, KQQueueRef queue, bool async)
    : allocateBlock_(std::move(allocateBlock)),
      freeBlock_(std::move(freeBlock)),
      queue_(std::move(queue)),
      async_(async) {}

std::shared_ptr<VXSimpleReferenceCounter> VXSimpleReferenceCounter::initWithAllocateBlockFreeBlockQueueAsync(
    Block allocateBlock, Block freeBlock, KQQueueRef queue, bool async) {
    return std::shared_ptr<VXSimpleReferenceCounter>(
        new VXSimpleReferenceCounter(std::move(allocateBlock), std::move(freeBlock), std::move(queue), async));
}

void VXSimpleReferenceCounter::_justDoItWithBlock(std::function<void()> work) {
    if (!queue_) {
        work();
    } else if (async_) {
        // The counter stays alive until its queued work has run.
        queue_->async([self = shared_from_this(), work = std::move(work)] { work(); });
    } else {
        KQ_ASSERT_MSG(!queue_->isCurrent(), "synchronous reference counter %p used from its own queue", this);
        queue_->sync(work);
    }
}

void VXSimpleReferenceCounter::addObject(const std::shared_ptr<KQObject>& holder) {
    addObjectWithAllocationBlock(holder, nullptr);
}

void VXSimpleReferenceCounter::addObjectWithAllocationBlock(const std::shared_ptr<KQObject>& holder,
                                                            ResultBlock allocation) {
    KQLogDefault(vx_daemon_log(), "Adding object %@[%p] to reference counter %p",
                 kq::detail::holderClassName(holder), holder.get(), this);
    _justDoItWithBlock([this, holder, allocation = std::move(allocation)] { _addObject(holder, allocation); });
}

void VXSimpleReferenceCounter::_addObject(const std::shared_ptr<KQObject>& holder, const ResultBlock& allocation) {
    if (!holder) {
        if (allocation) allocation(false);
        return;
    }
    bool added = false;
    bool wasEmpty = false;
    HolderBlock didAdd;
    {
        KQUnfairLockGuard guard(mapLock_);
        if (!map_.count(holder.get())) {
            added = true;
            wasEmpty = map_.empty();
            map_.emplace(holder.get(), Entry{nextOrder_++, holder});
            didAdd = didAddBlock_;
        }
    }
    if (!added) {
        if (allocation) allocation(false);
        return;
    }
    if (didAdd) didAdd(holder);
    bool allocated = false;
    if (wasEmpty) {
        if (allocateBlock_) allocateBlock_();
        allocated = true;
    }
    if (allocation) allocation(allocated);
}

void VXSimpleReferenceCounter::removeObject(const std::shared_ptr<KQObject>& holder) {
    removeObjectWithCleanupBlock(holder, nullptr);
}

void VXSimpleReferenceCounter::removeObjectWithCleanupBlock(const std::shared_ptr<KQObject>& holder,
                                                            ResultBlock cleanup) {
    KQLogDefault(vx_daemon_log(), "Removing object %@[%p] from reference counter %p",
                 kq::detail::holderClassName(holder), holder.get(), this);
    _justDoItWithBlock([this, holder, cleanup = std::move(cleanup)] { _removeObject(holder, cleanup); });
}

void VXSimpleReferenceCounter::_removeObject(const std::shared_ptr<KQObject>& holder, const ResultBlock& cleanup) {
    if (!holder) {
        if (cleanup) cleanup(false);
        return;
    }
    bool present = false;
    bool wasLast = false;
    std::shared_ptr<KQObject> removed;  // released outside the lock
    HolderBlock didRemove;
    {
        KQUnfairLockGuard guard(mapLock_);
        auto it = map_.find(holder.get());
        if (it != map_.end()) {
            present = true;
            wasLast = map_.size() == 1;
            removed = std::move(it->second.holder);
            map_.erase(it);
            didRemove = didRemoveBlock_;
        }
    }
    if (!present) {
        if (cleanup) cleanup(false);
        return;
    }
    if (wasLast) {
        if (cleanup) cleanup(true);
        if (freeBlock_) freeBlock_();
    } else if (cleanup) {
        cleanup(false);
    }
    if (didRemove) didRemove(removed);
}

void VXSimpleReferenceCounter::clear() { clearWithCleanupBlock(nullptr); }

void VXSimpleReferenceCounter::clearWithCleanupBlock(ResultBlock cleanup) {
    _justDoItWithBlock([this, cleanup = std::move(cleanup)] { _clearWithCleanupBlock(cleanup); });
}

void VXSimpleReferenceCounter::_clearWithCleanupBlock(const ResultBlock& cleanup) {
    std::vector<std::shared_ptr<KQObject>> former;
    HolderBlock didRemove;
    {
        KQUnfairLockGuard guard(mapLock_);
        former = snapshotLocked();
        map_.clear();
        didRemove = didRemoveBlock_;
    }
    if (former.empty()) {
        if (cleanup) cleanup(false);
        return;
    }
    if (didRemove) {
        for (const auto& holder : former) didRemove(holder);
    }
    if (cleanup) cleanup(true);
    if (freeBlock_) freeBlock_();
}

void VXSimpleReferenceCounter::enumerateObjects(HolderBlock block) {
    if (!block) return;
    _justDoItWithBlock([this, block = std::move(block)] {
        std::vector<std::shared_ptr<KQObject>> holders;
        {
            KQUnfairLockGuard guard(mapLock_);
            holders = snapshotLocked();
        }
        for (const auto& holder : holders) block(holder);
    });
}

bool VXSimpleReferenceCounter::containsObject(const std::shared_ptr<KQObject>& holder) const {
    if (!holder) return false;
    KQUnfairLockGuard guard(mapLock_);
    return map_.count(holder.get()) != 0;
}

std::vector<std::shared_ptr<KQObject>> VXSimpleReferenceCounter::snapshotLocked() const {
    std::vector<const Entry*> entries;
    entries.reserve(map_.size());
    for (const auto& [key, entry] : map_) entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](const Entry* a, const Entry* b) { return a->order < b->order; });
    std::vector<std::shared_ptr<KQObject>> holders;
    holders.reserve(entries.size());
    for (const Entry* entry : entries) holders.push_back(entry->holder);
    return holders;
}

VXSimpleReferenceCounter::HolderBlock VXSimpleReferenceCounter::didAddBlock() const {
    KQUnfairLockGuard guard(mapLock_);
    return didAddBlock_;
}

void VXSimpleReferenceCounter::setDidAddBlock(HolderBlock block) {
    KQUnfairLockGuard guard(mapLock_);
    didAddBlock_ = std::move(block);
}

VXSimpleReferenceCounter::HolderBlock VXSimpleReferenceCounter::didRemoveBlock() const {
    KQUnfairLockGuard guard(mapLock_);
    return didRemoveBlock_;
}

void VXSimpleReferenceCounter::setDidRemoveBlock(HolderBlock block) {
    KQUnfairLockGuard guard(mapLock_);
    didRemoveBlock_ = std::move(block);
}
