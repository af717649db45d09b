#pragma once

// The notification-pane base of the companion settings: a list page that
// shows a watch app's notification rows and the mirror-my-phone choice,
// stores their state per watch and places the pane's own rows among them.
//
// Rows it builds (unless the pane overrides `specifiers`): the mirror group
// XKTMirrorGroupID (a radio group "MIRROR_MY_PHONE" / "CUSTOM" with the
// pane's mirroring footer); in custom mode the alert rows (show alerts, send
// to notification centre, one switch per bulletin subsection when the pane
// cares about them) or the pane's notificationApplicationSpecifiers, then
// its mirroredApplicationGroupSpecifiers; then, always, its
// applicationGroupSpecifiers. Each suppress hook hides its rows.
//
// State: the app's entry of the synced domain XKTBulletinSettingsDomain on
// the active watch, {"mirror": bool, "section": section dictionary}; the
// phone's own section (qpSectionInfo) comes from the bulletin store.
// writeSectionState stores it, synchronises and pushes that one key.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XTListController.h"
#include "platform/stores/bulletins/KQBulletinSectionInfo.h"
#include "platform/ui/UXColor.h"

inline constexpr const char XKTMirrorGroupID[] = "XKTMirrorGroup";
inline constexpr const char XKTMirrorOptionID[] = "MIRROR_MY_PHONE";
inline constexpr const char XKTCustomOptionID[] = "CUSTOM";
inline constexpr const char XKTAlertsGroupID[] = "XKTAlertsGroup";
inline constexpr const char XKTSendToNotificationCenterID[] = "SEND_TO_NOTIFICATION_CENTER";
inline constexpr const char XKTVeskaBulletinSubsections[] = "veskaBulletinSubsections";
inline constexpr const char XKTVeskaBulletinSubsectionId[] = "veskaBulletinSubsectionId";
inline constexpr const char XKTVeskaBulletinShowsAlerts[] = "veskaBulletinShowsAlerts";
inline constexpr const char XKTBulletinSettingsDomain[] = "com.orvane.veskabulletins";

// The companion app's colours; its tint and the shared palette roles are the
// settings kit's (XKTColors.h).
UXColorRef XKTZizaziBackgroundColor();
UXColorRef XKTZizaziCellBackgroundColor();
UXColorRef XKTZizaziTextColor();
UXColorRef XKTZizaziSeparatorColor();

// Whether the active watch has the named capability ("wheelchair",
// "telephony", "syncedMusic"; a capability UUID text is taken as it is).
// NO with no watch or an unknown name.
bool XKTDeviceHasCapabilityForString(const std::string& capability);
// The same question of a given watch (NO for none).
bool XKTDeviceHasCapabilityForString(const VXPairedDeviceRegistry::DeviceRef& device, const std::string& capability);
// Whether the watch has every required capability and none of the forbidden
// (names or UUID texts as above; entries that are no text count as unknown).
bool XKTDeviceHasAllCapabilitiesForStrings(const KQArray& required, const KQArray& forbidden,
                                           const VXPairedDeviceRegistry::DeviceRef& device);
// The capability of watches with cellular data of their own.
inline constexpr const char XKTCellularDataCapabilityKey[] = "cellularData";
// Fall detection.
inline constexpr const char XKTTessanCapabilityKey[] = "tessan";
inline constexpr const char XKTTessanCapabilityUUID[] = "5E1C5A6A-0B7B-4E5E-9C2A-3F1B2D4E6A7C";
inline constexpr const char XKTCellularDataCapabilityUUID[] = "7BC27683-0D7B-4DDB-AEA4-3AB71AC83693";
// The capability of watches whose faces the phone can customise.
inline constexpr const char XKTHasQELCustomizationCapabilityKey[] = "faceCustomization";
inline constexpr const char XKTQELCustomizationCapabilityUUID[] = "3F1C7A52-9B4E-4D2A-8E61-5C0B7D9A2F48";

class XKTNotificationAppController : public XTListController {
    KQ_CLASS(XKTNotificationAppController, XTListController)

public:
    static std::shared_ptr<XKTNotificationAppController> init();

    // Hooks a pane answers.
    virtual std::string applicationBundleIdentifier() { return {}; }
    virtual std::optional<std::vector<XTSpecifierRef>> applicationGroupSpecifiers() { return std::nullopt; }
    virtual std::optional<std::vector<XTSpecifierRef>> mirroredApplicationGroupSpecifiers() { return std::nullopt; }
    virtual std::optional<std::vector<XTSpecifierRef>> notificationApplicationSpecifiers() { return std::nullopt; }
    virtual std::optional<std::string> localizedMirroringDetailFooter() { return std::nullopt; }
    virtual bool suppressMirrorOption() { return false; }
    virtual bool suppressAllMirrorSpecifiers() { return false; }
    virtual bool suppressSendToNotificationCenterOption() { return false; }
    virtual bool suppressAlertSpecifiers() { return false; }
    virtual bool caresAboutSubsections() { return false; }
    // The kind of alert the watch app posts (a KQBulletinAlertType value).
    virtual int64_t alertType() { return static_cast<int64_t>(KQBulletinAlertType::Banner); }
    virtual void prepareSpecifiersMetadata() {}
    virtual void mirrorSettingsChanged(bool mirror) { (void)mirror; }

    std::vector<XTSpecifierRef> specifiers() override;

    // Mirroring on (the default until the user picks custom).
    bool mirrorSettings();
    void setMirrorSettings(bool mirror);
    // 0 normal; 1 opened from the Notifications list (the pane's own
    // application rows are then left out).
    int64_t settingsMode() const { return settingsMode_; }
    void setSettingsMode(int64_t mode) { settingsMode_ = mode; }
    // The watch's section allows alerts.
    bool showAlerts();
    // The alert kind the watch uses now: the phone's when mirroring, else the
    // pane's alertType while alerts are shown, else none (0).
    int64_t alertingMode();
    // The phone app's section (a fresh one when the store has none).
    std::shared_ptr<KQBulletinSectionInfo> qpSectionInfo();
    // The watch's section: stored, else a copy of the phone's.
    std::shared_ptr<KQBulletinSectionInfo> sectionInfo();
    void writeSectionState();

    const std::shared_ptr<QEJManager>& syncManager();
    // The accessor of the app's own domain on the active watch.
    const std::shared_ptr<QEJDomainAccessor>& domainAccessor();

    // Writes through the synced domain (the row's XTDefaultsKey, else the
    // app's): write, synchronize, push that key.
    void setPreferenceValueSpecifier(const KQValue& value, const XTSpecifierRef& specifier) override;
    KQValue readPreferenceValue(const XTSpecifierRef& specifier) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

    // Named operations of the standard rows.
    KQValue _alertRowValue(const XTSpecifierRef& row);
    void _setAlertRowValue(const KQValue& value, const XTSpecifierRef& row);

protected:
    XKTNotificationAppController() = default;
    void _initNotificationAppController() { _initListController(); }
    // The rows the base builds, for panes that override specifiers and still want them.
    std::vector<XTSpecifierRef> baseSpecifiers();

private:
    std::shared_ptr<QEJDomainAccessor> stateAccessor();
    void loadState();

    int64_t settingsMode_ = 0;
    bool stateLoaded_ = false;
    bool mirror_ = true;
    std::shared_ptr<KQBulletinSectionInfo> section_;
    std::shared_ptr<QEJManager> syncManager_;
    std::shared_ptr<QEJDomainAccessor> domainAccessor_;
    std::shared_ptr<QEJDomainAccessor> stateAccessor_;
};
