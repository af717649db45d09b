/*
 * Runs the companion app: it builds the tab bar and the settings split view, follows the active
 * watch, and presents, resets and dismisses setup. init subscribes to registry and system
 * notifications, then launch builds the window and ends by choosing between setup and settings. A
 * set setupController_ means setup is on, so a second presentation is refused until a dismissal
 * has finished and released it. While setup holds a background task, a time-out can expire and
 * reset it. The session steps at the end let a scripted run check the window and settings or
 * change the setup flow.
 */
#include "companion/shell/ZEBPreferencesAppController.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "companion/internal/ZEBInternalUserStudyAssetManager.h"
#include "companion/setup/ZEBBackupManager.h"
#include "companion/setup/ZEBSetupFlowPreferences.h"
#include "companion/shell/ZEBAppearanceController.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBReachabilityMonitor.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/core/KQClassHooks.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQSessionSteps.h"
#include "platform/core/KQString.h"
#include "platform/fs/KQBundle.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/launch/KQAppSetup.h"
#include "platform/notify/KQKelpra.h"
#include "platform/core/KQFormat.h"
#include "platform/kits/proximity/ZMDiscoveryManager.h"
#include "platform/kits/storeservices/KQStoreServicesLibrary.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ui/UXAccessibility.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XTSettingsConfiguration.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXAppearance.h"
#include "platform/ui/UXAutomationManager.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXView.h"

KQ_REGISTER_CLASS(ZEBPreferencesAppController)

namespace {

std::string localized(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable");
}


// Reset events whose pairing abort the user asked for.
bool isUserRequestedEvent(uint64_t event) {
    // Codes are matched one by one, not as a range: 22, sent by disagreeToTerms, is in the set,
    // while 10, 14 and 29, sent elsewhere in this code, are not.
    static const std::set<uint64_t> events{8, 11, 19, 20, 21, 22};
    return events.contains(event);
}

// Runs `step` when the controller's running transition ends, else at once.
void afterRunningTransition(const std::shared_ptr<UXViewController>& controller, std::function<void()> step) {
    // With a null controller or no transition the step runs before this function returns, so a
    // caller must have its state complete before calling and cannot count on a delay.
    if (auto coordinator = controller ? controller->transitionCoordinator() : nullptr)
        coordinator->animateAlongsideTransitionCompletion(nullptr, [step = std::move(step)](const auto&) { step(); });
    else
        step();
}

// Event codes from here up are logged and counted by the reset method: 14 and 22 are, 10 is not.
constexpr uint64_t kFirstUncountedEvent = 14;
constexpr double kBackgroundExpiryAlertDelay = 0.1;
// In seconds, so ten minutes from the last time _extendBackgroundAssertion armed the timer.
constexpr double kBackgroundTimeout = 600;

}  // namespace

// ---- creation

std::shared_ptr<ZEBPreferencesAppController> ZEBPreferencesAppController::init() {
    auto app = std::shared_ptr<ZEBPreferencesAppController>(new ZEBPreferencesAppController());
    app->appStateMonitor_ = KQApplicationStateMonitor::init();
    app->appStateMonitor_->updateInterestedBundleIDs({kZizaziDomain});
    // The handlers below are kept by the notification centre, so they hold the app weakly. A
    // strong capture would keep the app alive and its destructor, which removes these observers,
    // would not run.
    std::weak_ptr<ZEBPreferencesAppController> weak = app;
    auto& center = KQNotificationCenter::defaultCenter();
    using Handler = void (ZEBPreferencesAppController::*)(const KQNotification&);
    // Pairs each notification with the method that takes it. A further notification whose handler
    // has the same signature needs just one more row here.
    const std::pair<const char*, Handler> handlers[] = {
        {VXPairedDeviceRegistryDeviceDidPairNotification, &ZEBPreferencesAppController::devicePaired},
        {VXPairedDeviceRegistryDeviceDidUnpairNotification, &ZEBPreferencesAppController::deviceUnpaired},
        {VXPairedDeviceRegistryDeviceDidFailToPairNotification, &ZEBPreferencesAppController::pairingFailed},
        {VXPairedDeviceRegistryDeviceDidEnterCompatibilityStateNotification, &ZEBPreferencesAppController::enteredCompatibilityState},
        {VXPairedDeviceRegistryDeviceDidBecomeActive, &ZEBPreferencesAppController::deviceBecameActive},
        {VXPairedDeviceRegistryDeviceDidBecomeInactive, &ZEBPreferencesAppController::deviceBecameInactive},
        {ZEBDevicePairingFailedNotification, &ZEBPreferencesAppController::initialPairingFailed},
        {QDRZizaziMessageSendFailedNotification, &ZEBPreferencesAppController::messageSendFailed},
    };
    // The registry client posts some of these from its own queue; the app's state is the main queue's.
    for (const auto& [name, handler] : handlers)
        app->observers_.push_back(center.addObserverForName(name, nullptr, KQQueue::main(), [weak, handler](const KQNotification& n) {
            // The lock gives a strong reference for the length of the call, so the app cannot be
            // destroyed while its handler runs.
            if (auto self = weak.lock()) (self.get()->*handler)(n);
        }));
    app->observers_.push_back(center.addObserverForName(KQStoreNetworkingDidStartNotification, nullptr, KQQueue::main(),
                                                        [weak](const KQNotification&) {
                                                            if (auto self = weak.lock()) self->_networkingStartNotification();
                                                        }));
    app->observers_.push_back(center.addObserverForName(KQStoreNetworkingDidStopNotification, nullptr, KQQueue::main(),
                                                        [weak](const KQNotification&) {
                                                            if (auto self = weak.lock()) self->_networkingStopNotification();
                                                        }));
    // On the main queue: the registry posts it from its own thread, and the handler reloads pages
    // (off the main thread it also ran while the process exited, over freed statics).
    app->observers_.push_back(center.addObserverForName(ZEBActiveDeviceEssentialPropertiesChangedNotification, nullptr, KQQueue::main(),
                                                        [weak](const KQNotification&) {
                                                            if (auto self = weak.lock()) self->versionOrCapabilitiesChanged();
                                                        }));
    app->observers_.push_back(center.addObserverForName(ZEBPreferencesSystemDidWakeNotification, nullptr, nullptr,
                                                        [weak](const KQNotification&) {
                                                            if (auto self = weak.lock()) self->systemDidWake();
                                                        }));
    app->observers_.push_back(center.addObserverForName(ZEBInternalSettingForceSetupFlowNotification, nullptr, nullptr,
                                                        [weak](const KQNotification&) {
                                                            if (auto self = weak.lock()) self->resetSetupFlowInternalSettings();
                                                        }));
    app->observers_.push_back(center.addObserverForName(QDRZizaziRemoteActivityNotification, nullptr, nullptr,
                                                        [weak](const KQNotification&) {
                                                            if (auto self = weak.lock()) self->updateForRemoteActivity();
                                                        }));
    // Elsewhere no token is taken here, which is one reason the destructor compares with
    // kInvalidToken before it cancels.
    if (KQDeviceAnswers::isInternalInstall())
        app->debugForcePullToken_ = KQKelpra::registerDispatch("_debug_forceAssetsToPull", KQQueue::main(), [weak](int) {
            if (auto self = weak.lock()) self->_debug_forcePullAssets();
        });
    // The kept watch is a snapshot of one registry record: each change of the registry takes the record anew.
    app->registryChangeToken_ = KQKelpra::registerDispatch(VXRegistryDidChangeKelpraNotification, KQQueue::main(), [weak](int) {
        if (auto self = weak.lock()) self->refreshKeptWatchRecord();
    });
    // Any active record, paired or still pairing: a watch updating inside setup must bring setup back.
    app->updateActiveWatch(ZEBActiveDevice());
    if (UXAutomationManager::sharedManager()->shouldGenerateDocumentation()) app->_documentSetupPages();
    return app;
}

void ZEBPreferencesAppController::_documentSetupPages() {
    auto automation = UXAutomationManager::sharedManager();
    // Collects both ends of each link. For A to B and B to C, the set holds A, B and C once each,
    // and the order holds the two links. The last page appears only as a next page, so reading the
    // keys alone would miss it.
    const ZEBPathmateFlowMapping mapping = ZEBSetupController::pathmateFlowMapping();
    std::set<std::string> pages;
    KQDictionary order;
    for (const auto& [page, next] : mapping) {
        pages.insert(page);
        pages.insert(next.className);
        order.set(page, next.className);
    }
    for (const auto& page : pages) automation->registerClassNamed(page);
    automation->generateDocumentationFromPageOrder(order);
}

// ---- internal test automation

KQDictionary ZEBPreferencesAppController::viewsAndActions() {
    return ZEBAutomationOneButtonView("pairNewWatch", "ZEBTrovikCaptureViewController");
}

KQArray ZEBPreferencesAppController::subViews() {
    return {ZEBAutomationViewPath("ZEBPreferencesAppController"), std::string("ZEBSettingsListController:MainView"),
            ZEBAutomationViewPath("ZEBGetStartedViewController")};
}

ZEB_REGISTER_AUTOMATION_DESCRIPTION(ZEBPreferencesAppController)

std::shared_ptr<ZEBPreferencesAppController> ZEBPreferencesAppController::shared() {
    // Gives null when the application object is absent or of another class, so callers must test
    // the result, as hasUpdateAvailable does.
    return std::dynamic_pointer_cast<ZEBPreferencesAppController>(UXApplication::sharedApplication());
}

// Undoes what init, launch and later calls registered. The weak handlers would do nothing once the
// app is gone, but their registrations would remain, so each token taken is given back here and
// the reachability monitor started at launch is stopped.
ZEBPreferencesAppController::~ZEBPreferencesAppController() {
    if (badgeUpdateToken_ != KQKelpra::kInvalidToken) KQKelpra::cancel(badgeUpdateToken_);
    if (debugForcePullToken_ != KQKelpra::kInvalidToken) KQKelpra::cancel(debugForcePullToken_);
    if (registryChangeToken_ != KQKelpra::kInvalidToken) KQKelpra::cancel(registryChangeToken_);
    _deregisterForPowerNotifications();
    if (taskCompletionTimeout_) taskCompletionTimeout_->cancel();
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
    ZEBReachabilityMonitor::sharedMonitor()->stopMonitoring();
}



// ---- launch

bool ZEBPreferencesAppController::applicationWillFinishLaunchingWithOptions(UXApplication&, const KQDictionary& options) {
    KQLogDefault(zeb_log(), "willFinishLaunchingWithOptions: %@", KQValue(options).description());
    return true;
}

bool ZEBPreferencesAppController::applicationDidFinishLaunchingWithOptions(UXApplication&, const KQDictionary& options) {
    std::weak_ptr<ZEBPreferencesAppController> weak =
        std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
    firstLaunch_ = true;
    _refreshShortCuts();
    // The watch is asked for at each check and not captured once, so the answer follows a change
    // of watch. When the app is gone the check gets a null device.
    XTSetCustomWatchCapabilityCheck([weak](const KQArray& required, const KQArray& forbidden) {
        auto self = weak.lock();
        return XKTDeviceHasAllCapabilitiesForStrings(required, forbidden, self ? self->displayDevice() : nullptr);
    });
    launchSteps_.push_back("capabilityCheck");
    XTListControllerSetAggregateReportingDomain("com.orvane.Zizazi.Views");
    KQAudioSession::setCategoryWithOptions(KQAudioSessionCategoryPlayback, KQAudioSessionCategoryOptionMixWithOthers);
    _prepareAppearances();
    ZEBReachabilityMonitor::sharedMonitor()->startMonitoring();
    XTSetSearchConfiguration({"zizazi",
                              {"/System/Share/VeskaPreferenceBundles/General/",
                               "/System/Share/VeskaPreferenceBundles/Applications/"},
                              "/System/Share/PrivateLibraries/ZizaziSetupSupport.library"});
    zizaziController_ = QDRZizaziController::init();
    zizaziController_->setDelegate(std::static_pointer_cast<QDRZizaziControllerDelegate>(
        std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this())));
    launchSteps_.push_back("zizaziController");
    _registerForPowerNotifications();
    discoveryAssetPullRequests_.clear();
    observers_.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
        ZMDeviceWasDiscoveredNotification, nullptr, nullptr, [weak](const KQNotification& n) {
            if (auto self = weak.lock()) self->discoveredAdvertisingWatch(n);
        }));
    observers_.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
        UXAccessibilityDarkerSystemColorsStatusDidChangeNotification, nullptr, nullptr, [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->reloadAppearance();
        }));
    observers_.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
        UXContentSizeCategoryDidChangeNotification, nullptr, nullptr, [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->sizeCategoryDidChange();
        }));
    observers_.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
        KQDeviceManagementEffectiveSettingsChangedNotification, KQDeviceManagement::sharedConnection().get(), nullptr,
        [](const KQNotification&) { KQLogDefault(zeb_log(), "Profile connection: effective settings changed"); }));

    rootViewController_ = ZEBTabBarController::init();
    rootViewController_->setDelegate(std::static_pointer_cast<UXTabBarControllerDelegate>(
        std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this())));
    window_ = UXWindow::init();
    window_->setAutoresizingMask(UXViewAutoresizing::FlexibleHeight);
    window_->_accessibilitySetInterfaceStyleIntent(2);
    // The app's one tint: whatever sets none of its own (a check mark, a segmented control, a bar button,
    // the store tabs' selected item) takes it from the window, as the settings bars take it by name.
    window_->setTintColor(XKTZizaziTintColor());
    // Builds the settings pages before the tabs are filled in below and before the tab bar becomes
    // the window's root.
    loadSettingsController();
    UXAppearance::setValueForKey(UXSlider::kqClass(), {}, "tintColor",
                                 KQValue(std::static_pointer_cast<const KQObject>(XKTTintColor())));
    // Fills only an empty tab bar, so tabs already in place are kept. This comes before the
    // tinting below, which works from the selected controller.
    if (rootViewController_->viewControllers().empty()) rootViewController_->setViewControllers(_viewControllers());
    // The first tab's look (the companion's tint and dark bar), as a later refresh or a tap on a tab gives it.
    _tintTabBarWithViewController(rootViewController_->selectedViewController());
    window_->setRootViewController(rootViewController_);
    launchSteps_.push_back("tabBarRoot");

    auto defaults = KQUserDefaults::standardUserDefaults();
    // Registered before the first read, so a fresh install already has a limit of 480 seconds
    // (eight minutes), a time stamp of 0 and the address "zizazi:". Both restoringTimeout_ and
    // _restorePosition depend on them.
    defaults->registerDefaults({{ZEBPreferenceTimeoutLimitKey, int64_t(480)},
                                {ZEBPreferencePositionTimeStampKey, int64_t(0)},
                                {ZEBPreferencePositionKey, std::string("zizazi:")}});
    defaults->synchronize();
    restoringTimeout_ = defaults->doubleForKey(ZEBPreferenceTimeoutLimitKey);
    launchSteps_.push_back("defaults");
    // A launch through a URL brings its own destination, so the saved position must not be opened
    // as well.
    if (!options.contains("UXApplicationLaunchOptionsURLKey")) _restorePosition();

    // Comes before the choice of setup or settings because setup is presented from this window's
    // root controller.
    window_->makeKeyAndVisible();
    launchSteps_.push_back("keyAndVisible");
    _decideSetupOrSettings();
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    auto active = registry->getActivePairedDevice();
    // Watches are paired but none is active. The handler is called by hand with an empty
    // notification, so it must not rely on the notification's contents.
    if (!active && !registry->getPairedDevices().empty()) deviceBecameInactive(KQNotification{});
    if (QDRZizaziAutomationManager::sharedManager()->isAutomatedTesting()) {
        QDRZizaziAutomationManager::postSignal("appDidStart");
        if (!registry->getPairedDevices().empty()) _performAutomatedPairNewWatch();
    }
    ZEBGlobalAlertPresentationCoordinator::sharedInstance()->addAlertPresenterObserver(
        std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this()));
    // The optional covers two cases at once, no active watch and an active one without a pairing
    // ID; both skip the retry.
    if (auto id = active ? active->pairingID() : std::nullopt)
        KQWatchAppInstallation::retryPendingAppInstallationsForPairedDevice(id->UUIDString());
    _presentMigrationWaitingFlowIfNeeded();
    return true;
}

void ZEBPreferencesAppController::_performAutomatedPairNewWatch() {
    // The pair-new-watch button's action, run through the automation as its view path offers it.
    std::weak_ptr<ZEBPreferencesAppController> weak =
        std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
    const std::string path = ZEBAutomationViewPath(className());
    KQLogDefault(zeb_log(), "Automation: pairNewWatch from %@", path);
    auto automation = UXAutomationManager::sharedManager();
    // The block is offered under the view path first and then performed by name. In the opposite
    // order the action would have no block to run.
    automation->executeBlockFromViewPath({{"pairNewWatch",
                                           [weak] {
                                               if (auto self = weak.lock()) self->tappedStartInternal();
                                           }}},
                                         path);
    automation->performActionFromViewPath("pairNewWatch", path);
}

std::shared_ptr<UXViewController> ZEBPreferencesAppController::_getStartedController() {
    // Made once and then reused. When the class is absent nothing is stored, so a later call looks
    // for it again, and callers must accept null.
    if (getStartedViewController_) return getStartedViewController_;
    const KQClass* cls = KQClass::named(ZEBGetStartedViewControllerClassName);
    getStartedViewController_ = cls ? kq::as<UXViewController>(cls->create()) : nullptr;
    if (!getStartedViewController_) {
        KQLogDefault(zeb_log(), "No welcome page: ZEBGetStartedViewController is absent");
        return nullptr;
    }
    if (auto welcome = kq::as<ZEBGetStartedViewController>(getStartedViewController_))
        welcome->setGetStartedDelegate(std::static_pointer_cast<ZEBGetStartedViewControllerDelegate>(
            std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this())));
    // The welcome page may be a navigation controller itself or sit inside one. Its bar is styled
    // in both cases, and with neither the styling is left out.
    auto navigation = kq::as<UXNavigationController>(getStartedViewController_);
    if (!navigation) navigation = getStartedViewController_->navigationController();
    if (navigation) ZEBStyleSetupNavigationBar(navigation->navigationBar());
    return getStartedViewController_;
}

void ZEBPreferencesAppController::tappedSubmitSnagbook() {
    std::weak_ptr<ZEBPreferencesAppController> weak = std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
    auto root = window_ ? window_->rootViewController() : nullptr;
    afterRunningTransition(root, [weak] {
        auto self = weak.lock();
        // The root is fetched again because this may run after a transition, when the window or
        // its root may have changed since the call.
        auto root = self && self->window_ ? self->window_->rootViewController() : nullptr;
        if (!root) return;
        const KQClass* cls = KQClass::named(ZEBSnagbookReporterControllerClassName);
        auto reporter = cls ? kq::as<UXViewController>(cls->create()) : nullptr;
        if (!reporter) {
            KQLogDefault(zeb_log(), "No bug reporter: ZEBSnagbookReporterController is absent");
            return;
        }
        // A reporter that does not implement this interface is still shown; it just gets no
        // delegate to report back to.
        if (auto* reporting = dynamic_cast<ZEBSnagbookReporting*>(reporter.get()))
            reporting->setSnagbookReporterDelegate(std::static_pointer_cast<ZEBSnagbookReporterDelegate>(self));
        self->snagbookReporterNav_ = UXNavigationController::initWithRootViewController(reporter);
        self->isShowingSnagbookReporter_ = true;
        root->presentViewControllerAnimatedCompletion(self->snagbookReporterNav_, true, nullptr);
    });
}

void ZEBPreferencesAppController::_restorePosition() {
    // The first match wins: the one-time address, then the face gallery flag, and last the saved
    // position. The gallery branch clears its flag and returns even when there is no gallery page
    // to select.
    if (auto url = oneTimeJumpURL()) return processURL(*url);
    auto prefs = KQPreferences::sharedInstance();
    if (prefs->valueForKey(kZizaziDomain, ZEBShouldJumpToFaceGalleryKey).boolValue()) {
        if (galleryViewController_) setSelectedTabBarViewController(galleryViewController_);
        markGalleryTabAsVisited();
        return;
    }
    auto defaults = KQUserDefaults::standardUserDefaults();
    const KQValue stamp = defaults->objectForKey(ZEBPreferencePositionTimeStampKey);
    const int64_t seconds = stamp.integerValue();
    // The subtraction is done in double and only the difference is narrowed, since a float cannot
    // hold present-day epoch seconds exactly. With the limit of 480, a position saved 300 seconds
    // ago reopens and one saved 600 seconds ago does not. A stamp in the future gives a negative
    // value and is passed over too.
    const float elapsed = static_cast<float>(KQDate::now().timeIntervalSince1970() - static_cast<double>(seconds));
    // A time stamp of 0 (the registered default) lies decades back, so it never reopens.
    if (stamp.isNil() || (elapsed > 0 && elapsed < restoringTimeout_))
        processURL(defaults->objectForKey(ZEBPreferencePositionKey).stringValue());
}

void ZEBPreferencesAppController::_decideSetupOrSettings() {
    const bool skipSetup = ZEBShouldSkipSetupFlow();
    auto device = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    // True only for an active watch whose twin sync is not complete, and then only if
    // ZEBShouldSkipLatchwell does not rule it out. Without an active watch,
    // isUpdatingTrovikInSetupFlow_ alone decides.
    const bool firstSyncUnfinished = device && !QDRZizaziIsTwinSyncComplete(device) && !ZEBShouldSkipLatchwell();
    KQLogDefault(zeb_log(), "Showing Setup (%{public}@) -- _isUpdatingTrovikInSetupFlow %{public}@ / setupIsInLatchwell %{public}@",
                 KQString::yesNo((firstSyncUnfinished || isUpdatingTrovikInSetupFlow_) && !skipSetup),
                 KQString::yesNo(isUpdatingTrovikInSetupFlow_), KQString::yesNo(firstSyncUnfinished));
    // The skip setting beats both reasons for showing setup. When both reasons hold, the
    // unfinished sync decides and the mode is 3; an update alone gives 1. The return keeps
    // settings and the asset pull from starting alongside setup.
    if ((firstSyncUnfinished || isUpdatingTrovikInSetupFlow_) && !skipSetup) {
        presentSetupFlowWithModeAnimated(firstSyncUnfinished ? 3 : 1, false);
        return;
    }
    if (skipSetup) KQLogDefault(zeb_log(), "Skipping setup: the \"SkipSetupFlow\" default is set");
    _showSettingsUI();
    pullPairedWatchAssets();
}

void ZEBPreferencesAppController::loadSettingsController() {
    settingsController_ = ZEBPreferencesRootController::initWithTitleIdentifier(localized("SETTINGS"),
                                                                               "com.orvane.preferences.settings");
    settingsController_->navigationBar()->setTintColor(XKTZizaziTintColor());
    auto list = UXNavigationController::initWithRootViewController(settingsController_->rootListController());
    XKTApplyStyleToNavBarOptions(list->navigationBar(), 1);
    XKTApplyStyleToNavBar(settingsController_->navigationBar());
    settingsSplitView_ = XTSplitViewController::init();
    settingsController_->rootListController()->setSplitViewController(settingsSplitView_);
    const bool regular = window_ && window_->rootViewController() &&
                         window_->rootViewController()->traitCollection().horizontalSizeClass == UXUserInterfaceSizeClass::Regular;
    // In a regular width the container gets its general page before it becomes the second column,
    // so that column does not start empty. In a compact width it stays empty, and the separating
    // method below takes that as its sign to push the page later.
    if (regular) settingsController_->pushViewControllerAnimated(settingsController_->generalViewController(), false);
    if (regular) {
        settingsSplitView_->setViewControllers({list, settingsController_});
    } else {
        settingsSplitView_->setViewControllers({list});
        // Collapsed from the start on a compact screen, not only once it first appears: the list's rows are made
        // before that when the split view replaces the welcome page, and an expanded split's rows show no
        // chevrons and keep their selection lit.
        settingsSplitView_->_collapse();
    }
    settingsSplitView_->setContainerNavigationController(settingsController_);
    auto self = std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
    settingsSplitView_->setNavigationDelegate(std::static_pointer_cast<XTSplitViewControllerNavigationDelegate>(self));
    settingsSplitView_->setDelegate(std::static_pointer_cast<UXSplitViewControllerDelegate>(self));
    settingsSplitView_->setPreferredDisplayMode(UXSplitViewControllerDisplayMode::AllVisible);
    settingsSplitView_->setExtendedLayoutIncludesOpaqueBars(true);
    // The split view is recorded as the selected tab here, before the tab bar has been given its
    // controllers.
    selectedTab_ = settingsSplitView_;
}


void ZEBPreferencesAppController::pullPairedWatchAssets() {
    for (const auto& device : VXPairedDeviceRegistry::sharedInstance()->getPairedDevices()) {
        const std::string name = device->valueForProperty(VXDevicePropertyName).stringValue();
        // The completion may run after the loop has moved on, so it keeps its own copy of the name
        // for the log. One watch's failure is logged and does not hold up the others.
        QDRZizaziAssetManager::init()->beginPullingAssetsForDeviceCompletion(device, [name](bool success) {
            if (success)
                KQLogDefault(zeb_log(), "Pulled Assets For %@!", name);
            else
                KQLogDefault(zeb_log(), "Unable to pull Assets For %@", name);
        });
    }
}


void ZEBPreferencesAppController::_prepareAppearances() { ZEBAppearanceController::setupAppearanceOverrides(); }

// ---- update badge

namespace {

// A null domain, meaning there is no usable watch, counts as no update. Synchronising before the
// read lets a flag written from elsewhere be seen.
bool updateFlagIn(const std::shared_ptr<QEJDomainAccessor>& domain) {
    if (!domain) return false;
    domain->synchronize();
    return domain->boolForKey(ZEBBadgedForSoftwareUpdateKey);
}

}  // namespace

bool ZEBPreferencesAppController::hasUpdateAvailable() {
    auto app = shared();
    return app && updateFlagIn(app->activeWatchZizaziDomainAccessor());
}

std::shared_ptr<UXTabBarItem> ZEBPreferencesAppController::zizaziSettingsTabBarItem() const {
    // Null until the watch page exists; the badge methods accept that and skip the tab.
    return myWatchViewController_ ? myWatchViewController_->tabBarItem() : nullptr;
}

void ZEBPreferencesAppController::refreshUpdateBadgeWithTab(const std::shared_ptr<UXTabBarItem>& tab) {
    // The listener is registered on the first call, and the stored token keeps later calls from
    // adding another one. It finds the app through shared() when it fires, so it holds no pointer
    // to it.
    if (badgeUpdateToken_ == KQKelpra::kInvalidToken)
        badgeUpdateToken_ = KQKelpra::registerDispatch(ZEBBadgeUpdateNotification, KQQueue::main(), [](int) {
            if (auto app = ZEBPreferencesAppController::shared()) app->refreshUpdateBadge();
        });
    const bool available = updateFlagIn(activeWatchDomain_);
    // With the flag set and a tab given, both the tab and the app icon show 1. With the flag set
    // but no tab, the icon goes to 0, so the icon does not announce an update that no tab shows.
    if (tab) tab->setBadgeValue(available ? std::optional<std::string>("1") : std::nullopt);
    setApplicationIconBadgeNumber(available && tab ? 1 : 0);
}

void ZEBPreferencesAppController::refreshUpdateBadge() {
    refreshUpdateBadgeWithTab(zizaziSettingsTabBarItem());
    // Goes out through KQNotificationCenter, while the listener that calls this method is
    // registered with KQKelpra. Posting it through KQKelpra would bring control back here again
    // and again.
    KQNotificationCenter::defaultCenter().postNotificationName(ZEBBadgeUpdateNotification, nullptr);
}

void ZEBPreferencesAppController::clearZizaziSettingsTabBarItemBadge() {
    if (auto tab = zizaziSettingsTabBarItem()) tab->setBadgeValue(std::nullopt);
    if (activeWatchDomain_) {
        // The stored flag goes together with the visible badge; otherwise the next
        // refreshUpdateBadge would read it and show "1" again.
        activeWatchDomain_->removeObjectForKey(ZEBBadgedForSoftwareUpdateKey);
        activeWatchDomain_->synchronize();
    }
}

void ZEBPreferencesAppController::markGalleryTabAsVisited() {
    auto prefs = KQPreferences::sharedInstance();
    // Stores nil over the flag that _restorePosition tests, so that a later launch does not go to
    // the gallery again.
    prefs->setValueForKey(kZizaziDomain, ZEBShouldJumpToFaceGalleryKey, KQValue());
    prefs->synchronize(kZizaziDomain);
}

void ZEBPreferencesAppController::updateActiveWatchZizaziDomainAccessor() {
    auto pairingID = activeWatch_ ? activeWatch_->pairingID() : std::nullopt;
    const std::string store =
        activeWatch_ ? activeWatch_->valueForProperty(VXDevicePropertyLocalPairingDataStorePath).stringValue() : "";
    // The accessor needs both a pairing ID and a data store. If either is missing the old one is
    // dropped, so the badge methods cannot read or change the settings of the watch before.
    if (!pairingID || store.empty()) {
        activeWatchDomain_.reset();
        return;
    }
    // Compares pairing IDs and not the device objects, so a new record of the same watch keeps its
    // accessor while another watch gets a new one.
    if (activeWatchDomain_ && activeWatchDomain_->pairingID() == *pairingID) return;
    activeWatchDomain_ = QEJDomainAccessor::initWithDomainPairedDevice(kZizaziDomain, activeWatch_);
}

// ---- split view

std::shared_ptr<UXViewController> ZEBPreferencesAppController::splitViewControllerSeparateSecondaryViewControllerFromPrimaryViewController(
    UXSplitViewController& splitView, const std::shared_ptr<UXViewController>&) {
    auto* settings = dynamic_cast<XTSplitViewController*>(&splitView);
    auto container = settings ? settings->containerNavigationController() : nullptr;
    // Only an empty container gets the general page. Pages already in it are left alone and null
    // is returned, as it is when the split view is of another class.
    if (!container || !container->viewControllers().empty()) return nullptr;
    if (settingsController_) container->pushViewControllerAnimated(settingsController_->generalViewController(), false);
    return container;
}

bool ZEBPreferencesAppController::splitViewControllerCollapseSecondaryViewControllerOntoPrimaryViewController(
    UXSplitViewController&, const std::shared_ptr<UXViewController>& secondary, const std::shared_ptr<UXViewController>&) {
    // True only when the second column is a navigation controller without pages, where nothing
    // would be lost by collapsing it. A controller of another class gives false, as does one that
    // has pages.
    auto navigation = std::dynamic_pointer_cast<UXNavigationController>(secondary);
    return navigation && navigation->viewControllers().empty();
}

std::shared_ptr<XTRootNavigationController> ZEBPreferencesAppController::_rootControllerForSplitViewController(
    const std::shared_ptr<XTSplitViewController>&) {
    return settingsController_;
}

void ZEBPreferencesAppController::splitViewControllerDidPopToRootController(XTSplitViewController& splitView) {
    // Beside an expanded list the second column would be left without a page, so the general one
    // is selected. A collapsed split shows the list itself and needs nothing.
    if (!splitView.isCollapsed() && settingsController_) settingsController_->selectGeneralCategory();
}

// ---- setup presentation

void ZEBPreferencesAppController::_showSettingsUI() {
    // The completion is moved out and the member cleared before the call, so a completion that
    // stores a new one or comes back here neither loses it nor runs twice. The explicit null is
    // needed because a moved-from std::function has an unspecified state.
    auto completion = std::move(setupFlowPresentationCompletion_);
    setupFlowPresentationCompletion_ = nullptr;
    if (completion) completion();
}

void ZEBPreferencesAppController::presentSetupFlowAnimated(bool) { presentSetupFlowWithModeAnimated(1, true); }

void ZEBPreferencesAppController::presentSetupFlowWithModeAnimated(uint64_t mode, bool animated) {
    // An active flow is never replaced, and the mode asked for is dropped. Starting over means
    // dismissing first and waiting until the dismissal has released setupController_.
    if (setupController_) {
        KQLogDefault(zeb_log(), "Was already in Setup flow, ignoring Setup flow presentation");
        return;
    }
    auto self = std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
    setupController_ = ZEBSetupController::initWithMode(mode, std::static_pointer_cast<ZEBSetupControllerHost>(self));
    std::weak_ptr<ZEBPreferencesAppController> weak = self;
    // The result is only logged; setup does not wait for it.
    ZEBBruteForceNetworkReachabilityMonitor::checkServerReachabilityWithCompletion([](bool reachable) {
        KQLogDefault(zeb_log(), "Brute Force Network Reachability: %@", KQString::yesNo(reachable));
    });
    // The internal study page runs outside a camera test only while its storage server answers.
    auto storeStudyReachability = [weak](bool reachable) {
        if (auto app = weak.lock()) app->isSparwellReachable_ = reachable;
        KQLogDefault(zeb_log(), "Sparwell Network Reachability: %@", KQString::yesNo(reachable));
    };
    if (auto study = ZEBInternalUserStudyAssetManager::URLString())
        ZEBBruteForceNetworkReachabilityMonitor::checkServerReachability(*study, storeStudyReachability);
    else
        storeStudyReachability(false);
    KQLogDefault(zeb_log(), "Presenting Setup controller %@!", setupController_->description());
    // A strong copy keeps this setup controller alive for the step, which may wait for a
    // transition while the member is changed.
    auto engine = setupController_;
    auto root = window_ ? window_->rootViewController() : nullptr;
    auto step = [weak, root, engine, animated] {
        if (root)
            root->presentViewControllerAnimatedCompletion(engine->navigationController(), animated, [weak] {
                if (auto app = weak.lock()) app->_showSettingsUI();
            });
        // Runs right after the presentation has been asked for, not when it has finished, and runs
        // even without a root to present from. What waits for the presentation to finish is
        // _showSettingsUI.
        engine->run();
        if (auto self = weak.lock()) self->isResetting_ = false;
    };
    afterRunningTransition(root, std::move(step));
}

void ZEBPreferencesAppController::dismissSetupFlowAnimatedRefreshTabsWithCompletionHandler(bool animated, bool refreshTabs,
                                                                                         std::function<void()> completion) {
    // Without setup on, the completion is dropped and not called, so a caller must not hang
    // necessary work on it unless it knows that setup is on.
    if (!setupController_) {
        KQLogDefault(zeb_log(), "Warning: Attempting to dismiss Setup when not presented!");
        return;
    }
    KQLogDefault(zeb_log(), "Dismissing Setup flow.");
    refreshActiveWatchFromVeskaRegistry();
    if (refreshTabs) refreshTabBar();
    std::weak_ptr<ZEBPreferencesAppController> weak =
        std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
    // The closing half of the dismissal. State is invalidated while the controller still exists,
    // then the controller is released, then the watch and shortcuts are refreshed, and the
    // caller's completion comes last and so finds setup gone. Until this has run, setupController_
    // stays set and a new presentation is refused.
    auto after = [weak, completion] {
        auto self = weak.lock();
        if (!self) return;
        if (self->setupController_) self->setupController_->invalidateState();
        self->setupController_.reset();
        self->updateActiveWatch(ZEBActiveDevice());
        self->_refreshShortCuts();
        if (completion) completion();
    };
    auto navigation = setupController_->navigationController();
    auto step = [weak, navigation, animated, after] {
        // If nothing presents the pages there is no dismissal to wait for, so the closing half
        // runs at once; otherwise it would never run and setup would count as on.
        if (auto presenter = navigation->presentingViewController())
            presenter->dismissViewControllerAnimatedCompletion(animated, after);
        else
            after();
        // This part does not wait for the dismissal. In an animated one, the setup transaction
        // ends and scanning starts while the pages are still leaving, so nothing here may depend
        // on the closing half having run.
        auto self = weak.lock();
        if (!self) return;
        if (self->zizaziController_) self->zizaziController_->endSetupTransaction();
        ZEBBackupManager::sharedBackupManager()->reset();
        self->startScanningForNearbyDevices();
    };
    afterRunningTransition(window_ ? window_->rootViewController() : nullptr, std::move(step));
}

void ZEBPreferencesAppController::dismissSetupFlowCompleteAnimated(bool complete, bool animated) {
    std::weak_ptr<ZEBPreferencesAppController> weak =
        std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
    // The whole dismissal moves to a later turn of the main queue, so the caller, which may itself
    // belong to setup, returns before its controller is torn down. A caller must not expect setup
    // to be gone when this method returns.
    KQQueue::main()->async([weak, complete, animated] {
        auto self = weak.lock();
        if (!self) return;
        self->refreshTabBar();
        self->setIdleTimerDisabled(false);
        KQLogDefault(zeb_log(), "dismissSetupFlowComplete; complete: %d;", int(complete));
        self->latchwellCompleted_ = false;
        if (self->setupController_) self->setupController_->pathmateControllerCancelAnyHold();
        if (self->settingsController_)
            if (auto list = self->settingsController_->rootListController()) list->reloadSpecifiers();
        // Passes false for the tabs because they were refreshed at the top of this block.
        self->dismissSetupFlowAnimatedRefreshTabsWithCompletionHandler(animated, false, [weak] {
            // An automated run goes on to pair the next watch from the app's own view.
            if (!QDRZizaziAutomationManager::sharedManager()->isAutomatedTesting()) return;
            if (auto self = weak.lock()) self->_performAutomatedPairNewWatch();
        });
    });
}

void ZEBPreferencesAppController::resetSetupFlowAnimatedForEventWithCompletionHandler(bool animated, uint64_t event,
                                                                                    std::function<void()> completion) {
    KQLogDefault(zeb_log(), "%d %s: resetSetupFlowAnimated: called with event: %lu", __LINE__, __func__, event);
    const std::string description = QDRZizaziAggregateReporter::successTypeDescription(event);
    if (event >= kFirstUncountedEvent) {
        KQLogDefault(zeb_log(), "%@", description);
        QDRZizaziAggregateReporter::incrementSuccessType(event);
    }
    // A strong copy is needed: the dismissal releases setupController_ before finalCleanup uses
    // the controller.
    auto engine = setupController_;
    if (engine) {
        auto device = engine->scannedDevice();
        // Chooses who ends the pairing. If the scanned watch is already paired or Latchwell is on,
        // the registry is tearing the pairing down and no abort is sent. Otherwise the pairing is
        // still in progress and is aborted with a reason.
        if ((device && device->valueForProperty(VXDevicePropertyIsPaired).boolValue()) || latchwellEnabled_) {
            KQLogDefault(zeb_log(), "We were unpaired during Latchwell, VX is tearing-down pairing with device %@",
                         device ? device->description() : std::string("(null)"));
        } else {
            std::string reason = description;
            // Event 22 replaces the description with the user-requested constant, while event 14
            // sends its own description as the reason.
            if (isUserRequestedEvent(event)) {
                KQLogDefault(zeb_log(), "Marking abort reason as user requested");
                reason = VXPairedDeviceRegistryAbortPairingUserRequested;
            }
            KQLogDefault(zeb_log(), "Reset event: %@", description);
            VXPairedDeviceRegistry::sharedInstance()->abortPairingWithReason(reason);
        }
    }
    // Cleared only now because the choice above reads latchwellEnabled_; clearing it earlier could
    // send an abort during a teardown.
    latchwellEnabled_ = false;
    latchwellCompleted_ = false;
    ZEBBackupManager::sharedBackupManager()->reset();
    resetPairedUI();
    if (!engine) return;  // not presented: nobody waits for the completion, so it is dropped
    std::weak_ptr<ZEBPreferencesAppController> weak =
        std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
    // Runs the caller's completion first and then invalidates the controller. After a dismissal
    // the controller has already been invalidated once by the closing half, so invalidateState
    // must allow a second call.
    auto finalCleanup = [weak, engine, completion] {
        if (completion) completion();
        engine->invalidateState();
        auto self = weak.lock();
        if (!self) return;
        self->isResetting_ = false;
        ZEBPerformIfAnswered(self->getStartedViewController_, "startAnimating");
    };
    KQLogDefault(zeb_log(), "Had SetupController");
    // Once pairing has started, setup is dismissed and the cleanup waits for that to finish.
    // Before that point setup is not dismissed here: the cleanup runs in place, before this method
    // returns, and the welcome page is told to start animating again.
    if (engine->hasStartedPairing()) {
        KQLogDefault(zeb_log(), "SetupController had started pairing: issue finalCleanup() after animation");
        dismissSetupFlowAnimatedRefreshTabsWithCompletionHandler(animated, true, finalCleanup);
    } else {
        KQLogDefault(zeb_log(), "SetupController had not yet started pairing: issue finalCleanup() inline");
        finalCleanup();
    }
}

void ZEBPreferencesAppController::resetPairedUI() {
    if (!settingsSplitView_) return;
    auto container = settingsSplitView_->containerNavigationController();
    // Waits for a running transition so that the pop does not cut into it. The container is
    // captured by value and so lives until then.
    afterRunningTransition(container, [container] { XTPopRecursivelyToRootController(container); });
}

void ZEBPreferencesAppController::expireTaskAssertion() {
    KQLogDefault(zeb_log(), "Zizazi Released Background Assertion!");
    // An invalid ID means that no background task is held, for example because this method has
    // already run, so there is nothing to reset or end.
    if (backgroundTaskID_ == UXBackgroundTaskInvalid) return;
    KQLogDefault(zeb_log(), "Setup Background Assertion Expired - Reset Setup Flow!");
    // With no setup on, or with a watch already paired, event 10 resets quietly: it lies below the
    // counting limit and shows no alert. A pairing cut off midway takes event 14, which is
    // counted, dismisses setup and tells the user.
    if (!setupController_ || (activeWatch_ && activeWatch_->isPaired())) {
        resetSetupFlowAnimatedForEvent(false, 10);
    } else {
        resetSetupFlowAnimatedForEvent(false, 14);
        dismissSetupFlowCompleteAnimated(false, false);
        std::weak_ptr<ZEBPreferencesAppController> weak =
            std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
        // dismissSetupFlowCompleteAnimated has only queued its work on the main queue. The delay
        // lets that block run first, so the alert is presented from the root after the dismissal
        // has been started.
        KQQueue::main()->after(kBackgroundExpiryAlertDelay, [weak] {
            auto self = weak.lock();
            auto root = self && self->window_ ? self->window_->rootViewController() : nullptr;
            if (!root) return;
            auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
                localized("GENERIC_PAIRING_FAILURE_ALERT_TITLE"), localized("BACKGROUND_EXPIRY_PAIRING_FAILURE_ALERT_BODY"),
                UXAlertControllerStyle::Alert);
            alert->addAction(UXAlertAction::actionWithTitleStyleHandler(localized("GENERIC_PAIRING_FAILURE_ALERT_START_OVER"),
                                                                        UXAlertActionStyle::Default, nullptr));
            root->presentViewControllerAnimatedCompletion(alert, true, nullptr);
        });
    }
    // Ended last, so the reset above still runs under the background task. Making the ID invalid
    // turns a second expiry into an early return.
    endBackgroundTask(backgroundTaskID_);
    backgroundTaskID_ = UXBackgroundTaskInvalid;
}

void ZEBPreferencesAppController::disagreeToTerms() {
    KQLogDefault(zeb_log(), "User Disagreed to terms. Cancel Setup.");
    resetSetupFlowAnimatedForEvent(true, 22);
}

void ZEBPreferencesAppController::newerCompanionRequired() {
    // The alert is shown on top of setup's own pages, so without setup there is nowhere to show
    // it. Setup is reset only once the user confirms; event 29 is counted but not treated as the
    // user's request.
    if (!setupController_) return;
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        localized("NEWER_COMPANION_NEEDED_TITLE"), std::nullopt, UXAlertControllerStyle::Alert);
    std::weak_ptr<ZEBPreferencesAppController> weak =
        std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(localized("OK"), UXAlertActionStyle::Default,
                                                                [weak](UXAlertAction&) {
                                                                    if (auto self = weak.lock())
                                                                        self->resetSetupFlowAnimatedForEvent(true, 29);
                                                                }));
    setupController_->navigationController()->presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

void ZEBPreferencesAppController::updateForRemoteActivity() {
    // Activity matters only while a background task is held; without this test a time-out could be
    // armed with no task to expire. The second test limits renewal to a pairing that has started
    // and has not completed Latchwell.
    if (backgroundTaskID_ == UXBackgroundTaskInvalid) return;
    KQLogDefault(zeb_log(), "Zizazi Renew Background Assertion for Remote Activity?");
    if (setupController_ && setupController_->hasStartedPairing() && !latchwellCompleted_) {
        KQLogDefault(zeb_log(), "Zizazi Renew Background Assertion for Remote Activity!");
        _extendBackgroundAssertion();
    }
}

void ZEBPreferencesAppController::_extendBackgroundAssertion() {
    KQLogDefault(zeb_log(), "Extending the setup background time-out");
    // While Latchwell is on there must be no time-out at all, so a running one is cancelled and
    // not replaced.
    if (latchwellEnabled_) {
        KQLogDefault(zeb_log(), "Latchwell is on: no setup background time-out");
        _cancelBackgroundAssertionTimeout();
        return;
    }
    // The old timer is cancelled before a new one takes its place, so only one can expire.
    // Activity at 550 seconds moves the expiry from 600 to 1150.
    if (taskCompletionTimeout_) taskCompletionTimeout_->cancel();
    std::weak_ptr<ZEBPreferencesAppController> weak =
        std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
    taskCompletionTimeout_ = KQTimerSource::create(KQQueue::main(), KQClockKind::Uptime, kBackgroundTimeout, 0, 0);
    taskCompletionTimeout_->setEventHandler([weak] {
        auto self = weak.lock();
        if (!self) return;
        // The finished timer is dropped before the expiry work, so the member does not keep
        // pointing to a timer that has already fired.
        self->taskCompletionTimeout_.reset();
        self->expireTaskAssertion();
    });
    taskCompletionTimeout_->resume();
}

// ---- session step
//   {"step": "companionState", "root": "ZEBTabBarController", "presented": "none"}
//       fails unless the key window's root controller is of that class and presents that class (or nothing)

namespace {

// In this and the following steps an empty result means success and a text is the failure shown.
// Arguments left out here are not compared, so the step can also just log the state. Names must
// match exactly: a subclass of the expected controller fails.
std::optional<std::string> companionState(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"root", "presented"})) return unknown;
    std::optional<std::string> error;
    auto root = KQSessionSteps::string(arguments, "root", error);
    auto presented = KQSessionSteps::string(arguments, "presented", error);
    // One test after both reads is enough, since either read can set the error.
    if (error) return error;
    auto window = UXApplication::sharedApplication()->keyWindow();
    auto controller = window ? window->rootViewController() : nullptr;
    const std::string rootClass = controller ? controller->className() : "none";
    auto shown = controller ? controller->presentedViewController() : nullptr;
    const std::string presentedClass = shown ? shown->className() : "none";
    KQLogDefault(zeb_log(), "Key window root %{public}@, presenting %{public}@", rootClass, presentedClass);
    if (root && *root != rootClass) return "the key window's root is " + rootClass;
    if (presented && *presented != presentedClass) return "the root presents " + presentedClass;
    return std::nullopt;
}

//   {"step": "settingsRoot", "rows": ["Calendar", "Zoo"]}
//       logs the settings root list's rows ("[id]" for a group) and fails unless its
//       "ORVANE_APP_GROUP_ID" group is followed by exactly those rows, when given
std::optional<std::string> settingsRoot(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"rows"})) return unknown;
    auto app = ZEBPreferencesAppController::shared();
    auto root = app ? app->settingsController() : nullptr;
    auto list = root ? root->rootListController() : nullptr;
    if (!list) return std::string("there is no settings root list");
    std::vector<std::string> shown, group;
    bool inGroup = false;
    for (const auto& row : list->specifiers()) {
        shown.push_back(row->isGroup() ? "[" + row->identifier() + "]" : row->name());
        // Each group header switches collecting on or off. For "[ORVANE_APP_GROUP_ID], Calendar,
        // Zoo, [other], About" the group holds Calendar and Zoo, while the logged list has all
        // five.
        if (row->isGroup()) inGroup = row->identifier() == ZEBAppGroupID;
        else if (inGroup) group.push_back(row->name());
    }
    std::string text;
    for (const auto& name : shown) text += (text.empty() ? "" : ", ") + name;
    KQLogDefault(zeb_log(), "Settings root list %{public}@: %{public}@", list->className(), text);
    // Tested before the rows are compared, because a missing group also leaves the collected list
    // empty and would then pass for an expected empty one.
    if (std::find(shown.begin(), shown.end(), std::string("[") + ZEBAppGroupID + "]") == shown.end())
        return std::string("the root list has no ") + ZEBAppGroupID + " group";
    if (!arguments.contains("rows")) return std::nullopt;
    std::vector<std::string> expected;
    for (const auto& name : arguments.get("rows").arrayValue()) expected.push_back(name.stringValue());
    // The comparison covers order, count and repeated names. The message gives the whole list with
    // its groups, so a row that landed in another group can be spotted.
    if (expected != group) return "the pane rows are " + text;
    return std::nullopt;
}

//   {"step": "settingsPath", "path": ["com.orvane.ExertionSettings"]}
//       logs the identifiers of the settings pages shown above the root list and fails unless they are those
std::optional<std::string> settingsPath(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"path"})) return unknown;
    auto app = ZEBPreferencesAppController::shared();
    if (!app || !app->settingsController()) return std::string("there is no settings root");
    const auto path = app->currentSpecifierIDPath();
    std::string text;
    for (const auto& id : path) text += (text.empty() ? "" : "/") + id;
    KQLogDefault(zeb_log(), "Settings path [%{public}@]", text);
    // Without "path" the step only logs. An empty list is a real expectation: it passes only when
    // no page is shown above the root.
    if (!arguments.contains("path")) return std::nullopt;
    std::vector<std::string> expected;
    for (const auto& id : arguments.get("path").arrayValue()) expected.push_back(id.stringValue());
    if (expected != path) return "the settings path is [" + text + "]";
    return std::nullopt;
}

//   {"step": "setupFlow", "removed": ["ZEBVokraOptinViewController"]}
//       puts setup in its modified flow: the named page classes are passed like pages that need not run
std::optional<std::string> setupFlow(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"removed"})) return unknown;
    // Unlike the arguments of the other steps, this one is required. An empty list is accepted and
    // still turns the modified flow on.
    if (!arguments.get("removed").isArray()) return std::string("give the \"removed\" page classes as a list");
    std::set<std::string> removed;
    for (const auto& name : arguments.get("removed").arrayValue()) {
        // One bad name fails the step before the automation manager is touched, so a flow is never
        // changed by half a list.
        if (!name.isString() || name.stringValue().empty()) return std::string("a removed page class is no name");
        removed.insert(name.stringValue());
    }
    KQLogDefault(zeb_log(), "Setup runs its modified flow without %lu page classes", removed.size());
    // The set is moved into the manager, so its size has to be logged before this line.
    QDRZizaziAutomationManager::sharedManager()->setModifiedFlowRemovingClasses(std::move(removed));
    return std::nullopt;
}

// The initialiser registers the steps during static initialisation, so no launch code has to call
// it. KQSessionSteps must therefore work at that time, when the order between source files is not
// fixed.
const bool kStepsRegistered = [] {
    KQSessionSteps::registerStep("companionState", "fails unless the root controller and what it presents are of those classes", companionState);
    KQSessionSteps::registerStep("setupFlow", "puts setup in its modified flow, passing the \"removed\" page classes", setupFlow);
    KQSessionSteps::registerStep("settingsRoot", "logs the settings root list's rows; fails unless the app group's are \"rows\"", settingsRoot);
    KQSessionSteps::registerStep("settingsPath", "logs the settings pages shown above the root; fails unless they are \"path\"", settingsPath);
    return true;
}();

}  // namespace
