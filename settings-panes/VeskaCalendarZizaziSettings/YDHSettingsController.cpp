#include "settings-panes/VeskaCalendarZizaziSettings/YDHSettingsController.h"

#include <set>

#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/stores/calendar/KQCalendarPreferences.h"
#include "platform/kits/tones/KQToneManagers.h"
#include "settings-panes/VeskaCalendarZizaziSettings/YDHCalendarsSelectionController.h"
#include "settings-panes/VeskaCalendarZizaziSettings/YDHSubsectionSettingsController.h"
#include "settings-panes/calendar-support/VeskaCalendarPreferences.h"
#include "settings-panes/calendar-support/YDWLogging.h"

KQ_REGISTER_CLASS(YDHSettingsController)
KQ_REGISTER_METHOD(YDHSettingsController, "_alertsEnabled:", [](YDHSettingsController& self, const KQArray& args) {
    return self._alertsEnabled(args.get(0).objectAs<XTSpecifier>());
})

namespace {

struct Subsection {
    const char* titleKey;
    const char* identifier;
    const char* suffix;
    const char* showAlertsKey;
};

constexpr Subsection kSubsections[] = {
    {"UPCOMING_EVENTS", "Upcoming Events", ".bulletin-subsection.upcomingEvents", "SHOW_UPCOMING_EVENT_ALERTS"},
    {"INVITATIONS", "Invitations", ".bulletin-subsection.invitations", "SHOW_INVITATION_ALERTS"},
    {"INVITEE_RESPONSES", "Invitee Responses", ".bulletin-subsection.Responses", "SHOW_INVITEE_RESPONSE_ALERTS"},
    {"SHARED_CALENDAR_ALERTS", "Shared Calendar Alerts", ".bulletin-subsection.resourceChanges", "SHOW_SHARED_CALENDAR_ALERTS"},
};

}  // namespace

std::string YDHLocalizedString(const std::string& key) {
    auto bundle = KQBundle::bundleForClass(YDHSettingsController::kqClass());
    return bundle ? bundle->localizedStringForKey(key, {}, "VeskaCalendarZizaziSettings") : key;
}

std::shared_ptr<YDHSettingsController> YDHSettingsController::init() {
    auto pane = std::shared_ptr<YDHSettingsController>(new YDHSettingsController());
    pane->_initNotificationAppController();
    return pane;
}

std::string YDHSettingsController::applicationBundleIdentifier() { return CalendarAppIdentifier; }

std::string YDHSettingsController::localizedPaneTitle() { return YDHLocalizedString("PANE_TITLE"); }

std::vector<XTSpecifierRef> YDHSettingsController::specifiers() {
    if (!hasSpecifiers()) {
        auto rows = baseSpecifiers();
        for (const auto& row : rows)
            if (row->identifier() == XKTMirrorGroupID) row->setName(YDHLocalizedString("NOTIFICATIONS_GROUP_HEADER"));
        mutableSpecifiers() = std::move(rows);
    }
    return mutableSpecifiers();
}

std::optional<std::vector<XTSpecifierRef>> YDHSettingsController::notificationApplicationSpecifiers() {
    auto self = std::static_pointer_cast<YDHSettingsController>(shared_from_this());
    std::vector<XTSpecifierRef> rows{XTSpecifier::groupSpecifierWithID(YDHNotificationsSubsectionsGroupID)};
    for (const auto& subsection : kSubsections) {
        auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
            YDHLocalizedString(subsection.titleKey), self, {}, "_alertsEnabled:",
            YDHSubsectionSettingsController::kqClass(), XTCellType::LinkList, nullptr);
        row->setUserInfo(KQDictionary{{SpecifierUserInfoSubsectionID, std::string(CalendarAppIdentifier) + subsection.suffix},
                                      {SpecifierUserInfoShowAlertString, YDHLocalizedString(subsection.showAlertsKey)}});
        row->setIdentifier(subsection.identifier);
        rows.push_back(row);
    }
    return rows;
}

std::optional<std::string> YDHSettingsController::localizedMirroringDetailFooter() {
    auto watchSection = sectionInfo();
    auto phoneSection = qpSectionInfo();
    std::set<std::string> wanted;
    for (const auto& subsection : watchSection->subsections) wanted.insert(subsection->subsectionID);
    std::string text = KQFormat(YDHLocalizedString("SETTING_DESCRIPTION_LINE_FORMAT_NO_COLON"),
                                YDHLocalizedString(showAlerts() ? "SHOW_ALERTS" : "DONT_SHOW_ALERTS"));
    for (const auto& phone : phoneSection->subsections)
        if (wanted.count(phone->subsectionID))
            text += KQFormat(YDHLocalizedString("SETTING_DESCRIPTION_LINE_FORMAT_WITH_COLON"), phone->displayName,
                             YDHLocalizedString(phone->showsInNotificationCenter ? "ON" : "OFF"));
    return text;
}

void YDHSettingsController::mirrorSettingsChanged(bool mirror) {
    int64_t policy = mirror ? 0 : 3;
    auto tones = KQToneManager::sharedToneManager();
    auto vibrations = KQVibrationManager::sharedVibrationManager();
    auto section = sectionInfo();
    for (const auto& subsection : section->subsections) {
        tones->_setCurrentToneWatchAlertPolicyForAlertTypeAccountIdentifier(policy, YDHCalendarAlertType,
                                                                            subsection->subsectionID);
        vibrations->_setCurrentVibrationWatchAlertPolicyForAlertTypeAccountIdentifier(policy, YDHCalendarAlertType,
                                                                                      subsection->subsectionID);
    }
}

std::optional<std::vector<XTSpecifierRef>> YDHSettingsController::applicationGroupSpecifiers() {
    std::vector<XTSpecifierRef> rows;
    auto watch = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    if (!watch || !VXVersionIsGreaterThanOrEqual(VXBriselVersionForRemoteDevice(watch), VXBriselVersionFromString("3.0")))
        return rows;
    auto self = std::static_pointer_cast<YDHSettingsController>(shared_from_this());
    auto group = XTSpecifier::groupSpecifierWithID(YDHCalendarsMirrorGroupID);
    group->setName(YDHLocalizedString("CALENDARS_GROUP_HEADER"));
    group->setPropertyForKey(true, XTIsRadioGroupKey);
    auto mirror = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        YDHLocalizedString("CALENDARS_MIRROR_MY_COMPANION"), nullptr, {}, {}, nullptr, XTCellType::ListItem, nullptr);
    mirror->setIdentifier(YDHCalendarsMirrorSwitchID);
    auto custom = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        YDHLocalizedString("CALENDARS_CUSTOM"), self, {}, {}, YDHCalendarsSelectionController::kqClass(),
        XTCellType::LinkList, nullptr);
    custom->setIdentifier(YDHCalendarsMirrorSwitchCustomID);
    custom->setPropertyForKey(true, XTHidesDisclosureIndicatorKey);
    group->setPropertyForKey(KQValue(usingCustomCalendars() ? custom : mirror), XTRadioGroupCheckedSpecifierKey);
    rows = {group, mirror, custom};
    return rows;
}

void YDHSettingsController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto row = specifierAtIndex(indexForIndexPath(path));
    if (row && row->identifier() == YDHCalendarsMirrorSwitchID) setUsingCustomCalendars(false);
    else if (row && row->identifier() == YDHCalendarsMirrorSwitchCustomID) setUsingCustomCalendars(true);
    XKTNotificationAppController::tableViewDidSelectRowAtIndexPath(table, path);
}

void YDHSettingsController::showControllerAnimate(const std::shared_ptr<UXViewController>& controller, bool animated) {
    if (auto selection = kq::as<YDHCalendarsSelectionController>(controller);
        selection && selection->prefersForcedModalShowViewController()) {
        presentViewControllerAnimatedCompletion(controller, animated, nullptr);
        return;
    }
    XKTNotificationAppController::showControllerAnimate(controller, animated);
}

bool YDHSettingsController::usingCustomCalendars() {
    return VeskaCalendarPreferences::sharedPreferences()->customDeselectedCalendarHashes().has_value();
}

void YDHSettingsController::setUsingCustomCalendars(bool wanted) {
    if (wanted == usingCustomCalendars()) return;
    KQLogDefault(ydw_log_selected_calendars(), "YDHSettingsController: Set Using Custom Calendars: %d", wanted);
    std::optional<KQArray> hashes;
    if (wanted) hashes = KQCalendarPreferences::sharedPreferences()->deselectedCalendarSyncHashes().value_or(KQArray());
    VeskaCalendarPreferences::sharedPreferences()->setCustomDeselectedCalendarHashes(hashes);
    reloadSpecifiers();
}

std::string YDHSettingsController::_alertsEnabled(const XTSpecifierRef& row) {
    std::string subsection = row ? row->userInfo().dictionaryValue().get(SpecifierUserInfoSubsectionID).stringValue() : "";
    return YDHLocalizedString(showAlertsForSubsectionId(subsection) ? "ON" : "OFF");
}

void YDHSettingsController::setShowAlertsForSubsectionId(bool show, const std::string& subsectionID) {
    auto section = sectionInfo();
    for (const auto& subsection : section->subsections) {
        if (subsection->subsectionID != subsectionID) continue;
        subsection->allowsNotifications = show;
        writeSectionState();
        return;
    }
}

bool YDHSettingsController::showAlertsForSubsectionId(const std::string& subsectionID) {
    auto section = sectionInfo();
    for (const auto& subsection : section->subsections)
        if (subsection->subsectionID == subsectionID) return subsection->allowsNotifications;
    return false;
}
