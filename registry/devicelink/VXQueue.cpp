/*
 * Wraps dispatch queues in VXQueue objects and builds the daemon's named serial queues. The
 * factories pass their dispatch queue to VXQueueTable, which hands back the wrapper registered for
 * it, while the instance methods forward work to the wrapped queue and drop empty work. The
 * daemon's own queues sit in KQShared slots and are built on the first call. Pairing, first-unlock
 * and delayed-pairing work targets registryDaemonQueue, so it runs one item at a time with that
 * queue's own work. The pairing queue starts suspended and runs nothing until it is resumed.
 */
#include "registry/devicelink/VXQueue.h"

#include "registry/devicelink/VXQueueTable.h"

#include "platform/core/KQAssert.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "platform/prefs/KQPreferences.h"


namespace kq::detail {
namespace {

KQQueueAttributes serialUserInitiated() {
    KQQueueAttributes attributes;
    attributes.qos = KQQoS::UserInitiated;
    attributes.relativePriority = 0;
    return attributes;
}

std::string describeAttributes(const KQQueueAttributes& attributes) {
    return KQFormat("qos=%d relpri=%d autorelease=%d suspended=%d", static_cast<int>(attributes.qos),
                    attributes.relativePriority, attributes.autoreleasePerItem ? 1 : 0,
                    attributes.initiallySuspended ? 1 : 0);
}

// One slot per shared queue, so each is made once and tests can reset them
// with the other shared instances.
template <int Slot>
struct SharedQueueSlot {
    std::shared_ptr<VXQueue> queue;
};

// The slot number makes SharedQueueSlot a distinct type, and that type is what KQShared tells the
// queues apart by. The result of `make` is kept in the slot even when it is null, so a queue that
// was refused on the first call is not tried again.
template <int Slot>
std::shared_ptr<VXQueue> sharedQueue(const std::function<std::shared_ptr<VXQueue>()>& make) {
    return KQShared<SharedQueueSlot<Slot>>::get([&] {
               auto slot = std::make_shared<SharedQueueSlot<Slot>>();
               slot->queue = make();
               return slot;
           })
        ->queue;
}

// The values only have to differ: two queues given the same number would share one slot, and the
// second would get the first one's queue.
enum : int {
    kRegistryDaemonSlot,
    kPairingSlot,
    kBulletinSlot,
    kSwitchCompletionSlot,
    kFirstUnlockSlot,
    kDelayPairingRequestSlot,
};

} // namespace
} // namespace kq::detail

using namespace kq::detail;

VXQueue::VXQueue(KQQueueRef queue) : queue_(std::move(queue)) {}

std::shared_ptr<VXQueue> VXQueue::initWithDispatchQueue(KQQueueRef queue) {
    // A null queue yields a null wrapper, which lets the other methods use queue_ without a check.
    // The wrapper made here is not in the table and its table_ stays empty.
    if (!queue) return nullptr;
    return std::shared_ptr<VXQueue>(new VXQueue(std::move(queue)));
}

VXQueue::~VXQueue() {
    // An unregistered wrapper, or one that outlives the table, finds nothing to lock and leaves.
    // This can run on the table's own queue, when erasing an entry drops the last reference, so
    // the removal it asks for must not wait.
    if (auto table = table_.lock()) table->_removeEntryOfWrapper(queue_.get(), this);
}

std::string VXQueue::label() const {
    return queue_->label();
}

void VXQueue::dispatchAsync(Work work) {
    // Invoking an empty std::function would throw later, on the queue, far from the caller.
    if (!work) return;
    queue_->async(std::move(work));
}

void VXQueue::dispatchSync(Work work) {
    // Checked before the empty-work test, so a call from the wrong queue is caught even when there
    // is nothing to run.
    KQ_ASSERT_MSG(!queue_->isCurrent(), "dispatchSync onto the queue it runs on: %@", label());
    if (!work) return;
    queue_->sync(std::move(work));
}

void VXQueue::dispatchAfterWithBlock(double delay, Work work) {
    if (!work) return;
    // The queue's delayed submission truncates to whole nanoseconds.
    queue_->after(delay, std::move(work));
}

void VXQueue::suspend() {
    queue_->suspend();
}

void VXQueue::resume() {
    queue_->resume();
}

std::shared_ptr<VXQueue> VXQueue::mainQueue() {
    return VXQueueTable::sharedTable()->queueWithDispatchQueue(KQQueue::main());
}

std::shared_ptr<VXQueue> VXQueue::globalQueueWithIdentifier(long qosClass) {
    return VXQueueTable::sharedTable()->queueWithDispatchQueue(KQQueue::global(static_cast<KQQoS>(qosClass)));
}

std::shared_ptr<VXQueue> VXQueue::serialQueueWithLabel(const std::string& label) {
    return newQueueWithLabelWithTargetQueueWithAttributes(label, nullptr, std::nullopt);
}

std::shared_ptr<VXQueue> VXQueue::newQueueWithLabelWithAttributes(const std::string& label,
                                                                  std::optional<KQQueueAttributes> attributes) {
    return newQueueWithLabelWithTargetQueueWithAttributes(label, nullptr, std::move(attributes));
}

std::shared_ptr<VXQueue> VXQueue::serialQueueWithLabelWithTargetQueue(const std::string& label,
                                                                      const std::shared_ptr<VXQueue>& target) {
    return newQueueWithLabelWithTargetQueueWithAttributes(label, target, std::nullopt);
}

std::shared_ptr<VXQueue> VXQueue::newQueueWithLabelWithTargetQueueWithAttributes(
    const std::string& label, const std::shared_ptr<VXQueue>& target, std::optional<KQQueueAttributes> attributes) {
    KQQueueAttributes effective = attributes.value_or(KQQueueAttributes{});
    // Each work item gets its own release pool.
    effective.autoreleasePerItem = true;
    // Replaces whatever target the caller's attributes carried; with no target wrapper the field
    // becomes null.
    effective.target = target ? target->queue() : nullptr;
    auto wrapper = VXQueueTable::sharedTable()->queueWithDispatchQueue(KQQueue::serial(label, effective));
    KQLogDefault(vx_daemon_log(), "New queue %{public}@ target %{public}@ attributes %{public}@: %p", label,
                 target ? target->label() : std::string("(none)"), describeAttributes(effective),
                 static_cast<const void*>(wrapper.get()));
    return wrapper;
}

std::shared_ptr<VXQueue> VXQueue::registryDaemonQueue() {
    return sharedQueue<kRegistryDaemonSlot>([] {
        return newQueueWithLabelWithAttributes("com.orvane.veskaregistry.registryDaemonQueue", serialUserInitiated());
    });
}

std::shared_ptr<VXQueue> VXQueue::qipcPairingQueue() {
    return sharedQueue<kPairingSlot>([] {
        auto queue = newQueueWithLabelWithTargetQueueWithAttributes("com.orvane.veskaregistry.pairingqipc",
                                                                    registryDaemonQueue(), serialUserInitiated());
        // Held inside the one-time set-up so nothing runs before the controller's resume.
        queue->suspend();
        return queue;
    });
}

std::shared_ptr<VXQueue> VXQueue::nearbyWatchBulletinQueue() {
    return sharedQueue<kBulletinSlot>([]() -> std::shared_ptr<VXQueue> {
        // The preference is read just on an internal install, since && stops at the first false.
        const bool enabled = VXIsInternalInstall() &&
                             KQPreferences::sharedInstance()->boolForKey("com.orvane.VeskaRegistry", "notifyActiveWatchChanges");
        if (!enabled) return nullptr;
        return newQueueWithLabelWithAttributes("com.orvane.veskaregistry.bulletin", serialUserInitiated());
    });
}

std::shared_ptr<VXQueue> VXQueue::switchCompletionBlockQueue() {
    // No target, so these blocks need not wait for work on registryDaemonQueue.
    return sharedQueue<kSwitchCompletionSlot>([] {
        return newQueueWithLabelWithAttributes("com.orvane.veskaregistry.switchCompletionBlocks",
                                               serialUserInitiated());
    });
}

std::shared_ptr<VXQueue> VXQueue::firstUnlockQueue() {
    // Because of its target, a dispatchSync from here onto registryDaemonQueue trips the assertion
    // there.
    return sharedQueue<kFirstUnlockSlot>([] {
        return newQueueWithLabelWithTargetQueueWithAttributes("com.orvane.veskaregistry.firstUnlock",
                                                              registryDaemonQueue(), serialUserInitiated());
    });
}

std::shared_ptr<VXQueue> VXQueue::delayPairingRequestQueue() {
    return sharedQueue<kDelayPairingRequestSlot>([] {
        return newQueueWithLabelWithTargetQueueWithAttributes("com.orvane.veskaregistry.delayPairingRequest",
                                                              registryDaemonQueue(), serialUserInitiated());
    });
}
