#pragma once

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQUnfairLock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// A set of holders with hooks for the first arrival and the last departure,
// so a shared resource is started once and stopped when nobody needs it.
// Holders are kept alive while they are in the counter.
class VXSimpleReferenceCounter : public KQObject {
    KQ_CLASS(VXSimpleReferenceCounter, KQObject)

public:
    using Block = std::function<void()>;
    using ResultBlock = std::function<void(bool)>;
    using HolderBlock = std::function<void(const std::shared_ptr<KQObject>& holder)>;

    // Without a queue the work runs on the caller's thread; with one it is
    // dispatched there, asynchronously when `async`, otherwise synchronously.
    static std::shared_ptr<VXSimpleReferenceCounter> initWithAllocateBlockFreeBlockQueueAsync(Block allocateBlock,
                                                                                            Block freeBlock,
                                                                                            KQQueueRef queue,
                                                                                            bool async);

    void addObject(const std::shared_ptr<KQObject>& holder);
    // The callback gets YES when this add allocated.
    void addObjectWithAllocationBlock(const std::shared_ptr<KQObject>& holder, ResultBlock allocation);
    void removeObject(const std::shared_ptr<KQObject>& holder);
    // The callback gets YES when this removal freed (it runs before the free block).
    void removeObjectWithCleanupBlock(const std::shared_ptr<KQObject>& holder, ResultBlock cleanup);
    void clear();
    void clearWithCleanupBlock(ResultBlock cleanup);
    void removeAllObjects() { clear(); }
    void removeAllObjectsWithCleanupBlock(ResultBlock cleanup) { clearWithCleanupBlock(std::move(cleanup)); }
    // Each holder of a snapshot, outside the lock.
    void enumerateObjects(HolderBlock block);
    // Safe from any thread.
    bool containsObject(const std::shared_ptr<KQObject>& holder) const;

    HolderBlock didAddBlock() const;
    void setDidAddBlock(HolderBlock block);
    HolderBlock didRemoveBlock() const;
    void setDidRemoveBlock(HolderBlock block);

    const Block& allocateBlock() const { return allocateBlock_; }
    const Block& freeBlock() const { return freeBlock_; }
    const KQQueueRef& queue() const { return queue_; }
    bool async() const { return async_; }

protected:
    VXSimpleReferenceCounter(Block allocateBlock, Block freeBlock, KQQueueRef queue, bool async);

private:
    struct Entry {
        uint64_t order;  // insertion order, so snapshots are stable
        std::shared_ptr<KQObject> holder;
    };

    void _justDoItWithBlock(std::function<void()> work);
    void _addObject(const std::shared_ptr<KQObject>& holder, const ResultBlock& allocation);
    void _removeObject(const std::shared_ptr<KQObject>& holder, const ResultBlock& cleanup);
    void _clearWithCleanupBlock(const ResultBlock& cleanup);
    std::vector<std::shared_ptr<KQObject>> snapshotLocked() const;

    const Block allocateBlock_;
    const Block freeBlock_;
    const KQQueueRef queue_;
    const bool async_;

    mutable KQUnfairLock mapLock_;
    // Keyed by the holder's address: identity, never equality.
    std::map<const KQObject*, Entry> map_;
    uint64_t nextOrder_ = 0;
    HolderBlock didAddBlock_;
    HolderBlock didRemoveBlock_;
};
