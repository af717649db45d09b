#pragma once

// A client of the system's HID events: keys and buttons of attached
// devices (a headset's telephony keys, later a car's steering-wheel
// buttons). Making one may fail. It hears the devices its matching names
// (usage page and usage) once it has an event callback and is scheduled on
// a queue, where every event is delivered; the callback's target is held
// weakly. Releasing means dropping the last reference after unscheduling.
//
// There is no HID hardware: the test face injects events from a device.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

inline constexpr const char KQHIDDeviceUsagePageKey[] = "DeviceUsagePage";
inline constexpr const char KQHIDDeviceUsageKey[] = "DeviceUsage";

enum class KQHIDEventType : int64_t { Keyboard = 3 };
enum class KQHIDEventField : int64_t { KeyboardUsagePage = 1, KeyboardUsage = 2, KeyboardDown = 3 };

class KQHIDEvent {
public:
    static KQHIDEvent keyboardEvent(int64_t usagePage, int64_t usage, bool down);
    KQHIDEventType type() const { return type_; }
    int64_t integerValue(KQHIDEventField field) const;

private:
    KQHIDEventType type_ = KQHIDEventType::Keyboard;
    int64_t usagePage_ = 0, usage_ = 0, down_ = 0;
};

class KQHIDEventSystemClient : public std::enable_shared_from_this<KQHIDEventSystemClient> {
    struct PrivateTag {};

public:
    // The target is the object given at registration (null once it is gone).
    using Callback = std::function<void(const std::shared_ptr<void>& target, const KQHIDEvent& event)>;

    // None when the event system refuses a client.
    static std::shared_ptr<KQHIDEventSystemClient> create();
    explicit KQHIDEventSystemClient(PrivateTag) {}
    ~KQHIDEventSystemClient();

    void setMatching(const KQDictionary& matching);
    // Any of the dictionaries matches; one whose KQHIDDeviceUsageKey is a list
    // of usage pages matches every device of those pages.
    void setMatchingMultiple(const KQArray& matchings);
    void registerEventCallback(Callback callback, std::weak_ptr<void> target);
    void scheduleWithDispatchQueue(KQQueueRef queue);
    void unscheduleFromDispatchQueue(const KQQueueRef& queue);
    bool isScheduled() const;

private:
    friend struct KQHIDEventSystemTesting;
    mutable std::mutex mutex_;
    bool matches(int64_t deviceUsagePage, int64_t deviceUsage) const;
    KQDictionary matching_;
    KQArray matchings_;
    Callback callback_;
    std::weak_ptr<void> target_;
    KQQueueRef queue_;
};

struct KQHIDEventSystemTesting {
    // The next create() gives none.
    static void failNextCreate();
    // A key of a device with this usage page and usage, delivered on the queue of every scheduled client that matches it.
    static void injectKeyboardEvent(int64_t usagePage, int64_t usage, bool down, int64_t deviceUsagePage = 11,
                                    int64_t deviceUsage = 1);
    // Clients made and not yet released.
    static size_t liveClientCount();
    // "schedule", "unschedule" and "release", each followed by " on <label of the queue it ran on>".
    static std::vector<std::string> journal();
};
