#pragma once

// What the watch settings list asks of the companion settings framework
// beyond the notification-pane base: version and capability tests of a
// watch and whether the user removed a phone app that comes with the system.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/settingskit/XTSpecifier.h"
#include "platform/ui/UXColor.h"

// The watch runs a system version at least `minimum` and below `below` (major.minor texts; empty: no
// maximum); NO for no watch.
bool XKTIsDeviceCompatibleWithVersions(const std::string& minimum, const std::string& below,
                                       const VXPairedDeviceRegistry::DeviceRef& device);
bool XKTDeviceHasCellularDataCapability(const VXPairedDeviceRegistry::DeviceRef& device);
bool XKTSystemAppIsRemoved(const std::string& bundleIdentifier);
inline constexpr const char XKTBreatheAppCapabilityKey[] = "breatheApp";
// The screen can stay on longer after a tap; the last app can stay in front for a chosen time.
inline constexpr const char XKTBacklightAwakeExtendKey[] = "backlightAwakeExtend";
inline constexpr const char XKTBacklightAwakeExtendUUID[] = "C3D4E5F6-1A2B-4C3D-8E9F-0A1B2C3D4E5F";
inline constexpr const char XKTAppStickinessBehaviorCapabilityKey[] = "appStickinessBehavior";
inline constexpr const char XKTAppStickinessBehaviorUUID[] = "D4E5F6A7-2B3C-4D5E-9F0A-1B2C3D4E5F60";
inline constexpr const char XKTBreatheAppCapabilityUUID[] = "A1B6C7D2-4E3F-4B8A-9C1D-2E5F6A7B8C91";

class UXViewController;
class UXNavigationBar;
class UXAlertController;
class XFFollowUpController;

// Drops the rows whose required or forbidden watch capabilities the watch does not meet.
void XKTRemoveCapabilityIncompatibleSpecifiersFromArray(std::vector<XTSpecifierRef>& specifiers,
                                                        const VXPairedDeviceRegistry::DeviceRef& device);

// The watch-unreachable alert: a title, a message naming what could not be reached (`context`), OK runs the handler.
std::shared_ptr<UXAlertController> XKTPresentTrovikUnreachableServiceAlertWithDismissalHandler(
    const std::shared_ptr<UXViewController>& presenter, const std::string& context, std::function<void()> dismissal);
// The same alert on `page`, whose OK leaves the page (pops it off its navigation stack): for a page
// that has nothing to show without the watch's answer. The page is held weakly.
void XKTPresentTrovikUnreachableServiceAlertLeavingPage(const std::shared_ptr<UXViewController>& page, const std::string& context);
// The same alert, not presented: for a page that presents only under its own checks.
std::shared_ptr<UXAlertController> XKTTrovikUnreachableServiceAlertWithDismissalHandler(const std::string& context,
                                                                                      std::function<void()> dismissal);

// The watch's do-not-disturb domain and its two switches, with the system notifications after each write.
inline constexpr const char XKTDNDDomainKey[] = "com.orvane.donotdisturb";
inline constexpr const char XKTMirrorDNDKey[] = "mirrorPhoneDND";
inline constexpr const char XKTWorkoutDNDKey[] = "workoutDND";
inline constexpr const char XKTMirrorDNDStateChangedNotification[] = "com.orvane.donotdisturb.mirrorStateChanged";
inline constexpr const char XKTWorkoutDNDStateChangedNotification[] = "com.orvane.donotdisturb.workoutStateChanged";

// The tint of accessory images (slider ends): the companion app's orange.
UXColorRef XKTAccessoryHighlightColor();

// The companion app's bar look: black style, no shadow.
void XKTApplyStyleToNavBar(const std::shared_ptr<UXNavigationBar>& bar);

// The same look for a bar whose pages the app pushes, its items (the back button) in the app's orange. The app
// passes option 1, the look of every settings bar; no option changes it here.
void XKTApplyStyleToNavBarOptions(const std::shared_ptr<UXNavigationBar>& bar, int64_t options);

// Follow-up suggestions for the watch: the model of the top-level rows and
// the controller that makes them from the follow-up service's pending items.
class XKTFollowUpController {
public:
    // The client identifier of the companion app's follow-up items.
    static std::string baseDomainIdentifier() { return "com.orvane.Zizazi"; }
};

class XKTFollowUpTopLevelViewModel : public KQObject {
    KQ_CLASS(XKTFollowUpTopLevelViewModel, KQObject)

public:
    static std::shared_ptr<XKTFollowUpTopLevelViewModel> initWithBundleIdentifierClientIdentifier(
        std::string bundleIdentifier, std::optional<std::string> clientIdentifier);
    const std::string& bundleIdentifier() const { return bundleIdentifier_; }
    const std::string& localizedDeviceRowTitle() const { return rowTitle_; }
    void setLocalizedDeviceRowTitle(std::string title) { rowTitle_ = std::move(title); }

protected:
    XKTFollowUpTopLevelViewModel() = default;

private:
    std::string bundleIdentifier_;
    std::optional<std::string> clientIdentifier_;
    std::string rowTitle_;
};

class XKTFollowUpPreferencesController : public KQObject {
    KQ_CLASS(XKTFollowUpPreferencesController, KQObject)

public:
    static std::shared_ptr<XKTFollowUpPreferencesController> initWithViewModel(std::shared_ptr<XKTFollowUpTopLevelViewModel> model);
    void setListViewController(std::weak_ptr<UXViewController> list) { list_ = std::move(list); }
    void setItemChangeHandler(std::function<void()> handler) { onChange_ = std::move(handler); }
    // One link row per pending item (identifier: the item's; URL of its first action in XTValueKey), after a group
    // titled by the model's row title; none without items or when the service refuses.
    std::vector<XTSpecifierRef> topLevelSpecifiers();
    // Asks the service again; the change handler runs when the pending items changed.
    void refreshItems();

protected:
    XKTFollowUpPreferencesController() = default;

private:
    std::shared_ptr<XKTFollowUpTopLevelViewModel> model_;
    std::shared_ptr<XFFollowUpController> service_;
    std::weak_ptr<UXViewController> list_;
    std::function<void()> onChange_;
    std::vector<std::string> known_;
};
// Watches the locating service can find themselves; watches that move their apps to a new app model.
inline constexpr const char XKTSeekwellWatchCapabilityKey[] = "02168E84-5DD8-4B19-9204-A79F04B33A32";
inline constexpr const char XKTAppMigrationCapabilityKey[] = "9D3E6C1A-52B7-4F08-A6E4-1C8B7F20D593";
