#pragma once

// The watch contacts settings: how the watch sorts and shows names (sort
// order, display order, short name and its format, nicknames). Mirroring
// pushes the phone's own values; custom mode edits the watch's copies. The
// values live in two synced domains: the person-name preferences and the
// legacy people-picker domain, which is all that watches before OS 2.0 read,
// so for them every name value is also written in its legacy form.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"

inline constexpr const char PeoplePickerDomain[] = "com.orvane.PeoplePicker";
inline constexpr const char YDKContactsSortOrderKey[] = "contactsSortOrder";

// The pane's bundle, found once by its identifier.
std::shared_ptr<KQBundle> VeskaContactsSettingsBundle();
std::string YDKLocalizedString(const std::string& key);
// Whether the active watch runs an OS before 2.0 (no watch: not legacy).
bool YDKActiveWatchIsLegacy();
// The watch's short-name values in the person-name domain: stored, else on and the phone's format.
KQValue YDKShortNameEnabled(QEJDomainAccessor& personName);
KQValue YDKShortNameFormat(QEJDomainAccessor& personName);

class YDKSettingsController : public XKTNotificationAppController {
    KQ_CLASS(YDKSettingsController, XKTNotificationAppController)

public:
    static std::shared_ptr<YDKSettingsController> init();
    ~YDKSettingsController() override;

    void _contactStoreDidChange(const KQNotification& notification);
    std::string applicationBundleIdentifier() override { return PeoplePickerDomain; }
    void mirrorSettingsChanged(bool mirror) override;
    std::optional<std::vector<XTSpecifierRef>> mirroredApplicationGroupSpecifiers() override;
    std::optional<std::string> localizedMirroringDetailFooter() override;
    std::string localizedPaneTitle() override;
    bool suppressAlertSpecifiers() override { return true; }

    KQValue contactsSortOrder(const XTSpecifierRef& row);
    void setContactsSortOrderSpecifier(const KQValue& order, const XTSpecifierRef& row);
    KQValue personNameOrder(const XTSpecifierRef& row);
    void setPersonNameOrderSpecifier(const KQValue& order, const XTSpecifierRef& row);
    // The Short Name row's value: the watch's format, or Off.
    KQValue shortName(const XTSpecifierRef& row);
    void synchronizeContactsSettings(bool custom);

    static const KQSet& peoplePickerKeys();
    static const KQSet& foundationKeys();
    KQDictionary foundationKeysAndValuesUsingDomainAccessor(bool useWatchDomain);
    KQValue _getValueForKeyInDomainAccessor(const std::string& key, const std::shared_ptr<QEJDomainAccessor>& accessor);
    void _setValueForKeyInDomainAccessorSyncWithClient(const KQValue& value, const std::string& key,
                                                       const std::shared_ptr<QEJDomainAccessor>& accessor, bool sync);
    static void mapFoundationPreferenceKeysAndValuesToLegacyDomainAccessorWithSyncManager(
        const KQDictionary& values, const std::shared_ptr<QEJDomainAccessor>& legacy, const std::shared_ptr<QEJManager>& manager);

    bool isLegacy() const { return legacy_; }
    const XTSpecifierRef& sortOrderRow() const { return sortOrderRow_; }
    const XTSpecifierRef& displayOrderRow() const { return displayOrderRow_; }

protected:
    YDKSettingsController() = default;

private:
    XTSpecifierRef sortOrderRow_, displayOrderRow_;
    std::shared_ptr<QEJManager> manager_;
    std::shared_ptr<QEJDomainAccessor> peoplePicker_, personName_;
    bool legacy_ = false;
    KQObserverToken storeObserver_;
};

class YDKSettingsShortNameController : public XTListController {
    KQ_CLASS(YDKSettingsShortNameController, XTListController)

public:
    static std::shared_ptr<YDKSettingsShortNameController> init();

    std::vector<XTSpecifierRef> specifiers() override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void setShortNameEnabled(const KQValue& enabled);
    KQValue shortNameEnabled();
    void setShortNameFormat(const KQValue& format);
    KQValue shortNameFormat();
    void setPreferNicknames(const KQValue& prefer);
    KQValue preferNicknames();
    KQValue _getValueForKey(const std::string& key);
    void _setValueForKeySyncWithClient(const KQValue& value, const std::string& key, bool sync);

    bool isLegacy() const { return legacy_; }
    const XTSpecifierRef& formatsGroup() const { return formatsGroup_; }

protected:
    YDKSettingsShortNameController() = default;

private:
    // The main pane's Short Name row shows the new value.
    void reloadOpeningRow();
    XTSpecifierRef switchRow_, formatsGroup_;
    std::vector<XTSpecifierRef> formatRows_;  // the group and its four rows
    std::shared_ptr<QEJManager> manager_;
    std::shared_ptr<QEJDomainAccessor> peoplePicker_, personName_;
    bool legacy_ = false;
};
