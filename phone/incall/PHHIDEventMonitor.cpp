#include "phone/incall/PHHIDEventMonitor.h"

#include "phone/shared/PHPreferences.h"
#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/log/KQLog.h"

KQ_REGISTER_CLASS(PHHIDEventMonitor)

std::shared_ptr<PHHIDEventMonitor> PHHIDEventMonitor::HIDEventMonitor() { return init(); }

std::shared_ptr<PHHIDEventMonitor> PHHIDEventMonitor::init() {
    auto monitor = std::shared_ptr<PHHIDEventMonitor>(new PHHIDEventMonitor());
    auto bundle = KQBundle::bundleForClass(kqClass());
    const std::string identifier = bundle ? bundle->bundleIdentifier() : std::string();
    KQQueueAttributes attributes;
    attributes.qos = KQQoS::Utility;
    monitor->dispatchQueue_ =
        KQQueue::serial(KQFormat("%@.%@", KQFormat("%@.%@", identifier, std::string("PHHIDEventMonitor")),
                                 std::string("dispatchQueue")),
                        attributes);
    return monitor;
}

PHHIDEventMonitor::~PHHIDEventMonitor() {
    if (!client_) return;
    // The client goes on the queue it was scheduled on; the monitor is gone by then.
    dispatchQueue_->async([client = std::move(client_), queue = dispatchQueue_]() mutable {
        client->unscheduleFromDispatchQueue(queue);
        client.reset();
    });
}

void PHHIDEventMonitor::start() {
    std::weak_ptr<PHHIDEventMonitor> weak = std::static_pointer_cast<PHHIDEventMonitor>(shared_from_this());
    dispatchQueue_->async([weak] {
        auto self = weak.lock();
        if (!self || self->client_) return;
        auto client = KQHIDEventSystemClient::create();
        if (!client) return;
        client->setMatching(KQDictionary{{KQHIDDeviceUsagePageKey, int64_t(11)}, {KQHIDDeviceUsageKey, int64_t(1)}});
        client->registerEventCallback(
            [](const std::shared_ptr<void>& target, const KQHIDEvent& event) {
                auto* monitor = static_cast<KQObject*>(target.get());
                auto* self = kq::as<PHHIDEventMonitor>(monitor);
                if (self && event.type() == KQHIDEventType::Keyboard) self->handleKeyboardEvent(event);
            },
            std::static_pointer_cast<KQObject>(self));
        client->scheduleWithDispatchQueue(self->dispatchQueue_);
        self->setHIDEventSystemClient(client);
    });
}

void PHHIDEventMonitor::stop() {
    std::weak_ptr<PHHIDEventMonitor> weak = std::static_pointer_cast<PHHIDEventMonitor>(shared_from_this());
    dispatchQueue_->async([weak] {
        if (auto self = weak.lock()) self->setHIDEventSystemClient(nullptr);
    });
}

void PHHIDEventMonitor::setHIDEventSystemClient(std::shared_ptr<KQHIDEventSystemClient> client) {
    if (client == client_) return;
    if (client_) client_->unscheduleFromDispatchQueue(dispatchQueue_);
    client_ = std::move(client);
}

void PHHIDEventMonitor::handleKeyboardEvent(const KQHIDEvent& event) {
    const int64_t page = event.integerValue(KQHIDEventField::KeyboardUsagePage);
    const int64_t usage = event.integerValue(KQHIDEventField::KeyboardUsage);
    const int64_t down = event.integerValue(KQHIDEventField::KeyboardDown);
    auto pageName = stringFromHIDUsagePage(page);
    if (!pageName) return;
    KQLogDefault(PHDefaultLog(), "%li - %li keyDown: %li (%{public}@ - %{public}@)", static_cast<long>(page),
                 static_cast<long>(usage), static_cast<long>(down), *pageName,
                 stringFromHIDUsage(usage).value_or("(null)"));
}

std::optional<std::string> PHHIDEventMonitor::stringFromHIDUsagePage(int64_t usagePage) {
    switch (usagePage) {
        case 7: return "kUsagePage_KeyboardOrKeypad";
        case 11: return "kUsagePage_Telephony";
        case 12: return "kUsagePage_Consumer";
        default: return std::nullopt;
    }
}

std::optional<std::string> PHHIDEventMonitor::stringFromHIDUsage(int64_t usage) {
    if (usage >= 176 && usage <= 185) return "kUsage_Tfon_PhoneKey" + std::to_string(usage - 176);
    switch (usage) {
        case 32: return "kUsage_Tfon_HookSwitch";
        case 33: return "kUsage_Tfon_Flash";
        case 38: return "kUsage_Tfon_Drop";
        case 42: return "kUsage_KeyboardDeleteOrBackspace";
        case 46: return "kUsage_Tfon_Ring";
        case 47: return "kUsage_Tfon_PhoneMute";
        case 48: return "kUsage_Csmr_Power";
        case 64: return "kUsage_Csmr_Menu";
        case 186: return "kUsage_Tfon_PhoneKeyStar";
        case 187: return "kUsage_Tfon_PhoneKeyPound";
        case 233: return "kUsage_Csmr_VolumeIncrement";
        case 234: return "kUsage_Csmr_VolumeDecrement";
        default: return std::nullopt;
    }
}
