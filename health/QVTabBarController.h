#pragma once

// The app's root screen: the tabs, the badge of a notification domain per
// tab, the top of the user-activity tree (every tab switch recorded, a
// restoration chain starting with a switch), the state-restoration hand-over
// to the user-activity manager, and the "export all health data" flow with
// its alerts, background task and share sheet. Main thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/QVUserActivityManager.h"
#include "platform/core/KQValue.h"
#include "platform/kits/healthinterface/XJTabBarController.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/ui/UXApplication.h"

class QVExportManager;
class QVProfile;

// Its tab-switch key in a breadcrumb chain.
inline constexpr const char QVTabBarSetTabActivityKey[] = "_TabBarSetTabActivityKey";
inline constexpr const char QVUserActivityRestorationIdentifier[] = "QVUserActivityRestorationIdentifier";
// The app's own share extension, never offered for its own export.
inline constexpr const char QVCareShareExtensionIdentifier[] = "com.orvane.Rivora.CareShareExtension";

// The badge's text on the item; a badge without text clears it.
void qv_setBadge(UXTabBarItem& item, const XJBadgeRef& badge);

class QVTabBarController : public XJTabBarController, public UXTabBarControllerDelegate, public QVUserActivityResponder {
    KQ_CLASS(QVTabBarController, XJTabBarController)

public:
    static std::shared_ptr<QVTabBarController> initWithProfile(const std::shared_ptr<QVProfile>& profile);
    // With the export run a test scripts.
    static std::shared_ptr<QVTabBarController> _initWithProfileExportManager(const std::shared_ptr<QVProfile>& profile,
                                                                            std::shared_ptr<QVExportManager> exportManager);
    ~QVTabBarController() override;

    bool shouldAutorotate() const { return true; }
    const std::string& restorationIdentifier() const { return restorationIdentifier_; }
    void viewDidAppear(bool animated) override;
    // The toolkit's replacement of the tabs, then a refresh of every badge.
    void setViewControllersAnimated(const std::vector<std::shared_ptr<UXViewController>>& controllers, bool animated,
                                    std::vector<std::shared_ptr<UXTabBarItem>> items = {});

    // ---- export
    bool exportInProgress() const { return isExporting_; }
    void verifyExportWithPresentingViewController(const std::shared_ptr<UXViewController>& presenting);
    void _beginExport();
    void _shareExportFileAndCleanUp();
    void _cleanUpExport();
    // 0 running or idle, 1 file ready, 2 cancelled.
    uint64_t exportResult() const { return exportResult_; }
    UXBackgroundTaskIdentifier backgroundTask() const { return backgroundTask_; }
    const std::shared_ptr<QVExportManager>& exportManager() const { return exportManager_; }

    // ---- tab bar delegate
    bool tabBarControllerShouldSelectViewController(UXTabBarController& tabBarController,
                                                    const std::shared_ptr<UXViewController>& controller) override;
    void tabBarControllerDidSelectViewController(UXTabBarController& tabBarController,
                                                 const std::shared_ptr<UXViewController>& selected) override;
    const std::shared_ptr<UXViewController>& noDoubleTapViewController() const { return noDoubleTapViewController_; }
    void setNoDoubleTapViewController(std::shared_ptr<UXViewController> controller) {
        noDoubleTapViewController_ = std::move(controller);
    }

    // ---- user activities and restoration
    void _updateActivityForViewDidAppear() {}
    void addActivityForSwitchToIndex(size_t index);
    void applyChangeActivity(const KQDictionary& activity) override { (void)activity; }
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary& activity) override;
    void encodeRestorableStateWithCoder(UXStateCoder& coder) const;
    void decodeRestorableStateWithCoder(const UXStateCoder& coder);

    // ---- badges
    // A later call for the same position replaces its domain; a position
    // beyond the tabs shows once that many tabs exist.
    void setBadgeNotificationDomainForTabAtIndex(int64_t domain, int64_t index);
    void _registerForBadgeNotifications();
    void _deregisterFromBadgeNotifications();
    void _updateBadges();
    void _updateBadgeForViewControllerAtIndexDomain(int64_t index, int64_t domain);
    const std::map<int64_t, int64_t>& tabIndicesToNotificationDomains() const { return tabIndicesToNotificationDomains_; }

    // The restoration chain of the level locators from `start`: the tab bar's
    // empty change and its switch to the tab at `start`, then what the Rivora
    // Data tab builds from the next locator (whatever tab `start` names).
    // `start` must be a locator's index.
    static KQArray activitiesForLevelLocatorsStartAt(const KQArray& levelLocators, size_t start);

protected:
    QVTabBarController() = default;

private:
    // Every replacement of the tabs goes through setViewControllersAnimated, so the badges follow it.
    using XJTabBarController::setViewControllers;
    std::shared_ptr<QVUserActivityResponder> selfResponder();
    // A navigation controller stands for its root screen in the activity tree.
    static std::shared_ptr<QVUserActivityResponder> responderForTabRoot(const std::shared_ptr<UXViewController>& root);
    void _progressAlertCancelled();
    void _exportFinished(const std::optional<std::string>& fileURL);
    void _endBackgroundTask();

    std::shared_ptr<QVProfile> profile_;
    std::shared_ptr<QVExportManager> exportManager_;
    std::weak_ptr<UXViewController> exportPresentingViewController_;
    UXBackgroundTaskIdentifier backgroundTask_ = UXBackgroundTaskInvalid;
    uint64_t exportResult_ = 0;
    std::optional<std::string> exportFileURL_;
    bool isExporting_ = false;
    bool shareStarted_ = false;
    std::map<int64_t, int64_t> tabIndicesToNotificationDomains_;
    std::shared_ptr<UXViewController> noDoubleTapViewController_;
    std::string restorationIdentifier_;
    KQObserverToken badgeObserver_;
};
