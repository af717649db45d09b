#pragma once

// The Notifications pane: its own rows (the notifications indicator), one
// link row per app with a notification pane of its own (pane bundles,
// reminders, news, phone apps whose watch app is installed, the
// second-party app), then a mirror switch per remaining phone notification
// section. A mirror state is one record of the bulletin apps domain, written
// through its synced accessor; each write posts the sections-changed
// notification and pushes nothing. And the per-app panes the links open.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/companionsettings/XKTBulletinAppsSettings.h"
#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/dispatch/KQOperationQueue.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/settingskit/XTListController.h"
#include "platform/settingskit/XTSpecifierDataSource.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/stores/bulletins/KQBulletinSectionInfo.h"

inline constexpr const char ZEBNotificationAppPWDisplayName[] = "ZEBNotificationAppPWDisplayName";
inline constexpr const char ZEBNotificationCellIconQueue[] = "ZEBNotificationCellIconQueue";
inline constexpr const char ZEBNotificationsAppsGroupID[] = "NOTIFICATION_APPS_GROUP";
inline constexpr const char ZEBPaymentPaneID[] = "com.orvane.VeskaLedgraZizaziSettings";

using ZEBSectionRef = std::shared_ptr<KQBulletinSectionInfo>;

// Pane bundles that get no row here, by identifier (T1, the capability conditions included).
bool ZEBNotificationsSkipsPaneBundle(const std::string& bundleIdentifier);
// The phone app a link row stands for (T2; none when the watch lacks the row's capability).
std::optional<std::string> ZEBNotificationsWhiteListedSection(const std::string& rowIdentifier);

class ZEBNotificationsDataSource : public XTSpecifierDataSource {
    KQ_CLASS(ZEBNotificationsDataSource, XTSpecifierDataSource)

public:
    static std::shared_ptr<ZEBNotificationsDataSource> init();
    static std::shared_ptr<ZEBNotificationsDataSource> sharedInstance() { return XTSpecifierDataSource::sharedInstance<ZEBNotificationsDataSource>(); }
    ~ZEBNotificationsDataSource() override;

    void reloadSpecifiers() override;
    void becomeActive() { reloadSpecifiers(); }
    std::vector<XTSpecifierRef> hardcodedSpecifiers();
    std::vector<XTSpecifierRef> specifiersForTocksetAppsWithNotifications();
    XTSpecifierRef watchAppSpecifierWithDisplayNameSpecifierIDIdentifier(const std::string& title, const std::string& specifierID,
                                                                        const std::string& identifier);
    std::vector<std::string> secondPartyApps();
    bool isSecondPartyApp(const std::string& bundleIdentifier);
    std::vector<XTSpecifierRef> additionalSpecifiers();
    void refreshPWSections();
    void cleanPWSections();
    void setupWhitelistFromInheritedSpecifiers();
    std::vector<XTSpecifierRef> specifiersFromPWSections();

    KQValue showOnTrovikState(const XTSpecifierRef& specifier);
    void setShowOnTrovikStateSpecifier(const KQValue& value, const XTSpecifierRef& specifier);
    bool _showOnTrovikStateForBundleID(const std::string& bundleID);
    void _setShowOnTrovikStateForBundleID(bool show, const std::string& bundleID);
    void _writeSectionStateForBundleID(KQDictionary record, const std::string& bundleID);
    KQValue notificationsIndicatorActive(const XTSpecifierRef& specifier);
    void setNotificationsIndicatorActiveSpecifier(const KQValue& value, const XTSpecifierRef& specifier);
    std::string localizedPrefsStringForString(const std::string& key);
    // The pane-bundle rows' controller-load action: the first Notifications list that observes
    // this data source opens the row's page (nothing without one).
    void lazyLoadBundle(const XTSpecifierRef& specifier);

    const std::vector<XTSpecifierRef>& internalSpecifiers() const { return internalSpecifiers_; }
    const std::vector<ZEBSectionRef>& pwSections() const { return pwSections_; }
    const std::vector<ZEBSectionRef>& unfilteredPWSections() const { return unfilteredPWSections_; }
    const std::map<std::string, bool>& inheritedWhiteList() const { return inheritedWhiteList_; }
    const std::shared_ptr<QEJDomainAccessor>& pwAppsSettings();
    const std::shared_ptr<KQOperationQueue>& localIconLoadingQueue() const { return localIconLoadingQueue_; }
    void handleDidUnpair() { pwAppsSettings_.reset(); }

protected:
    ZEBNotificationsDataSource() = default;
    std::vector<XTSpecifierRef> loadSpecifiers() override;

private:
    void retitlePaymentRow(bool supported);
    std::vector<XTSpecifierRef> internalSpecifiers_;
    std::vector<ZEBSectionRef> pwSections_;
    std::vector<ZEBSectionRef> unfilteredPWSections_;
    std::map<std::string, bool> inheritedWhiteList_;
    std::shared_ptr<QEJDomainAccessor> pwAppsSettings_;
    std::shared_ptr<KQOperationQueue> localIconLoadingQueue_;
    std::optional<KQObserverToken> becomeActive_, unpair_;
};

class ZEBNotificationsController : public XTListController, public XTSpecifierDataSourceObserver {
    KQ_CLASS(ZEBNotificationsController, XTListController)

public:
    static std::shared_ptr<ZEBNotificationsController> init();
    std::vector<XTSpecifierRef> specifiers() override;
    void showControllerAnimate(const std::shared_ptr<UXViewController>& controller, bool animated) override;
    void dataSourceDidReloadSpecifiers(XTSpecifierDataSource&) override { reloadSpecifiers(); }
    void dataSourceDidReloadSpecifier(XTSpecifierDataSource&, const XTSpecifierRef& row) override { reloadSpecifier(row); }
    void dataSourcePerformUpdates(XTSpecifierDataSource&, const XTSpecifierUpdates& updates) override;
    const std::shared_ptr<ZEBNotificationsDataSource>& dataSource() const { return dataSource_; }

protected:
    ZEBNotificationsController() = default;
    std::shared_ptr<XTTableCell> cellForSpecifier(const XTSpecifierRef& specifier) override;

private:
    std::shared_ptr<ZEBNotificationsDataSource> dataSource_;
};

// The cell of a mirror row: its icon comes from the row's bulletin section, on the data source's icon queue.
class ZEBNotificationCell : public XTControlTableCell {
    KQ_CLASS(ZEBNotificationCell, XTControlTableCell)

public:
    static std::shared_ptr<ZEBNotificationCell> initWithSpecifierWriter(const XTSpecifierRef& specifier, Writer writer);
    std::shared_ptr<KQOperationQueue> lazyIconQueue(const XTSpecifierRef& specifier);
    UXImageRef getLazyIcon() override;

protected:
    ZEBNotificationCell() = default;
};

// One bulletin section's pane, opened from a mirror row.
class ZEBNotificationAppController : public XKTNotificationAppController {
    KQ_CLASS(ZEBNotificationAppController, XKTNotificationAppController)

public:
    static std::shared_ptr<ZEBNotificationAppController> init();
    std::string localizedPaneTitle() override;
    std::string applicationBundleIdentifier() override;
    const ZEBSectionRef& pwSectionInfo() const { return pwSectionInfo_; }
    void setPwSectionInfo(ZEBSectionRef info) { pwSectionInfo_ = std::move(info); }

protected:
    ZEBNotificationAppController() = default;

private:
    ZEBSectionRef pwSectionInfo_;
};

// An app with notification settings but no pane bundle (news); its row carries "bundleID" and "localizedName".
class ZEBNotificationsOnlyAppListController : public XKTNotificationAppController {
    KQ_CLASS(ZEBNotificationsOnlyAppListController, XKTNotificationAppController)

public:
    static std::shared_ptr<ZEBNotificationsOnlyAppListController> init();
    void setSpecifier(const XTSpecifierRef& specifier) override;
    std::string applicationBundleIdentifier() override { return bundleID_; }
    std::string localizedPaneTitle() override { return paneTitle_; }
    std::optional<std::string> localizedMirroringDetailFooter() override;
    const std::string& bundleID() const { return bundleID_; }
    const std::string& paneTitle() const { return paneTitle_; }

protected:
    ZEBNotificationsOnlyAppListController() = default;

private:
    std::string bundleID_;
    std::string paneTitle_;
};

class ZEBReminderListController : public ZEBNotificationsOnlyAppListController {
    KQ_CLASS(ZEBReminderListController, ZEBNotificationsOnlyAppListController)

public:
    static std::shared_ptr<ZEBReminderListController> init();
    int64_t alertType() override { return 11; }
    bool suppressSendToNotificationCenterOption() override { return false; }

protected:
    ZEBReminderListController() = default;
};

// A phone app whose watch app is installed, or the second-party app: one mirror switch for the phone app.
class ZEBTocksetAppWithNotificationsController : public XTListController {
    KQ_CLASS(ZEBTocksetAppWithNotificationsController, XTListController)

public:
    static std::shared_ptr<ZEBTocksetAppWithNotificationsController> init();
    std::vector<XTSpecifierRef> specifiers() override;
    KQValue mirrorState(const XTSpecifierRef& specifier);
    void setMirrorStateSpecifier(const KQValue& value, const XTSpecifierRef& specifier);

protected:
    ZEBTocksetAppWithNotificationsController() = default;
};

// What the notification-pane hooks do, shown on a test app.
class ZEBSampleApplicationListController : public XKTNotificationAppController {
    KQ_CLASS(ZEBSampleApplicationListController, XKTNotificationAppController)

public:
    static std::shared_ptr<ZEBSampleApplicationListController> init();
    std::string applicationBundleIdentifier() override { return "com.orvane.foo-app"; }
    std::string localizedPaneTitle() override { return "Great Test App"; }
    std::optional<std::string> localizedMirroringDetailFooter() override;
    std::optional<std::vector<XTSpecifierRef>> applicationGroupSpecifiers() override;
    KQValue awesomeFeatureEnabled(const XTSpecifierRef& specifier);
    void setAwesomeFeatureEnabledSpecifier(const KQValue& value, const XTSpecifierRef& specifier);
    KQValue linkListSelection(const XTSpecifierRef& specifier);
    void setLinkListSelectionSpecifier(const KQValue& value, const XTSpecifierRef& specifier);

protected:
    ZEBSampleApplicationListController() = default;
};
