#pragma once

// The watch calendar's settings pane: the alert settings of the calendar's
// four bulletin subsections (a page each), a summary of the phone's alert
// settings under the mirror choice, and which calendars the watch shows
// (the phone's choice, or a custom one made in the calendar chooser).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/companionsettings/XKTNotificationAppController.h"

inline constexpr const char SpecifierUserInfoSubsectionID[] = "SpecifierUserInfoSubsectionID";
inline constexpr const char SpecifierUserInfoShowAlertString[] = "SpecifierUserInfoShowAlertString";
inline constexpr const char YDHNotificationsSubsectionsGroupID[] = "NOTIFICATIONS_SUBSECTIONS_GROUP_ID";
inline constexpr const char YDHCalendarsMirrorGroupID[] = "CALENDARS_MIRROR_RADIO_GROUP_ID";
inline constexpr const char YDHCalendarsMirrorSwitchID[] = "CALENDARS_MIRROR_MY_COMPANION_ID";
inline constexpr const char YDHCalendarsMirrorSwitchCustomID[] = "CALENDARS_CUSTOM_ID";
// The tone and vibration managers' alert type of calendar alerts.
inline constexpr int64_t YDHCalendarAlertType = 10;

// The text of `key` in the pane's string table (the key itself when missing).
std::string YDHLocalizedString(const std::string& key);

class YDHSettingsController : public XKTNotificationAppController {
    KQ_CLASS(YDHSettingsController, XKTNotificationAppController)

public:
    static std::shared_ptr<YDHSettingsController> init();

    std::string applicationBundleIdentifier() override;
    std::string localizedPaneTitle() override;
    bool caresAboutSubsections() override { return true; }
    bool suppressSendToNotificationCenterOption() override { return false; }
    // The base's rows; the mirror group takes the notifications header.
    std::vector<XTSpecifierRef> specifiers() override;
    std::optional<std::vector<XTSpecifierRef>> notificationApplicationSpecifiers() override;
    std::optional<std::string> localizedMirroringDetailFooter() override;
    void mirrorSettingsChanged(bool mirror) override;
    std::optional<std::vector<XTSpecifierRef>> applicationGroupSpecifiers() override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    // Pages that ask for it (the calendar chooser) are presented modally.
    void showControllerAnimate(const std::shared_ptr<UXViewController>& controller, bool animated) override;

    bool usingCustomCalendars();
    void setUsingCustomCalendars(bool wanted);
    std::string _alertsEnabled(const XTSpecifierRef& row);
    void setShowAlertsForSubsectionId(bool show, const std::string& subsectionID);
    bool showAlertsForSubsectionId(const std::string& subsectionID);

protected:
    YDHSettingsController() = default;
};
