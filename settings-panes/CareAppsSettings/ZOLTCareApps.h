/*
 * Declares the two panes and the names they share with the row files. Objects come from the static
 * init() methods, since the constructors are protected and the panes call shared_from_this(),
 * which needs a shared owner. The main pane depends on the chooser only through the static
 * progressUpdateFrequency(), while the chooser reaches its parent through the controller
 * hierarchy.
 */
#pragma once

// The activity app's pane: the base's notification rows from the bundle's
// row files, texts by the watch's wheelchair and coaching capabilities,
// the stand-reminder group placed by the alerting mode, counted setting
// changes, and the progress-updates chooser on the synced domain
// "com.orvane.veskalifestyle".

#include <cstdint>
#include <memory>
#include <string>

#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/core/KQBundleExport.h"

extern "C" {
// The identifiers below are matched as strings against rows and stored keys, so changing one here
// without the other side fails quietly: the row is simply not found.
KQ_BUNDLE_EXPORT extern const char ZOLTCareSettingsDomain[];
KQ_BUNDLE_EXPORT extern const char ZOLTCareSettingsProgressUpdateFrequencyKey[];
KQ_BUNDLE_EXPORT extern const char ZOLTCareSettingsProgressUpdateFreqNoneID[];
KQ_BUNDLE_EXPORT extern const char ZOLTCareSettingsProgressUpdateFreqTwoHoursID[];
KQ_BUNDLE_EXPORT extern const char ZOLTCareSettingsProgressUpdateFreqFourHoursID[];
KQ_BUNDLE_EXPORT extern const char ZOLTCareSettingsProgressUpdateFreqSixHoursID[];
KQ_BUNDLE_EXPORT extern const char ZOLTCareSettingsProgressUpdateFreqEightHoursID[];
KQ_BUNDLE_EXPORT extern const char ZOLTCareSettingsProgressUpdateGroupID[];
KQ_BUNDLE_EXPORT extern const int64_t kMinutesForStandReminder;
}

// Inline, so every source that includes the header shares one definition.
inline constexpr const char ZOLTWheelchairCapability[] = "E5E86144-6C47-4545-8F52-A5D468C1DA85";

class ZOLTCareAppsSettingsController : public XKTNotificationAppController {
    KQ_CLASS(ZOLTCareAppsSettingsController, XKTNotificationAppController)

public:
    static std::shared_ptr<ZOLTCareAppsSettingsController> init();

    std::string localizedPaneTitle() override;
    std::string applicationBundleIdentifier() override { return "com.orvane.ActivityMonitorApp"; }
    bool suppressMirrorOption() override { return true; }
    bool suppressSendToNotificationCenterOption() override { return false; }
    bool wantsGlanceRowIfApplicable() const { return true; }
    // This method and applicationGroupSpecifiers() divide the stand reminder group between them by
    // alertingMode(); an empty optional from the second means there is no application group.
    std::optional<std::vector<XTSpecifierRef>> notificationApplicationSpecifiers() override;
    std::optional<std::vector<XTSpecifierRef>> applicationGroupSpecifiers() override;
    // Counts a real change of a counted setting, then writes through the base.
    void setPreferenceValueSpecifier(const KQValue& value, const XTSpecifierRef& specifier) override;
    std::vector<XTSpecifierRef> _groupSpecifiers();

protected:
    ZOLTCareAppsSettingsController() = default;
};

// Shows the frequencies as a radio group. The pick lives in the synced domain, not in a member, so
// a page opened later reads the same value.
class ZOLTCareAppsProgressUpdatesSettingsController : public XKTNotificationAppController {
    KQ_CLASS(ZOLTCareAppsProgressUpdatesSettingsController, XKTNotificationAppController)

public:
    static std::shared_ptr<ZOLTCareAppsProgressUpdatesSettingsController> init();

    std::string localizedPaneTitle() override;
    std::string applicationBundleIdentifier() override;
    std::vector<XTSpecifierRef> specifiers() override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    // The summary of the stored frequency.
    static std::string progressUpdateFrequency();

    // Can return null, and creates the accessor if none is set. The reference is to the member, so
    // setDomainAccessor() changes what it refers to.
    const std::shared_ptr<QEJDomainAccessor>& domainAccessor();
    void setDomainAccessor(std::shared_ptr<QEJDomainAccessor> accessor) { domainAccessor_ = std::move(accessor); }
    const std::shared_ptr<QEJManager>& syncManager() const { return syncManager_; }
    void setSyncManager(std::shared_ptr<QEJManager> manager) { syncManager_ = std::move(manager); }

protected:
    ZOLTCareAppsProgressUpdatesSettingsController() = default;

private:
    // Null until domainAccessor() is first called or one is set from outside.
    std::shared_ptr<QEJDomainAccessor> domainAccessor_;
    // Filled by init(). A replacement must not be null, as a pick uses it directly.
    std::shared_ptr<QEJManager> syncManager_;
};
