// The companion app's lifecycle: activation, resigning, the background and
// the foreground (the saved position), lock suspension, termination,
// hand-off, the get-connected alert and the migration-waiting check.

#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBShortcutController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/companionsettings/XKTOrvanePayLocallyStoredValueManager.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQSelector.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQURL.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQNumberFormatter.h"
#include "platform/kits/proximity/ZMDiscoveryManager.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/kits/registry/VXMigrator.h"
#include "platform/launch/KQAppSetup.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/settingskit/XTRadioSettingsDetails.h"
#include "platform/settingskit/XTURLHandling.h"
#include "platform/ui/UXAlertController.h"

namespace {
inline constexpr const char kWillResignActiveNotification[] = "com.orvane.PreferencesApp.willResignActive";
inline constexpr const char kPrepareForSnapshotNotification[] = "preferencesPrepareForSnapshotNotification";
inline constexpr const char kDisableGetConnectedAlertKey[] = "DisableGetConnectedAlert";
// The lock hooks of the settings root, after a suspension under lock and around the unlock.
inline constexpr double kDidLockDelay = 0.01;
// The delays are counted from the same resume, so this one must stay below kDidUnlockDelay for
// willUnlock to run before didUnlock.
inline constexpr double kWillUnlockDelay = 0.1;
inline constexpr double kDidUnlockDelay = 1.0;

// Looks the key up in the "Localizable" table. The pairing alerts further down take their texts
// from the "Pairing" table and so do not go through this helper.
std::string localized(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable");
}
}  // namespace

// A launch by the registry suppresses one request for the unpair dialog, not all of them. The flag
// is cleared on both branches, so the next call that gets this far asks the registry again.
void ZEBPreferencesAppController::retriggerVXAlertIfNeeded() {
    if (launchedByVeskaRegistry_)
        KQLogDefault(zeb_log(), "Skipped showing VXPairedDeviceRegistry retriggerUnpairInfoDialog");
    else {
        KQLogDefault(zeb_log(), "Asking VXPairedDeviceRegistry to retriggerUnpairInfoDialog");
        VXPairedDeviceRegistry::sharedInstance()->retriggerUnpairInfoDialog();
    }
    launchedByVeskaRegistry_ = false;
}

// Called from applicationDidBecomeActive after a resignation. The dialog is asked for only if the
// app really went to the background and no setup flow exists. The mark is cleared even when setup
// blocks the dialog, so an old trip to the background is not counted at a later activation.
void ZEBPreferencesAppController::checkIfVXRetriggerConditions() {
    if (backgrounded_ && !setupController_) retriggerVXAlertIfNeeded();
    backgrounded_ = false;
}

void ZEBPreferencesAppController::markGalleryTabAsVisitedIfOnGalleryTab() {
    if (galleryViewController_ && rootViewController_->selectedViewController() == galleryViewController_)
        markGalleryTabAsVisited();
}

// Runs in three stages. The work down to the release of the background task happens at each
// activation, the first launch then asks for the unpair dialog and stops, and the rest runs only
// when applicationWillResignActive has recorded a resignation.
void ZEBPreferencesAppController::applicationDidBecomeActive(UXApplication&) {
    if (QDRZizaziAutomationManager::sharedManager()->isAutomatedTesting()) QDRZizaziAutomationManager::postSignal("appDidStart");
    if (!(setupController_ && setupController_->hasStartedPairing())) {
        // The welcome page on screen animates again; otherwise the pictures are fetched.
        auto welcome = getStartedViewController_;
        // The welcome controller can be kept while it is not in the view hierarchy. Without a
        // parent it counts as off screen, and the pictures are pulled instead.
        if (welcome && welcome->parentViewController()) ZEBPerformIfAnswered(welcome, "startAnimating");
        else pullPairedWatchAssets();
    }
    markGalleryTabAsVisitedIfOnGalleryTab();
    presentGetConnectedAlertIfNeeded();
    // The time-out is cancelled before the task is ended because the cancelling method logs the
    // task ID, which is reset a few lines below.
    _cancelBackgroundAssertionTimeout();
    if (backgroundTaskID_ != UXBackgroundTaskInvalid) {
        KQLogDefault(zeb_log(), "Zizazi Released Background Assertion!");
        endBackgroundTask(backgroundTaskID_);
        // Resetting the ID marks the task as ended. applicationDidEnterBackground begins a new
        // task only when it finds the invalid value here, and applicationWillEnterForeground reads
        // the same value to tell whether setup was kept running.
        backgroundTaskID_ = UXBackgroundTaskInvalid;
    }
    // The first activation has no earlier background stay to judge by, so the request skips the
    // backgrounded_ test in checkIfVXRetriggerConditions.
    if (firstLaunch_) {
        retriggerVXAlertIfNeeded();
        firstLaunch_ = false;
        return;
    }
    // An activation without a recorded resignation ends here: no notification is posted, and
    // neither the unpair dialog nor the migration check is reached.
    if (!settingsWasResigned_) return;
    settingsWasResigned_ = false;
    // "PreferencesSystemDidWake" is observed once, from the start: observing it again here would repeat each wake.
    KQNotificationCenter::defaultCenter().postNotificationName(ZEBPreferencesWillBecomeActiveNotification, nullptr, {});
    if (KQDeviceAnswers::isInternalInstall())
        KQLogDefault(zeb_log(), "Registry status: %@", std::to_string(VXPairedDeviceRegistry::sharedInstance()->status()));
    // This check reads setupController_, so it comes before the migration check, which may open
    // the setup flow.
    checkIfVXRetriggerConditions();
    _presentMigrationWaitingFlowIfNeeded();
}

// Scanning and the welcome animation stop on each call. The remaining steps depend on what the
// state monitor reports.
void ZEBPreferencesAppController::applicationWillResignActive(UXApplication&) {
    KQLogDefault(zeb_log(), "(Resign Active) End Scanning for Nearby Devices...");
    ZMDiscoveryManager::sharedManager()->end();
    ZEBPerformIfAnswered(getStartedViewController_, "stopAnimating");
    // Only a resignation reported while the app still counts as foreground is recorded. In any
    // other state settingsWasResigned_ stays as it was, and the next activation does not run its
    // return steps on account of this call.
    if (appStateMonitor_->applicationStateForApplication(kZizaziDomain) != uint32_t(KQApplicationState::Foreground)) return;
    settingsWasResigned_ = true;
    // applicationWillEnterForeground leaves the settings pages alone while this flag is set, so it
    // is cleared here to let the next return restore or reset them again.
    isLoadingExternalURL_ = false;
    _deregisterForPowerNotifications();
    KQNotificationCenter::defaultCenter().postNotificationName(kWillResignActiveNotification, nullptr, {});
}

// Chooses what survives in the background. During a watch update or a forced update check, neither
// the URL nor the background task is touched. Before pairing has started, the URL is generated.
// Once pairing is under way, the app holds a background task, unless Latchwell is enabled or
// completed.
void ZEBPreferencesAppController::applicationDidEnterBackground(UXApplication&) {
    // A suspension for events only is not counted as going to the background, so it does not lead
    // to the unpair dialog at the next activation.
    if (!isSuspendedEventsOnly()) backgrounded_ = true;
    const bool forcedUpdateCheck = setupController_ && setupController_->shouldForceSoftwareUpdateCheck();
    if (!isUpdatingTrovikInSetupFlow_ && !forcedUpdateCheck) {
        if (!setupController_ || !setupController_->hasStartedPairing()) {
            generateURL();
        } else if (latchwellEnabled_ || latchwellCompleted_) {
            KQLogDefault(zeb_log(), "Backgrounding over Latchwell");
            // With Latchwell enabled or completed the app gives its background time back: first
            // the time-out goes, then the task, then the ID that marks it as held.
            _cancelBackgroundAssertionTimeout();
            if (backgroundTaskID_ != UXBackgroundTaskInvalid) endBackgroundTask(backgroundTaskID_);
            backgroundTaskID_ = UXBackgroundTaskInvalid;
        } else {
            _extendBackgroundAssertion();
            // A task still held from an earlier pass is kept. There is one field for the ID, so
            // beginning a second task over it would lose the ID needed to end the first.
            if (backgroundTaskID_ == UXBackgroundTaskInvalid)
                backgroundTaskID_ = beginBackgroundTaskWithNameExpirationHandler("Zizazi-Setup-Flow", [] {});
            KQLogDefault(zeb_log(), "Zizazi Background Assertion: %lu", uint64_t(backgroundTaskID_));
            // The system can refuse the task, and setup then cannot count on running in the
            // background. The app is treated as about to be suspended: the controllers are cleared
            // first, then the snapshot notification goes out, then the URL is generated.
            if (backgroundTaskID_ == UXBackgroundTaskInvalid) {
                clearControllersForSuspendedState();
                KQNotificationCenter::defaultCenter().postNotificationName(kPrepareForSnapshotNotification, nullptr, {});
                generateURL();
            }
        }
    }
    // Reached on each path above, including the update paths that skip everything else.
    _refreshShortCuts();
}

// Decides whether the settings return to the saved page, go back to their root or stay as they
// are. With no paired watch and setup still due, the saved position is not even read. Under lock,
// or while a setup controller exists, it is left for a later return.
void ZEBPreferencesAppController::applicationWillEnterForeground(UXApplication&) {
    if (QDRZizaziAutomationManager::sharedManager()->isAutomatedTesting()) QDRZizaziAutomationManager::postSignal("appDidStart");
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    const bool forcedUpdateCheck = setupController_ && setupController_->shouldForceSoftwareUpdateCheck();
    // A held background task means that setup was kept alive, so that case does not count as being
    // before setup, even though no watch is paired yet.
    if (backgroundTaskID_ == UXBackgroundTaskInvalid && registry->getPairedDevices().empty() && !ZEBShouldSkipSetupFlow() &&
        !isUpdatingTrovikInSetupFlow_ && !forcedUpdateCheck) {
        KQLogDefault(zeb_log(), "Foreground Pre-Setup!");
    } else if (!isSuspendedUnderLock() && !setupController_) {
        auto defaults = KQUserDefaults::standardUserDefaults();
        defaults->synchronize();
        const std::string saved = defaults->objectForKey(ZEBPreferencePositionKey).stringValue();
        // The saved position is overwritten as soon as it has been read, so it serves one return
        // and cannot send a later one to the same page.
        defaults->setObjectForKey(std::string(), ZEBPreferencePositionKey);
        restoringTimeout_ = defaults->doubleForKey(ZEBPreferenceTimeoutLimitKey);
        const KQValue stamp = defaults->objectForKey(ZEBPreferencePositionTimeStampKey);
        // The age of the saved position in seconds. With a stamp of 1000, a present time of 1090
        // and a limit of 120, elapsed is 90 and the position still counts. At exactly 120 it no
        // longer does, because the comparison below is strict.
        const double elapsed = KQDate::now().timeIntervalSince1970() - double(stamp.integerValue());
        const bool withinTimeout = elapsed < restoringTimeout_;
        auto rootList = settingsController_->rootListController();
        XTSpecifierRef row;
        // A one-time jump takes precedence over the saved position. The flag is set before the URL
        // is processed and also keeps the block below from popping the page that was just opened.
        if (auto jump = oneTimeJumpURL()) {
            isLoadingExternalURL_ = true;
            processURL(*jump);
        } else if (stamp.isNil() || withinTimeout) {
            // The saved text is read as a key and value URL. Its "root" value holds an object and
            // an offset, and only the object is used to find the row.
            const std::string root =
                ObjectAndOffsetForURLPair(keyValueDictionaryForURL(saved)["root"].stringValue())[XTURLObjectKey].stringValue();
            if (!root.empty()) {
                // The name may be a specifier's ID or a bundle's name. The ID is tried first, and
                // if neither matches, row stays null and the case is handled like having no saved
                // row.
                row = rootList->specifierForID(root);
                if (!row) row = rootList->specifierForBundle(root);
            }
        }
        // The flag may come from the jump above or from a URL taken earlier and not yet cleared by
        // a resignation. In both cases the page that the URL opened is left as it is.
        if (!isLoadingExternalURL_) {
            const bool collapsed = settingsSplitView_->isCollapsed();
            // The pages are reset unless there is a reason to keep them: a row was found, or the
            // return is within the limit and the split view shows both sides. So with no row, a
            // return after 90 seconds of 120 keeps the pages on an expanded split view but goes
            // back to the root on a collapsed one.
            if (!row && !(withinTimeout && !collapsed)) {
                // Only the expanded layout shows a list beside a detail page, so only there does a
                // category need to be selected.
                if (!collapsed) rootList->selectGeneralCategoryForced(false);
                // Anything presented over the settings is dismissed, without animation, before the
                // stack under it is popped.
                if (settingsController_->presentedViewController())
                    settingsController_->dismissViewControllerAnimatedCompletion(false, nullptr);
                popToRootOfSettingsSelectGeneralPerformWithoutDeferringTransitions(false, true);
                // After the pop, the list on top may still show the row that led to the page just
                // left, so its selection is removed.
                if (auto list = std::dynamic_pointer_cast<XTListController>(settingsController_->topViewController()))
                    if (auto selected = list->table()->indexPathForSelectedRow())
                        list->table()->deselectRowAtIndexPathAnimated(*selected, false);
            }
            // A return after the limit also starts at the top of the page. Pages that do not take
            // a desired offset are skipped.
            if (!withinTimeout)
                if (auto offset = std::dynamic_pointer_cast<XTViewControllerOffsetProtocol>(settingsController_->topViewController()))
                    offset->setDesiredVerticalContentOffset(0);
            // The loop walks over a copy of the page list, so a reload that changes the navigation
            // stack cannot invalidate the iteration.
            for (const auto& page : std::vector(settingsController_->viewControllers()))
                if (auto list = std::dynamic_pointer_cast<XTListController>(page))
                    if (list->shouldReloadSpecifiersOnResume()) list->reloadSpecifiers();
        }
        defaults->synchronize();
    }
    // An empty settings stack on the selected tab means there is nothing to show there.
    // startScanningForNearbyDevices makes its own check and does nothing if the registry knows any
    // device.
    if (selectedTab_.lock() == settingsSplitView_ && settingsController_->viewControllers().empty())
        startScanningForNearbyDevices();
    markGalleryTabAsVisitedIfOnGalleryTab();
    // Pending app installations are stored by pairing ID, so an active watch without one is passed
    // over.
    if (auto active = registry->getActivePairedDevice())
        if (auto id = active->pairingID()) KQWatchAppInstallation::retryPendingAppInstallationsForPairedDevice(id->UUIDString());
}

// Remembers whether the suspension happened under lock, which applicationDidResumeForEventsOnly
// needs to decide whether the unlock hooks are due. A suspension without lock changes nothing
// else.
void ZEBPreferencesAppController::applicationWillSuspendForEventsOnly() {
    isLocked_ = isSuspendedUnderLock();
    if (!isLocked_) return;
    // The controllers of a running setup flow are kept, since clearing them would lose its
    // progress.
    if (!setupController_) clearControllersForSuspendedState();
    _deregisterForPowerNotifications();
    std::weak_ptr<ZEBPreferencesRootController> root = settingsController_;
    // The hook holds the root weakly, so a settings controller released before the delay ends is
    // neither kept alive nor called.
    KQQueue::main()->after(kDidLockDelay, [root] {
        if (auto r = root.lock()) r->didLock();
    });
}

void ZEBPreferencesAppController::applicationDidResumeForEventsOnly() {
    // The old value is read before it is cleared. The unlock hooks thus run once for each locked
    // suspension, and a resume that follows an unlocked one does nothing.
    const bool wasLocked = isLocked_;
    isLocked_ = false;
    if (!wasLocked) return;
    std::weak_ptr<ZEBPreferencesRootController> root = settingsController_;
    KQQueue::main()->after(kWillUnlockDelay, [root] {
        if (auto r = root.lock()) r->willUnlock();
    });
    KQQueue::main()->after(kDidUnlockDelay, [root] {
        if (auto r = root.lock()) r->didUnlock();
    });
}

// Answers whether the caller may go on. When no alert is needed the completion runs with true
// before this method returns; otherwise it waits for the user, and gets false for cancelling and
// true for turning the radios on. Callers must therefore cope with both an immediate and a late
// answer. An empty completion is allowed.
void ZEBPreferencesAppController::presentGetConnectedAlertIfNeededWithCompletion(std::function<void(bool)> completion) {
    auto defaults = KQUserDefaults::standardUserDefaults();
    // The alert needs all three: it is not disabled in the defaults, Bluetooth is off, and at
    // least one watch is paired. The state of Wi-Fi is not looked at, although the second button
    // turns it on as well.
    const bool needed = !defaults->boolForKey(kDisableGetConnectedAlertKey) && !XTBluetoothSettingsDetail::isEnabled() &&
                        !VXPairedDeviceRegistry::sharedInstance()->getPairedDevices().empty();
    if (!needed) {
        if (completion) completion(true);
        return;
    }
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        localized("GET_CONNECTED_ALERT_TITLE"), localized(LocalizableGTStringKeyForKey("GET_CONNECTED_ALERT_BODY_WIFI")),
        UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(localized("GET_CONNECTED_ALERT_CANCEL"),
                                                                UXAlertActionStyle::Cancel, [completion](const auto&) {
                                                                    if (completion) completion(false);
                                                                }));
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(localized("GET_CONNECTED_ALERT_TURN_ON"),
                                                                UXAlertActionStyle::Default, [completion](const auto&) {
                                                                    // Both radios are switched on before the completion
                                                                    // runs, so the flow that it starts comes after the
                                                                    // request to enable them.
                                                                    XTBluetoothSettingsDetail::setEnabled(true);
                                                                    XTWiFiSettingsDetail::setEnabled(true);
                                                                    if (completion) completion(true);
                                                                }));
    settingsSplitView_->presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

// Offers setup for migration only when no watch is paired and the migrator has at least one device
// to bring over. Mode 4 is also the mode that presentMigrationFlowIfPossible starts with.
void ZEBPreferencesAppController::_presentMigrationWaitingFlowIfNeeded() {
    if (!VXPairedDeviceRegistry::sharedInstance()->getPairedDevices().empty()) return;
    if (VXMigrator::sharedMigrator()->migratableDevices().empty()) return;
    presentSetupFlowWithModeAnimated(4, true);
}

// Winds down in order: the settings go back to their root, the window is released, the saved
// position is overwritten and written out so that this session's page is not restored, and the
// registry deliveries stop last.
void ZEBPreferencesAppController::applicationWillTerminate(UXApplication&) {
    settingsController_->popToRootViewControllerAnimated(false);
    window_.reset();
    auto defaults = KQUserDefaults::standardUserDefaults();
    defaults->setObjectForKey(std::string(), ZEBPreferencePositionKey);
    defaults->synchronize();
    stopRegistryDeliveries();
}

bool ZEBPreferencesAppController::applicationWillContinueUserActivityWithType(UXApplication&, const std::string& type) {
    KQLogDefault(zeb_log(), "Will continue user activity of type %@", type);
    return true;
}

// Reports the activity as handled on each path. A URL that cannot be parsed opens nothing, and an
// activity without a URL brings the settings back to their root.
bool ZEBPreferencesAppController::applicationContinueUserActivity(UXApplication& application, const UXUserActivity& activity) {
    if (auto url = urlForActivity(activity)) {
        KQLogDefault(zeb_log(), "Opening URL %@ from hand-off", *url);
        if (auto parsed = KQURL::URLWithString(*url)) applicationOpenURLOptions(application, *parsed, {});
    } else {
        settingsController_->popToRootViewControllerAnimated(false);
    }
    return true;
}

void ZEBPreferencesAppController::_refreshShortCuts() {
    setShortcutItems(ZEBShortcutController::sharedController()->shortcutItems());
}

void ZEBPreferencesAppController::applicationPerformActionForShortcutItemCompletionHandler(
    UXApplication&, const UXApplicationShortcutItem& item, std::function<void(bool)> completion) {
    const bool handled = ZEBShortcutController::sharedController()->issueActionForShortcut(item);
    if (completion) completion(handled);
}

// The check for another watch is made before the alert, and its result and error are carried into
// the completion by value. Cancelling the alert ends the request without a further message. Going
// on leads either to pairing in mode 1 or to the alert that explains the refusal.
void ZEBPreferencesAppController::presentNewPairingFlowIfPossibleWithAnimation(bool animated) {
    KQErrorRef error;
    const bool canPair = ZEBCanPairAnotherWatch(&error);
    std::weak_ptr<ZEBPreferencesAppController> weak = std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
    presentGetConnectedAlertIfNeededWithCompletion([weak, canPair, error, animated](bool goOn) {
        auto self = weak.lock();
        if (!self || !goOn) return;
        if (canPair) return self->tappedStartForModeWithAnimation(1, animated);
        self->_presentCannotPairAnotherWatchAlert(error, animated);
    });
}

void ZEBPreferencesAppController::_presentCannotPairAnotherWatchAlert(const KQErrorRef& error, bool animated) {
    // A missing error becomes -1. The codes 0 and 1 tested below can then only come from a real
    // error object, so error->description() is not reached with a null one.
    const int64_t code = error ? error->code() : -1;
    const bool ours = error && error->domain() == ZEBQuickSwitchPairingErrorDomain;
    // Only two codes, and only in the app's own error domain, have an alert. The same number from
    // another domain means something else and is not shown to the user.
    if (!ours || (code != ZEBQuickSwitchPairingErrorMaximumReached && code != ZEBQuickSwitchPairingErrorNotSupported)) {
        if (code == 0 || code == 1) KQLogDefault(zeb_log(), "Unhandled pairing pre-check error: %@", error->description());
        return;
    }
    auto bundle = KQBundle::mainBundle();
    auto pairing = [&](const char* key) { return bundle->localizedStringForKey(key, {}, "Pairing"); };
    std::shared_ptr<UXAlertController> alert;
    if (code == ZEBQuickSwitchPairingErrorMaximumReached) {
        auto formatter = KQNumberFormatter::init();
        // The number goes through the formatter so that its digits follow the user's locale, and
        // is then set into the translated message. If it cannot be formatted, the message is built
        // with an empty count.
        const std::string count =
            formatter->stringFromNumber(KQDecimalNumber::fromInteger(int64_t(VXMaxPairedDeviceCount))).value_or("");
        alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
            pairing("MAX_WATCH_TITLE"), KQFormat(pairing("MAX_WATCH_MESSAGE"), count), UXAlertControllerStyle::Alert);
        alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
            bundle->localizedStringForKey("OK", {}, "Localizable"), UXAlertActionStyle::Cancel,
            [](UXAlertAction&) { KQLogDefault(zeb_log(), "Maximum watches alert dismissed"); }));
    } else {
        std::weak_ptr<ZEBPreferencesAppController> weak =
            std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
        alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
            pairing("INCOMPATIBLE_WATCH_TITLE"), pairing("INCOMPATIBLE_WATCH_MESSAGE"), UXAlertControllerStyle::Alert);
        auto updateNow = UXAlertAction::actionWithTitleStyleHandler(
            pairing("INCOMPATIBLE_WATCH_ACTION_UPDATE_NOW"), UXAlertActionStyle::Default, [weak](UXAlertAction&) {
                // Goes through the same URL handling as other links into the settings, so the
                // update page opens by its normal path.
                if (auto self = weak.lock()) self->processURL("root=GENERAL_LINK&path=SOFTWARE_UPDATE_LINK");
            });
        alert->addAction(updateNow);
        alert->setPreferredAction(updateNow);
        alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
            pairing("INCOMPATIBLE_WATCH_ACTION_UPDATE_LATER"), UXAlertActionStyle::Cancel,
            [](UXAlertAction&) { KQLogDefault(zeb_log(), "Incompatible watch: update later"); }));
    }
    // The window is released at termination, so it is tested first. Without a window or a root
    // controller no alert appears.
    if (auto root = window_ ? window_->rootViewController() : nullptr) root->presentViewControllerAnimatedCompletion(alert, animated, nullptr);
}

// The pop at the end does not wait for the alert's answer, so the settings return to their top
// level even if the user cancels. When no alert is needed, the start in mode 4 is called before
// the pop.
void ZEBPreferencesAppController::presentMigrationFlowIfPossible() {
    std::weak_ptr<ZEBPreferencesAppController> weak = std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
    presentGetConnectedAlertIfNeededWithCompletion([weak](bool goOn) {
        if (auto self = weak.lock(); self && goOn) self->tappedStartForModeWithAnimation(4, true);
    });
    popToTopLevelSettingsAnimated(true);
}

// The unpair began on the watch's own page: the registry's status change brings the app's unpairing page, so
// here only the tab list is rebuilt for the watch going away and a shown welcome page is told to wait for it.
void ZEBPreferencesAppController::presentUnpairingControllerAnimated(bool animated) {
    refreshTabBar();
    if (auto welcome = kq::as<ZEBGetStartedViewController>(getStartedViewController_))
        welcome->presentUnpairingViewControllerAnimated(animated);
}

// Brings the whole settings side in line with the unpair: the badge goes, the tabs are rebuilt,
// the watch's own page is left, and the root list is reloaded so that its rows no longer describe
// the old state.
void ZEBPreferencesAppController::successfullyBeganUnpairingWatch() {
    clearZizaziSettingsTabBarItemBadge();
    presentUnpairingControllerAnimated(true);
    popToTopLevelSettingsAnimated(true);
    settingsController_->rootListController()->reloadSpecifiers();
}

void ZEBPreferencesAppController::presentOrvanePayLocallyStoredValueOfflineWarningIfNeededForDeviceCompletionHandler(
    const VXPairedDeviceRegistry::DeviceRef& device, std::function<void(bool)> completion) {
    // The registry can hand out a new object for the same watch, so an equal pairing ID counts as
    // well as the same object. Any other watch, or none, needs no warning, and the completion gets
    // true at once.
    const bool kept = device && activeWatch_ && (device == activeWatch_ || device->pairingID() == activeWatch_->pairingID());
    if (!kept) {
        if (completion) completion(true);
        return;
    }
    // Over the settings, also when a welcome page exists: the unpair that asks starts on a watch's own page
    // in the settings, where the welcome page is off screen and could show nothing.
    XKTOrvanePayLocallyStoredValueManager::presentOrvanePayLocallyStoredValueOfflineWarningIfNeededInControllerForPairedDeviceWithCompletion(
        settingsSplitView_, device, std::move(completion));
}

// The appearances are prepared first because the setup flow and the rebuilt tabs take them up
// afterwards.
void ZEBPreferencesAppController::reloadAppearance() {
    _prepareAppearances();
    if (setupController_) setupController_->reloadAppearance();
    refreshTabBar();
}

// The flag drops only when the dismissal has finished, so the reporter counts as shown while it is
// still animating away.
void ZEBPreferencesAppController::snagbookReporterDidFinish() {
    if (!snagbookReporterNav_) return;
    std::weak_ptr<ZEBPreferencesAppController> weak = std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
    snagbookReporterNav_->dismissViewControllerAnimatedCompletion(true, [weak] {
        if (auto self = weak.lock()) self->isShowingSnagbookReporter_ = false;
    });
}
