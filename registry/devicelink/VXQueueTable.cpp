/*
 * Maps dispatch queues to their VXQueue wrappers, using a private serial queue as the lock. Lookup
 * and registration wait on that queue, and registration searches and inserts in one block, so two
 * threads asking for the same queue get one wrapper. Removals are queued without waiting. An entry
 * holds a strong reference, so a registered wrapper and its queue live at least until the entry is
 * erased.
 */
#include "registry/devicelink/VXQueueTable.h"

#include "registry/devicelink/VXQueue.h"

#include "platform/core/KQShared.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"

#include <algorithm>

namespace {
constexpr const char* kQueueTableLabel = "com.orvane.VeskaRegistry.VXQueue.queueTable";
}

VXQueueTable::VXQueueTable()
    : queueTableQueue_(KQQueue::serial(kQueueTableLabel, [] {
          KQQueueAttributes attributes;
          attributes.qos = KQQoS::Utility;
          return attributes;
      }())) {}

std::shared_ptr<VXQueueTable> VXQueueTable::init() {
    return std::shared_ptr<VXQueueTable>(new VXQueueTable());
}

std::shared_ptr<VXQueueTable> VXQueueTable::sharedTable() {
    return KQShared<VXQueueTable>::get([] { return init(); });
}

std::shared_ptr<VXQueue> VXQueueTable::_lookup(const KQQueue* key) const {
    // Must run on queueTableQueue_, the vector's one guard.
    auto it = std::find_if(queueTable_.begin(), queueTable_.end(),
                           [key](const Entry& entry) { return entry.first == key; });
    return it == queueTable_.end() ? nullptr : it->second;
}

std::shared_ptr<VXQueue> VXQueueTable::objectForKeyedSubscript(const KQQueueRef& queue) {
    if (!queue) return nullptr;
    std::shared_ptr<VXQueue> wrapper;
    queueTableQueue_->sync([&] { wrapper = _lookup(queue.get()); });
    return wrapper;
}

void VXQueueTable::enumerateQueuesWithBlock(const std::function<bool(const KQQueueRef&)>& block) {
    if (!block) return;
    // Strong references: a queue removed during the visit stays alive and is still visited.
    std::vector<KQQueueRef> snapshot;
    queueTableQueue_->sync([&] {
        snapshot.reserve(queueTable_.size());
        for (const auto& entry : queueTable_) snapshot.push_back(entry.second->queue());
    });
    // Outside the table queue, so callbacks may use the table.
    for (const auto& queue : snapshot) {
        if (!block(queue)) break;
    }
}

std::shared_ptr<VXQueue> VXQueueTable::queueWithDispatchQueue(const KQQueueRef& queue) {
    if (!queue) return nullptr;
    auto self = kq::as<VXQueueTable>(shared_from_this());
    std::shared_ptr<VXQueue> wrapper;
    queueTableQueue_->sync([&] {
        wrapper = _lookup(queue.get());
        if (wrapper) return;
        wrapper = std::shared_ptr<VXQueue>(new VXQueue(queue));
        // Lets the wrapper's destructor reach the table; weak, because the table already owns the
        // wrapper and a strong link would form a cycle.
        wrapper->table_ = self;
        queueTable_.emplace_back(queue.get(), wrapper);
        KQLogDefault(vx_daemon_log(), "Created queue %p[%p]", static_cast<const void*>(wrapper.get()),
                     static_cast<const void*>(queue.get()));
    });
    return wrapper;
}

void VXQueueTable::removeQueue(const KQQueue* queue) {
    if (!queue) return;
    auto self = kq::as<VXQueueTable>(shared_from_this());
    // The address is just compared, so it need not point to a live queue by then.
    queueTableQueue_->async([self, queue] {
        std::erase_if(self->queueTable_, [queue](const Entry& entry) { return entry.first == queue; });
    });
}

void VXQueueTable::_removeEntryOfWrapper(const KQQueue* queue, const VXQueue* wrapper) {
    // The destructor holds a strong reference to the table during this call, so shared_from_this
    // works.
    auto self = kq::as<VXQueueTable>(shared_from_this());
    // `wrapper` is only compared, never used: it is being destroyed.
    queueTableQueue_->async([self, queue, wrapper] {
        std::erase_if(self->queueTable_, [&](const Entry& entry) {
            return entry.first == queue && entry.second.get() == wrapper;
        });
    });
}
