/*
 * Keeps a process-wide list of observers, posts named events to them asynchronously, and answers
 * carrier questions from the telephony service's state. A post picks its targets under the
 * centre's mutex and queues one block for each after releasing it. The carrier questions lock the
 * service's mutex instead and hand out copies.
 */
#include "platform/stores/telephony/WXTelephonyCenter.h"

#include <mutex>
#include <vector>

#include "platform/core/KQShared.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/telephony/WXTelephonyService.h"

namespace {

struct Registration {
    const void* observer;
    std::string name;
    WXTelephonyCenterCallback callback;
    WXTelephonyCenterSuspensionBehavior behavior;
};

struct Center {
    std::mutex mutex;
    // Held by shared_ptr so that queued blocks can keep weak references: erasing an entry here
    // also cancels its deliveries that have not begun.
    std::vector<std::shared_ptr<Registration>> registrations;
    KQQueueRef queue;
    bool suspended = false;
};

// The centre is never deleted, so it stays usable while other statics are destroyed at exit. The
// reset hook empties the same object instead of replacing it, which keeps references to it valid.
Center& center() {
    static Center* c = [] {
        auto* made = new Center();
        kq::detail::addTestResetHook([made] {
            std::lock_guard<std::mutex> lock(made->mutex);
            made->registrations.clear();
            made->queue = nullptr;
            made->suspended = false;
        });
        return made;
    }();
    return *c;
}

}  // namespace

void WXAddTelephonyCenterObserver(const void* observer, const std::string& name, WXTelephonyCenterCallback callback,
                                  WXTelephonyCenterSuspensionBehavior behavior) {
    auto& c = center();
    std::lock_guard<std::mutex> lock(c.mutex);
    // Duplicates are kept: the same observer and name added twice is told twice, and one removal
    // of that pair erases both entries.
    c.registrations.push_back(std::make_shared<Registration>(Registration{observer, name, std::move(callback), behavior}));
}

void WXRemoveTelephonyCenterObserver(const void* observer, const std::string& name) {
    auto& c = center();
    std::lock_guard<std::mutex> lock(c.mutex);
    std::erase_if(c.registrations, [&](const auto& r) { return r->observer == observer && r->name == name; });
}

void WXRemoveEveryTelephonyCenterObserver(const void* observer) {
    auto& c = center();
    std::lock_guard<std::mutex> lock(c.mutex);
    std::erase_if(c.registrations, [&](const auto& r) { return r->observer == observer; });
}

void WXTelephonyCenterSetDeliveryQueue(KQQueueRef queue) {
    auto& c = center();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.queue = std::move(queue);
}

void WXTelephonyCenterSetSuspended(bool suspended) {
    auto& c = center();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.suspended = suspended;
}

void WXTelephonyCenterPostNotification(const std::string& name, const KQValue& object, const KQDictionary& userInfo) {
    auto& c = center();
    std::vector<std::weak_ptr<Registration>> targets;
    KQQueueRef queue;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        // The queue is fixed when the event is posted; a later change of delivery queue does not
        // move blocks already queued.
        queue = c.queue ? c.queue : KQQueue::main();
        for (const auto& r : c.registrations) {
            if (r->name != name) continue;
            // Suspension counts at the time of the post, not of the delivery. A dropped event is
            // not stored, so resuming does not replay it.
            if (c.suspended && r->behavior == WXTelephonyCenterSuspensionBehavior::Drop) continue;
            targets.push_back(r);
        }
    }
    // Each block copies the name, object and user info, because the caller's references may be
    // gone when it runs. The locked pointer keeps the registration alive through its callback,
    // even if the callback removes its own observer.
    for (const auto& weak : targets)
        queue->async([weak, name, object, userInfo] {
            // A registration removed meanwhile is not told.
            if (auto r = weak.lock()) r->callback(name, object, userInfo);
        });
}

bool TLIndicatorsCopyVoicemailStatus(bool* available, int32_t* count) {
    auto& service = WXTelephonyService::shared();
    std::lock_guard<std::mutex> lock(service.mutex);
    // Either pointer may be null when the caller wants only the other value.
    if (available) *available = service.voicemailAvailable;
    if (count) *count = service.voicemailCount;
    return true;
}

std::optional<std::string> WXCopyMobileSubscriberNumber() {
    {
        auto& service = WXTelephonyService::shared();
        std::lock_guard<std::mutex> lock(service.mutex);
        // A set outer optional wins even when the inner one is empty, so a scripted "no number" is
        // returned as none and the setting is not read. The mutex is released before the
        // preferences are touched.
        if (service.subscriberNumber) return *service.subscriberNumber;
    }
    KQValue setting = KQUserDefaults::initWithSuiteName(WXTelephonySettingsDomain)->objectForKey(WXSubscriberNumberSettingKey);
    if (!setting.isString()) return std::string(WXDefaultSubscriberNumber);
    if (setting.stringValue().empty()) return std::nullopt;
    return setting.stringValue();
}

std::optional<std::string> WXNetworkCountryCode() {
    auto& service = WXTelephonyService::shared();
    std::lock_guard<std::mutex> lock(service.mutex);
    return service.networkCountryCode;
}

std::string WXHomeCountryCode() {
    auto& service = WXTelephonyService::shared();
    std::lock_guard<std::mutex> lock(service.mutex);
    return service.homeCountryCode;
}

std::string WXCountryCodeForIncomingCall(bool) {
    // The bool has no effect. The home code is fetched even when a network code exists; each
    // helper releases the mutex before it returns, so the two locks do not nest.
    return WXNetworkCountryCode().value_or(WXHomeCountryCode());
}
