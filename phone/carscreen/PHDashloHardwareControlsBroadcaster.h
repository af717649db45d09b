#pragma once

// Turns the car's telephone buttons (keys of its HID devices) into one
// in-process notification per release, posted on the main queue. Holding
// the white telephone button for half a second gives a long press instead.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/device/KQHIDEventSystemClient.h"
#include "platform/dispatch/KQRunLoop.h"

inline constexpr const char PHDashloHardwareControlEventNotification[] = "PHDashloHardwareControlEventNotification";
inline constexpr const char kPHDashloHardwareControlButtonNameKey[] = "kPHDashloHardwareControlButtonNameKey";
inline constexpr const char kPHDashloHardwareControlKeypadValueKey[] = "kPHDashloHardwareControlKeypadValueKey";
inline constexpr const char kPHDashloHardwareControlButtonGreenTelephone[] = "kPHDashloHardwareControlButtonGreenTelephone";
inline constexpr const char kPHDashloHardwareControlButtonWhiteTelephone[] = "kPHDashloHardwareControlButtonWhiteTelephone";
inline constexpr const char kPHDashloHardwareControlButtonKeypad[] = "kPHDashloHardwareControlButtonKeypad";
inline constexpr const char kPHDashloHardwareControlButtonDelete[] = "kPHDashloHardwareControlButtonDelete";

class PHDashloHardwareControlsBroadcaster : public KQObject {
    KQ_CLASS(PHDashloHardwareControlsBroadcaster, KQObject)

public:
    static std::shared_ptr<PHDashloHardwareControlsBroadcaster> init();
    ~PHDashloHardwareControlsBroadcaster() override;

    void longPressTimerFired(const KQTimerRef& timer, const KQDictionary& userInfo);
    std::optional<std::string> eventTypeToIgnore() const;
    void setEventTypeToIgnore(std::optional<std::string> name);

    // The button's notification details for a released key; none when the key maps to no button.
    static std::optional<KQDictionary> userInfoForKey(int64_t usagePage, int64_t usage);
    // The event callback's work, for the broadcaster it was given (absent when gone).
    static void handleEvent(const std::shared_ptr<PHDashloHardwareControlsBroadcaster>& broadcaster,
                            const KQHIDEvent& event);

protected:
    PHDashloHardwareControlsBroadcaster() = default;

private:
    std::shared_ptr<KQHIDEventSystemClient> client_;
    mutable std::mutex mutex_;
    std::optional<std::string> eventTypeToIgnore_;
};
