#pragma once

// The companion app's application object, its own delegate: the window and
// tab bar, the settings root with its split view, the setup-support
// companion controller, and the setup flow while it is presented. Reached by
// every screen through the shared application. Main thread only.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companion/setup/ZEBGetStartedViewController.h"
#include "companion/setup/ZEBSetupController.h"
#include "companion/setup/ZEBUnpairingViewController.h"
#include "companion/shell/ZEBGlobalAlertPresentationCoordinator.h"
#include "companion/shell/ZEBRootControllers.h"
#include "companion/shell/ZEBSnagbookReporter.h"
#include "platform/kits/registry/VXPairingFailureNotification.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/kits/setupsupport/QDRZizaziAssetManager.h"
#include "platform/launch/KQApplicationStateMonitor.h"
#include "platform/launch/PWSystemPower.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/settingskit/XTListController.h"
#include "platform/settingskit/XTSplitViewController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXTabBarController.h"
#include "companion/shell/ZEBTabBar.h"

class UXScrollView;
class UXWindow;


inline constexpr const char ZEBBadgedForSoftwareUpdateKey[] = "kBadgedForSoftwareUpdateKey";
inline constexpr const char ZEBBadgeUpdateNotification[] = "com.orvane.Zizazi.badgeUpdate";

inline constexpr const char ZEBBadgedForSoftwareUpdateJumpOnceKey[] = "kBadgedForSoftwareUpdateJumpOnceKey";
inline constexpr const char ZEBSoftwareUpdateURL[] = "zizazi:root=GENERAL_LINK&path=SOFTWARE_UPDATE_LINK";
inline constexpr const char ZEBLaunchedByVeskaRegistry[] = "VXPairedDeviceRegistryLaunchedByVeskaRegistry";
// The nearby-watch prompt of the sharing daemon, as a URL's source application.
inline constexpr const char ZEBSharingDaemonBundleID[] = "com.orvane.nearbyprompt";
inline constexpr const char ZEBURLDictionaryKey[] = "URLDictionary";

// The settings position saved and restored at launch.
inline constexpr const char ZEBPreferenceTimeoutLimitKey[] = "kPreferenceTimeoutLimitKey";
inline constexpr const char ZEBPreferencePositionTimeStampKey[] = "kPreferencePositionTimeStampKey";
inline constexpr const char ZEBPreferencePositionKey[] = "kPreferencePositionKey";
inline constexpr const char ZEBShouldJumpToFaceGalleryKey[] = "kShouldJumpToFaceGalleryKey";
inline constexpr const char ZEBInternalSettingForceSetupFlowNotification[] = "_ZEBInternalSettingForceSetupFlow";
// The camera pairing page's first-pairing failure ("error", "device").
inline constexpr const char ZEBDevicePairingFailedNotification[] = "ZEBDevicePairingFailed";
inline constexpr const char ZEBActiveDeviceEssentialPropertiesChangedNotification[] = "ZEBActiveDeviceEssentialPropertiesChanged";
inline constexpr const char ZEBPreferencesSystemDidWakeNotification[] = "PreferencesSystemDidWake";
inline constexpr const char ZEBDevicePresentInternalManualPairingNotification[] = "ZEBDevicePresentInternalManualPairing";
inline constexpr const char ZEBPairingErrorDomain[] = "com.orvane.veskaregistry.pairingerror";


class ZEBPreferencesAppController : public UXApplication,
                                    public UXApplicationDelegate,
                                    public UXTabBarControllerDelegate,
                                    public UXSplitViewControllerDelegate,
                                    public XTSplitViewControllerNavigationDelegate,
                                    public QDRZizaziControllerDelegate,
                                    public VXDevicePropertyObserver,
                                    public ZEBGlobalAlertPresentationCoordinatorObserver,
                                    public ZEBSetupControllerHost,
                                    public ZEBSnagbookReporterDelegate,
                                    public ZEBGetStartedViewControllerDelegate {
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
    // YES cancels the setup background time-out; NO ends the held background task.
    void setLatchwellEnabled(bool enabled);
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
    // The internal automation's description of the app: its one view, whose
    // pair-new-watch button leads to the camera pairing page.
    static KQDictionary viewsAndActions();
    static KQArray subViews();
    static std::string documentationDescription() { return "Preferences App Controller"; }
    static std::string snagbookComponent() { return "THIS IS THE SNAGBOOK COMPONENT"; }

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

    // Registry observation (ZEBPreferencesAppControllerRegistry.cpp).
    void updateActiveWatch(VXPairedDeviceRegistry::DeviceRef device);
    void refreshActiveWatchFromVeskaRegistry() {
        updateActiveWatch(VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice());
    }
    void updateActiveWatchCompatibilityState();
    // The kept watch as the registry records it now; it stays the kept one.
    void refreshKeptWatchRecord();
    // The watch whose settings are shown.
    VXPairedDeviceRegistry::DeviceRef displayDevice();
    void devicePaired(const KQNotification& notification);
    void deviceUnpaired(const KQNotification& notification);
    void pairingFailed(const KQNotification& notification);
    void initialPairingFailed(const KQNotification& notification);
    void messageSendFailed(const KQNotification& notification);
    void enteredCompatibilityState(const KQNotification& notification);
    void deviceBecameActive(const KQNotification& notification);
    void deviceBecameInactive(const KQNotification& notification);
    void veskaRegistryStatusChanged(const KQNotification& notification);
    void versionOrCapabilitiesChanged();
    void sizeCategoryDidChange();
    void systemDidWake();
    void devicePropertyDidChangeFromValue(const std::shared_ptr<const VXDevice>& device, const std::string& property,
                                          const KQValue& fromValue) override;
    // Before the process exits: the registry's threads may still deliver while the exit handlers run, so
    // the app stops taking the registry's property changes and notifications first.
    void stopRegistryDeliveries();
    bool registryDeliveriesStopped() const { return registryDeliveriesStopped_.load(); }
    void _registerVXObserver();
    bool didRegisterVXObserver() const { return didRegisterVXObserver_; }
    void _allowInteractionsWithSettingsControllers(bool allow);
    bool hasInactiveDeviceTimer() const { return inactiveDeviceTimerSource_ != nullptr; }
    void transportBecameReachable() override;
    void transportBecameUnreachable() override;
    const std::shared_ptr<UXAlertController>& transportReachabilityAlert() const { return transportReachabilityAlert_; }
    void _cancelBackgroundAssertionTimeout();
    void popToTopLevelSettingsAnimated(bool animated) override;
    // The navigation controller that pops to the top level: the split view's last.
    std::shared_ptr<UXNavigationController> _topLevelSettingsNavigation() const;
    // The page on top of the settings root, where the pages a root row opens live; on a phone the
    // split view's navigation shows the settings root itself on top, never that page.
    std::shared_ptr<UXViewController> _settingsRootTopPage() const;

    // Pairing start, the unpairing page and the coordinator's screens (ZEBPreferencesAppControllerScreens.cpp).
    void tappedStart() override;
    void tappedStartInternal() override;
    void tappedStartForMode(uint64_t mode) { tappedStartForModeWithAnimation(mode, true); }
    void tappedStartForModeWithAnimation(uint64_t mode, bool animated);
    void presentUnpairingViewControllerAnimated(bool animated);
    void dismissUnpairingViewControllerAnimated(bool animated) { dismissUnpairingViewControllerAnimatedWithCompletion(animated, nullptr); }
    void dismissUnpairingViewControllerAnimatedWithCompletion(bool animated, std::function<void()> completion);
    const std::shared_ptr<ZEBUnpairingViewController>& unpairingVC() const { return unpairingVC_; }
    bool respondsToSyncProgress() const override { return true; }
    bool respondsToPresentAlert() const override { return true; }
    bool respondsToDismissAlert() const override { return true; }
    void globalAlertPresentationCoordinatorSyncProgressDidUpdate(ZEBGlobalAlertPresentationCoordinator&, double progress) override;
    void globalAlertPresentationCoordinatorPresentAlertWithCompletion(ZEBGlobalAlertPresentationCoordinator&,
                                                                      ZEBGlobalAlertType type,
                                                                      std::function<void()> completion) override;
    void globalAlertPresentationCoordinatorDismissAlertWithCompletion(ZEBGlobalAlertPresentationCoordinator&,
                                                                      ZEBGlobalAlertType type,
                                                                      std::function<void()> completion) override;
    std::string alertObserverClassName() const override { return className(); }
    void _showSyncPaneForMigration();
    void _showSyncOrAbortDismissingSync();
    void _dismissSyncPaneForMigrationWithDelay();
    void _dismissSyncPaneForMigration();
    bool migrationDismissalRequested() const { return migrationDismissalRequested_; }
    bool hasMigrationDismissDelayTimer() const { return migrationDismissDelayTimer_ != nullptr; }
    void resetFlowForCameraExpiry();
    std::shared_ptr<UXNavigationController> navigationController() const;
    // The tabs (ZEBPreferencesAppControllerTabs.cpp).
    void refreshTabBar();
    std::vector<std::shared_ptr<UXViewController>> _viewControllers();
    void setSelectedTabBarViewController(const std::shared_ptr<UXViewController>& controller);
    void tabBarControllerDidSelectViewController(UXTabBarController& tabBarController,
                                                 const std::shared_ptr<UXViewController>& selected) override;
    void _tintTabBarWithViewController(const std::shared_ptr<UXViewController>& controller);
    void _networkingStartNotification();
    void _networkingStopNotification();
    int64_t networkStartCount() const { return networkStartCount_; }
    const std::shared_ptr<UXViewController>& myWatchViewController() const { return myWatchViewController_; }
    // The page the unpairing page covers.
    std::shared_ptr<UXViewController> _unpairingHost() const;
    // The store's tab controller, by class name; none while it is absent.
    std::shared_ptr<KQObject> bazaroController();
    // Operations of later parts that the launch and setup call; each only logs its name so far.
    // The home-screen quick actions (ZEBShortcutController).
    void _refreshShortCuts();
    void applicationPerformActionForShortcutItemCompletionHandler(UXApplication& application,
                                                                 const UXApplicationShortcutItem& item,
                                                                 std::function<void(bool)> completion) override;
    // Another watch, when the registry allows one more: setup in mode 1.
    void presentNewPairingFlowIfPossibleWithAnimation(bool animated);
    void presentNewPairingFlowIfPossible() { presentNewPairingFlowIfPossibleWithAnimation(true); }
    // A watch from another phone: setup in mode 4 once the get-connected check says to go on.
    void presentMigrationFlowIfPossible();
    // The user unpaired from the settings: the tab list rebuilt, a shown welcome page told, the settings back to the
    // top; the unpairing page itself comes with the registry's status.
    void presentUnpairingControllerAnimated(bool animated);
    void successfullyBeganUnpairingWatch();
    // Before an unpair: the warning about payment value stored on the kept watch; YES at once for another watch.
    void presentOrvanePayLocallyStoredValueOfflineWarningIfNeededForDeviceCompletionHandler(
        const VXPairedDeviceRegistry::DeviceRef& device, std::function<void(bool)> completion);
    // The appearance table (ZEBAppearanceController).
    void _prepareAppearances();
    // Darker system colours: the appearance again, in setup and in the tabs.
    void reloadAppearance();
    // The internal bug reporter's done: it goes away.
    void snagbookReporterDidFinish() override;
    // The welcome page, made once by class name; none while it is absent.
    std::shared_ptr<UXViewController> _getStartedController();
    // Automated testing: the app's pair-new-watch button, run from its view path.
    void _performAutomatedPairNewWatch();
    // System sleep and wake: the sleep messages are allowed, a wake posts "PreferencesSystemDidWake".
    void _registerForPowerNotifications();
    void _deregisterForPowerNotifications();
    bool isRegisteredForPowerNotifications() const { return pmSource_ != nullptr; }
    // No watch paired and a watch consented to move here: the migration setup (mode 4).
    void _presentMigrationWaitingFlowIfNeeded();
    // Bluetooth off with a paired watch: offers to turn Bluetooth and Wi-Fi on. The
    // completion (optional) gets NO when the user declined, else YES.
    void presentGetConnectedAlertIfNeeded() { presentGetConnectedAlertIfNeededWithCompletion(nullptr); }
    void presentGetConnectedAlertIfNeededWithCompletion(std::function<void(bool)> completion);
    // With no watch known: nearby discovery, which ends at the first watch and pulls its pictures.
    void startScanningForNearbyDevices();
    void discoveredAdvertisingWatch(const KQNotification& notification);
    // Advertising names whose picture pull runs.
    std::vector<std::string> discoveryAssetPullNames() const;
    // Internal: pulls the pictures of materials 2, 1 and 4.
    void _debug_forcePullAssets();
    // Internal: the watch plays its sound through the device finder; the answer is logged.
    void pingWatch();
    // zizazi: URLs (ZEBPreferencesAppControllerURLs.cpp).
    bool applicationOpenURLOptions(UXApplication& application, const KQURL& url, const KQDictionary& options) override;
    void processURL(const std::string& url) { processURLAnimatedFromSearch(url, false, false); }
    void processURLAnimatedFromSearch(const std::string& url, bool animated, bool fromSearch);
    void generateURL();
    // The software-update jump, once per pending update.
    std::optional<std::string> oneTimeJumpURL();
    static std::optional<std::string> urlForActivity(const UXUserActivity& activity);
    static std::string getLaunchedByValueForURL(const std::string& url);
    // Entries whose value has malformed percent-encoding are dropped.
    static KQDictionary keyValueDictionaryForURL(const std::string& url);
    std::vector<std::string> currentSpecifierIDPath();
    static void _setOffsetForControllerFromObjectPair(const std::shared_ptr<UXViewController>& controller,
                                                      const KQDictionary& pair);
    void _performURLHandlingForRootListController(const std::shared_ptr<ZEBPreferencesListController>& rootList,
                                                  const std::shared_ptr<UXViewController>& controller,
                                                  KQDictionary& dictionary, const std::vector<std::string>& items,
                                                  bool controllerNeedsPush);
    void popToRootOfSettingsSelectGeneral(bool select) { popToRootOfSettingsSelectGeneralPerformWithoutDeferringTransitions(select, false); }
    void popToRootOfSettingsSelectGeneralPerformWithoutDeferringTransitions(bool select, bool immediate);
    // Before suspension: only pages that may be shown from the suspended state stay.
    void _clearControllersForSuspendedState(const std::shared_ptr<ZEBPreferencesRootController>& root);
    void clearControllersForSuspendedState() { _clearControllersForSuspendedState(settingsController_); }
    bool launchedByVeskaRegistry() const { return launchedByVeskaRegistry_; }
    void setLaunchedByVeskaRegistry(bool launched) { launchedByVeskaRegistry_ = launched; }
    bool isLoadingExternalURL() const { return isLoadingExternalURL_; }
    // Where other schemes go: the store controller, once it is built.
    std::function<void(const std::string& url, const std::string& sourceApplication)> storeURLHandler;

    // Internal performance tests (ZEBPreferencesAppControllerPerformance.cpp).
    bool runTestOptions(const std::string& name, const KQDictionary& options) override;
    void testPrepOptions(const std::string& name, const KQDictionary& options);
    // The harness's start and end of a test, each with its "Started %@" / "Finished %@" line.
    void startedTest(const std::string& name);
    void finishedTest(const std::string& name);
    // Set while "TopLevelFPSComplex" runs; "WelcomeFPS" forces the welcome page.
    static bool _forceComplexTopLevel();
    static bool _forceWelcome();
    void _startWelcomeTest(const KQDictionary& options);
    void _startTopLevelScrollTestComplexOptions(bool complex, const KQDictionary& options);
    void _prepareForDevicePickerTest();
    void _starDevicePickerRotationTestWithOptions(const KQDictionary& options);
    // Scrolls to `offset` on even iterations and back on odd ones, half a second apart.
    void _testScrollTestOnScrollViewWithIterationsAndOffset(const std::string& name,
                                                            const std::shared_ptr<UXScrollView>& scrollView,
                                                            int64_t iterations, double offset);

    // Lifecycle and hand-off (ZEBPreferencesAppControllerLifecycle.cpp).
    void applicationDidBecomeActive(UXApplication& application) override;
    void applicationWillResignActive(UXApplication& application) override;
    void applicationDidEnterBackground(UXApplication& application) override;
    void applicationWillEnterForeground(UXApplication& application) override;
    void applicationWillTerminate(UXApplication& application) override;
    bool applicationWillContinueUserActivityWithType(UXApplication& application, const std::string& type) override;
    bool applicationContinueUserActivity(UXApplication& application, const UXUserActivity& activity) override;
    void retriggerVXAlertIfNeeded();
    void checkIfVXRetriggerConditions();
    void markGalleryTabAsVisitedIfOnGalleryTab();
    bool isBackgrounded() const { return backgrounded_; }
    // The account follow-up page's done action: what the settings root presents goes.
    void doneFollowUp();
    // The welcome page's internal action: the bug reporter, made by class name, once a running transition ends.
    void tappedSubmitSnagbook() override;
    bool isShowingSnagbookReporter() const { return isShowingSnagbookReporter_; }
    // Suspension under the lock screen.
    void applicationWillSuspendForEventsOnly() override;
    void applicationDidResumeForEventsOnly() override;
    bool isLocked() const { return isLocked_; }
    bool settingsWasResigned() const { return settingsWasResigned_; }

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
    std::shared_ptr<XTSplitViewController> _splitViewControllerForRootController(
        const std::shared_ptr<XTRootNavigationController>&) override {
        return settingsSplitView_;
    }
    std::shared_ptr<XTRootNavigationController> _rootControllerForSplitViewController(
        const std::shared_ptr<XTSplitViewController>&) override;

protected:
    ZEBPreferencesAppController() = default;

private:
    // Internal automation: the setup pages and their order, documented.
    void _documentSetupPages();
    void _decideSetupOrSettings();
    void _presentCannotPairAnotherWatchAlert(const KQErrorRef& error, bool animated);
    void _restorePosition();

    std::shared_ptr<UXWindow> window_;
    std::shared_ptr<ZEBTabBarController> rootViewController_;
    std::shared_ptr<ZEBPreferencesRootController> settingsController_;
    std::shared_ptr<XTSplitViewController> settingsSplitView_;
    std::weak_ptr<UXViewController> selectedTab_;
    std::shared_ptr<UXViewController> galleryViewController_;
    std::shared_ptr<UXViewController> myWatchViewController_;
    std::shared_ptr<KQObject> galleryRoot_;
    std::shared_ptr<KQObject> bazaroController_;
    bool triedBazaroController_ = false;
    int64_t networkStartCount_ = 0;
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
    bool launchedByVeskaRegistry_ = false;
    bool backgrounded_ = false;
    bool isLocked_ = false;
    bool isShowingSnagbookReporter_ = false;
    std::shared_ptr<UXNavigationController> snagbookReporterNav_;
    std::shared_ptr<UXViewController> getStartedViewController_;
    bool settingsWasResigned_ = false;
    bool isLoadingExternalURL_ = false;
    std::vector<std::string> launchSteps_;
    std::vector<std::string> processedURLs_;
    std::vector<KQObserverToken> observers_;
    std::atomic<bool> registryDeliveriesStopped_{false};
    KQTimerSourceRef taskCompletionTimeout_;
    KQTimerSourceRef inactiveDeviceTimerSource_;
    KQTimerSourceRef migrationDismissDelayTimer_;
    bool migrationDismissalRequested_ = false;
    bool didRegisterVXObserver_ = false;
    std::shared_ptr<UXAlertController> transportReachabilityAlert_;
    std::shared_ptr<ZEBUnpairingViewController> unpairingVC_;
    int badgeUpdateToken_ = -1;
    std::shared_ptr<KQApplicationStateMonitor> appStateMonitor_;
    std::map<std::string, std::shared_ptr<QDRZizaziAssetManager>> discoveryAssetPullRequests_;
    PWConnect rootDomainConnect_ = 0;
    PWNotifier pmNotifier_ = 0;
    PWNotificationPortRef systemPowerPortRef_;
    PWRunLoopSourceRef pmSource_;
    int debugForcePullToken_ = -1;
    int registryChangeToken_ = -1;
};
