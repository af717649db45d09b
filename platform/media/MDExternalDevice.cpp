/*
 * Keeps the attached device in one shared record whose mutex also guards the limited state of
 * every device. Getters copy under that lock; a change is stored under it and then announced from
 * the record's serial queue, so an observer that reads the device finds the change already made.
 */
#include "platform/media/MDExternalDevice.h"

#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/notify/KQNotificationCenter.h"

namespace {
struct Attached {
    std::mutex mutex;
    std::shared_ptr<MDExternalDevice> device;
    KQQueueRef queue = KQQueue::serial("com.orvane.media.externaldevice");
};
Attached& attached() {
    return *KQShared<Attached>::get([] { return std::make_shared<Attached>(); });
}
}  // namespace

std::shared_ptr<MDExternalDevice> MDExternalDevice::currentDashloExternalDevice() {
    auto& a = attached();
    std::lock_guard lock(a.mutex);
    return a.device;
}

bool MDExternalDevice::limitedUI() const {
    std::lock_guard lock(attached().mutex);
    return limitedUI_;
}

std::vector<std::string> MDExternalDevice::limitedUIElements() const {
    std::lock_guard lock(attached().mutex);
    return elements_;
}

std::shared_ptr<MDExternalDevice> MDExternalDeviceTesting::connect(bool limitedUI, std::vector<std::string> elements) {
    auto device = std::shared_ptr<MDExternalDevice>(new MDExternalDevice());
    // No lock is needed for these two writes: other threads can't reach the device until it is
    // stored in the record below.
    device->limitedUI_ = limitedUI;
    device->elements_ = std::move(elements);
    auto& a = attached();
    std::lock_guard lock(a.mutex);
    a.device = device;
    return device;
}

void MDExternalDeviceTesting::disconnect() {
    auto& a = attached();
    std::lock_guard lock(a.mutex);
    a.device.reset();
}

void MDExternalDeviceTesting::setLimitedUI(const std::shared_ptr<MDExternalDevice>& device, bool limitedUI,
                                           std::vector<std::string> elements) {
    auto& a = attached();
    {
        std::lock_guard lock(a.mutex);
        device->limitedUI_ = limitedUI;
        device->elements_ = std::move(elements);
    }
    // Posted outside the lock, which the getters take and which isn't recursive. The block owns
    // the device, so the raw pointer stays valid even if disconnect drops the record's reference
    // first.
    a.queue->async([device] {
        KQNotificationCenter::defaultCenter().postNotificationName(MDExternalDeviceLimitedUIChangedNotification, device.get());
    });
}
