#pragma once

// Logs the keys of telephony hardware (a headset's hook switch, phone
// keypad keys, mute, volume) to the app's log. All work with the event
// client runs on the monitor's own queue; events hold the monitor weakly.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/device/KQHIDEventSystemClient.h"
#include "platform/dispatch/KQQueue.h"

class PHHIDEventMonitor : public KQObject {
    KQ_CLASS(PHHIDEventMonitor, KQObject)

public:
    static std::shared_ptr<PHHIDEventMonitor> HIDEventMonitor();
    static std::shared_ptr<PHHIDEventMonitor> init();
    ~PHHIDEventMonitor() override;

    // Both idempotent, asynchronous on the monitor's queue.
    void start();
    void stop();
    // On the monitor's queue: the stored client is unscheduled and released, the new one kept.
    void setHIDEventSystemClient(std::shared_ptr<KQHIDEventSystemClient> client);
    void handleKeyboardEvent(const KQHIDEvent& event);
    static std::optional<std::string> stringFromHIDUsage(int64_t usage);
    static std::optional<std::string> stringFromHIDUsagePage(int64_t usagePage);

    const KQQueueRef& dispatchQueue() const { return dispatchQueue_; }
    const std::shared_ptr<KQHIDEventSystemClient>& HIDEventSystemClient() const { return client_; }

protected:
    PHHIDEventMonitor() = default;

private:
    KQQueueRef dispatchQueue_;
    std::shared_ptr<KQHIDEventSystemClient> client_;
};
