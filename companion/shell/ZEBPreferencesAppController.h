#pragma once

// The companion app's application object, its own delegate: the window and
// tab bar, the settings root with its split view, the setup-support
// companion controller, and the setup flow while it is presented. Reached by
// every screen through the shared application. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companion/setup/ZEBSetupController.h"
#include "companion/shell/ZEBRootControllers.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/launch/KQApplicationStateMonitor.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/settingskit/XTListController.h"
#include "platform/settingskit/XTSplitViewController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXTabBarController.h"

class UXWindow;

// The app's tabs.
class ZEBTabBarController : public UXTabBarController {
    KQ_CLASS(ZEBTabBarController, UXTabBarController)

public:
    static std::shared_ptr<ZEBTabBarController> init();

protected:
    ZEBTabBarController() = default;
};

inline constexpr const char ZEBBadgedForSoftwareUpdateKey[] = "kBadgedForSoftwareUpdateKey";
inline constexpr const char ZEBBadgeUpdateNotification[] = "com.orvane.Zizazi.badgeUpdate";

// The settings position saved and restored at launch.
inline constexpr const char ZEBPreferenceTimeoutLimitKey[] = "kPreferenceTimeoutLimitKey";
inline constexpr const char ZEBPreferencePositionTimeStampKey[] = "kPreferencePositionTimeStampKey";
inline constexpr const char ZEBPreferencePositionKey[] = "kPreferencePositionKey";
inline constexpr const char ZEBShouldJumpToFaceGalleryKey[] = "kShouldJumpToFaceGalleryKey";
inline constexpr const char ZEBInternalSettingForceSetupFlowNotification[] = "_ZEBInternalSettingForceSetupFlow";

class ZEBPreferencesAppController : public UXApplication,
                                    public UXApplicationDelegate,
                                    public UXTabBarControllerDelegate,
                                    public UXSplitViewControllerDelegate,
                                    public XTSplitViewControllerNavigationDelegate,
                                    public QDRZizaziControllerDelegate,
                                    public ZEBSetupControllerHost {
    KQ_CLASS(ZEBPreferencesAppController, UXApplication)

public:
    static std::shared_ptr<ZEBPreferencesAppController> init();
    // The shared application, when it is the companion app's.
    static std::shared_ptr<ZEBPreferencesAppController> shared();
    ~ZEBPreferencesAppController() override;

    const std::shared_ptr<UXWindow>& window() const { return window_; }
    const std::shared_ptr<ZEBTabBarController>& rootViewController() const { return rootViewController_; }
    const std::shared_ptr<ZEBPreferencesRootController>& settingsController() const { return settingsController_; }
    const std::shared_ptr<XTSplitViewController>& settingsSplitViewController() const { return settingsSplitView_; }
    std::shared_ptr<UXViewController> selectedTabViewController() const { return selectedTab_.lock(); }
    const std::shared_ptr<UXViewController>& galleryViewController() const { return galleryViewController_; }
    const std::shared_ptr<ZEBSetupController>& setupController() const { return setupController_; }
    bool isInSetupFlow() const { return setupController_ != nullptr; }
    void setSetupFlowPresentationCompletion(std::function<void()> completion) {
        setupFlowPresentationCompletion_ = std::move(completion);
    }
    const std::shared_ptr<QEJDomainAccessor>& activeWatchZizaziDomainAccessor() const { return activeWatchDomain_; }
    bool isResetting() const { return isResetting_; }
    void setIsResetting(bool resetting) { isResetting_ = resetting; }
    bool latchwellEnabled() const { return latchwellEnabled_; }
    void setLatchwellEnabled(bool enabled) { latchwellEnabled_ = enabled; }
    bool latchwellCompleted() const { return latchwellCompleted_; }
    void setLatchwellCompleted(bool completed) { latchwellCompleted_ = completed; }
    bool isLanguageAndLocaleFinished() const { return isLanguageAndLocaleFinished_; }
    bool isSparwellReachable() const { return isSparwellReachable_; }
    UXBackgroundTaskIdentifier backgroundTaskID() const { return backgroundTaskID_; }
    void setBackgroundTaskID(UXBackgroundTaskIdentifier identifier) { backgroundTaskID_ = identifier; }
    double restoringTimeout() const { return restoringTimeout_; }
    const std::shared_ptr<KQApplicationStateMonitor>& appStateMonitor() const { return appStateMonitor_; }
    // The launch steps that matter, in the order they ran.
    const std::vector<std::string>& launchSteps() const { return launchSteps_; }
    // URLs handed to processURL, in order.
    const std::vector<std::string>& processedURLs() const { return processedURLs_; }

    // Application delegate.
    bool applicationWillFinishLaunchingWithOptions(UXApplication& application, const KQDictionary& options) override;
    bool applicationDidFinishLaunchingWithOptions(UXApplication& application, const KQDictionary& options) override;
    int64_t applicationSupportedInterfaceOrientationsForWindow() const { return 2; }
    static bool _shouldUseAlertControllerForLegacyAlerts() { return true; }

    // Launch pieces other screens call.
    void loadSettingsController();
    void pullPairedWatchAssets();
    void updateActiveWatchZizaziDomainAccessor();
    void _showSettingsUI();

    // Setup presentation.
    void presentSetupFlowWithModeAnimated(uint64_t mode, bool animated);
    void presentSetupFlowAnimated(bool animated);
    void dismissSetupFlowAnimated(bool animated) { dismissSetupFlowAnimatedRefreshTabsWithCompletionHandler(animated, true, nullptr); }
    void dismissSetupFlowAnimatedRefreshTabsWithCompletionHandler(bool animated, bool refreshTabs,
                                                                  std::function<void()> completion);
    void dismissSetupFlowCompleteAnimated(bool complete, bool animated);
    void resetSetupFlowAnimatedForEvent(bool animated, uint64_t event) override {
        resetSetupFlowAnimatedForEventWithCompletionHandler(animated, event, nullptr);
    }
    void resetSetupFlowAnimatedForEventWithCompletionHandler(bool animated, uint64_t event,
                                                             std::function<void()> completion);
    void resetSetupFlowInternalSettings() { resetSetupFlowAnimatedForEvent(true, 27); }
    void resetPairedUI();
    void expireTaskAssertion();
    void disagreeToTerms();
    void newerCompanionRequired();
    void updateForRemoteActivity();
    // The setup background time-out: expireTaskAssertion after 600 s, restarted by each call.
    void _extendBackgroundAssertion();
    bool hasBackgroundTimeout() const { return taskCompletionTimeout_ != nullptr; }

    // The software-update badge of the My Watch tab and of the app icon.
    static bool hasUpdateAvailable();
    std::shared_ptr<UXTabBarItem> zizaziSettingsTabBarItem() const;
    void refreshUpdateBadge();
    void refreshUpdateBadgeWithTab(const std::shared_ptr<UXTabBarItem>& tab);
    void clearZizaziSettingsTabBarItemBadge();
    void markGalleryTabAsVisited();

    // Registry observation (the least the launch needs).
    void updateActiveWatch(VXPairedDeviceRegistry::DeviceRef device);
    void refreshActiveWatchFromVeskaRegistry() { updateActiveWatch(ZEBActiveDeviceOfRegistry()); }
    void refreshTabBar();
    std::vector<std::shared_ptr<UXViewController>> _viewControllers();
    // Operations of later parts that the launch and setup call; each only logs its name so far.
    void _refreshShortCuts() { _later("_refreshShortCuts"); }
    // The appearance table (ZEBAppearanceController).
    void _prepareAppearances();
    void _registerForPowerNotifications() { _later("_registerForPowerNotifications"); }
    void _presentMigrationWaitingFlowIfNeeded() { _later("_presentMigrationWaitingFlowIfNeeded"); }
    void deviceBecameInactive() { _later("deviceBecameInactive:"); }
    void startScanningForNearbyDevices() { _later("startScanningForNearbyDevices"); }
    // URLs of the app (the least the launch needs): recorded.
    void processURL(const std::string& url) { processedURLs_.push_back(url); }
    std::optional<std::string> oneTimeJumpURL();
    void setOneTimeJumpURL(std::optional<std::string> url) { oneTimeJumpURL_ = std::move(url); }

    // Setup-engine host.
    std::shared_ptr<QDRZizaziController> zizaziController() override { return zizaziController_; }
    VXPairedDeviceRegistry::DeviceRef activeWatch() override { return activeWatch_; }
    bool isUpdatingTrovikInSetupFlow() override { return isUpdatingTrovikInSetupFlow_; }
    void setIsUpdatingTrovikInSetupFlow(bool updating) override { isUpdatingTrovikInSetupFlow_ = updating; }
    void setIsLanguageAndLocaleFinished(bool finished) override { isLanguageAndLocaleFinished_ = finished; }

    // Split view.
    std::shared_ptr<UXViewController> splitViewControllerSeparateSecondaryViewControllerFromPrimaryViewController(
        UXSplitViewController& splitView, const std::shared_ptr<UXViewController>& primary) override;
    bool splitViewControllerCollapseSecondaryViewControllerOntoPrimaryViewController(
        UXSplitViewController& splitView, const std::shared_ptr<UXViewController>& secondary,
        const std::shared_ptr<UXViewController>& primary) override;
    void splitViewControllerDidPopToRootController(XTSplitViewController& splitView) override;

protected:
    ZEBPreferencesAppController() = default;

private:
    static VXPairedDeviceRegistry::DeviceRef ZEBActiveDeviceOfRegistry();
    static void _later(const char* operation);
    void _decideSetupOrSettings();
    void _restorePosition();

    std::shared_ptr<UXWindow> window_;
    std::shared_ptr<ZEBTabBarController> rootViewController_;
    std::shared_ptr<ZEBPreferencesRootController> settingsController_;
    std::shared_ptr<XTSplitViewController> settingsSplitView_;
    std::weak_ptr<UXViewController> selectedTab_;
    std::shared_ptr<UXViewController> galleryViewController_;
    std::shared_ptr<ZEBSetupController> setupController_;
    std::function<void()> setupFlowPresentationCompletion_;
    std::shared_ptr<QDRZizaziController> zizaziController_;
    VXPairedDeviceRegistry::DeviceRef activeWatch_;
    std::shared_ptr<QEJDomainAccessor> activeWatchDomain_;
    bool isUpdatingTrovikInSetupFlow_ = false;
    bool isLanguageAndLocaleFinished_ = false;
    bool isResetting_ = false;
    bool latchwellEnabled_ = false;
    bool latchwellCompleted_ = false;
    bool firstLaunch_ = false;
    bool isSparwellReachable_ = false;
    UXBackgroundTaskIdentifier backgroundTaskID_ = UXBackgroundTaskInvalid;
    double restoringTimeout_ = 480;
    std::optional<std::string> oneTimeJumpURL_;
    std::vector<std::string> launchSteps_;
    std::vector<std::string> processedURLs_;
    std::vector<KQObserverToken> observers_;
    KQTimerSourceRef taskCompletionTimeout_;
    int badgeUpdateToken_ = -1;
    std::shared_ptr<KQApplicationStateMonitor> appStateMonitor_;
};
