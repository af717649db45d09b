#include "registry/statemachine/VXLaunchNotificationController.h"

#include "platform/core/KQShared.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/log/KQLog.h"
#include "registry/store/VXVolatilePreferences.h"


std::shared_ptr<VXLaunchNotificationController> VXLaunchNotificationController::init() {
    return std::shared_ptr<VXLaunchNotificationController>(new VXLaunchNotificationController());
}

const std::vector<std::string>& VXLaunchNotificationController::launchNotifications() {
    static const std::vector<std::string> names{
        "com.orvane.mobile.cofferd.first_unlock",
        // Spelt as the setup assistant posts it and as launch.plist matches it;
        // notification names are case-sensitive.
        "com.orvane.mauvelpathmate.setupdone",
        "OrvaneLanguagePreferencesChangedNotification",
        "com.orvane.security.secureobjectsync.viewschanged",
    };
    return names;
}

namespace {
// A shared instance, so that the test environment opens the store afresh for each test.
struct VXLaunchNotificationPrefs {
    std::shared_ptr<VXVolatilePreferences> store;
};
}  // namespace

std::shared_ptr<VXVolatilePreferences> VXLaunchNotificationController::prefs() {
    return KQShared<VXLaunchNotificationPrefs>::get([] {
        auto shared = std::make_shared<VXLaunchNotificationPrefs>();
        shared->store = VXVolatilePreferences::initWithDomain(kPrefsDomain);
        return shared;
    })->store;
}

void VXLaunchNotificationController::setNotificationsEnabled(bool enabled) {
    auto store = prefs();
    if (!store) return;
    const KQValue stored = store->objectForKeyedSubscript(kNotificationsEnabledKey);
    const int64_t value = stored.isNil() ? kStateUnknown : stored.integerValue();
    KQLogDefault(vx_daemon_log(), "VXLaunchNotificationController: prefs value: %d", static_cast<int>(value));
    const int64_t wanted = enabled ? kStateEnabled : kStateDisabled;
    if (value == wanted) return;
    // A value this code never writes: leave the registrations as they are.
    if (value != kStateUnknown && value != kStateDisabled && value != kStateEnabled) return;

    KQLogDefault(vx_daemon_log(), "VXLaunchNotificationController: %@ launch notifications",
                 std::string(enabled ? "enabling" : "disabling"));
    // A daemon that dies before the change is recorded applies it again on the next call.
    store->setObjectForKeyedSubscript(KQValue(kStateUnknown), kNotificationsEnabledKey);
    store->synchronize();
    _setNotificationsEnabled(enabled);
    store->setObjectForKeyedSubscript(KQValue(wanted), kNotificationsEnabledKey);
    store->synchronize();
}

void VXLaunchNotificationController::_setNotificationsEnabled(bool enabled) {
    for (const std::string& name : launchNotifications()) {
        std::optional<KQDictionary> descriptor;
        if (enabled) descriptor = KQDictionary{{KQLaunchEventNameKey, name}};
        KQLogDefault(vx_daemon_log(), "VXLaunchNotificationController: %@ launch notification %@",
                     std::string(enabled ? "enabling" : "disabling"), name);
        KQLaunchEvents::setEventDescriptor(KQLaunchMatchingStream, name, descriptor);
    }
}
