#pragma once

// Whether the registry daemon is launched on demand by four system
// notifications: registered while the registry holds a watch, removed when it
// holds none. What was applied is kept in a volatile domain, so the
// registrations are touched only on a change and applied again after a reboot.

#include "platform/core/KQObject.h"

#include <memory>
#include <string>
#include <vector>

class VXVolatilePreferences;

class VXLaunchNotificationController : public KQObject {
    KQ_CLASS(VXLaunchNotificationController, KQObject)

public:
    static constexpr const char* kPrefsDomain = "com.orvane.VeskaRegistry.VXLaunchNotificationController.volatile";
    static constexpr const char* kNotificationsEnabledKey = "notificationsEnabled";
    // Values under the key; 0 or none: unknown, or a change was under way.
    static constexpr int64_t kStateUnknown = 0;
    static constexpr int64_t kStateDisabled = 1;
    static constexpr int64_t kStateEnabled = 2;

    static std::shared_ptr<VXLaunchNotificationController> init();

    static const std::vector<std::string>& launchNotifications();
    static std::shared_ptr<VXVolatilePreferences> prefs();

    void setNotificationsEnabled(bool enabled);
    void _setNotificationsEnabled(bool enabled);
    bool notificationsEnabled() const { return notificationsEnabled_; }

protected:
    VXLaunchNotificationController() = default;

private:
    bool notificationsEnabled_ = false;  // kept as the daemon had it; nothing sets it
};
