// The app object's screens: starting setup, the unpairing page, and the
// coordinator's syncing, migrating and unpairing screens with the migration
// sync pane's delayed dismissal.

#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/ui/UXScreen.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/ui/UXView.h"

namespace {

// Both durations are in seconds. The slide time serves showing and hiding the unpairing page
// alike.
constexpr double kUnpairingSlideSeconds = 0.25;
constexpr double kMigrationDismissDelaySeconds = 5;

}  // namespace

// ---- starting setup

void ZEBPreferencesAppController::tappedStart() { tappedStartForMode(ZEBIsLastUnpairReasonThree() ? 2 : 1); }

// The completion is stored before the start, so it is already in place when the flow is presented.
void ZEBPreferencesAppController::tappedStartInternal() {
    setSetupFlowPresentationCompletion([] {
        KQNotificationCenter::defaultCenter().postNotificationName(ZEBDevicePresentInternalManualPairingNotification, nullptr);
    });
    tappedStart();
}

// The order matters: the setup transaction is open and the device is in portrait before the flow
// is presented, and the active watch is cleared only after that. With no zizaziController_ the
// flow is still presented, just without a transaction, and a transaction already in progress is
// kept rather than begun again.
void ZEBPreferencesAppController::tappedStartForModeWithAnimation(uint64_t mode, bool animated) {
    KQLogDefault(zeb_log(), "Starting setup in mode %lu", mode);
    if (zizaziController_ && !zizaziController_->isInSetupTransaction()) {
        KQLogDefault(zeb_log(), "No setup transaction: beginning one");
        zizaziController_->beginSetupTransaction();
    }
    UXDevice::currentDevice()->setOrientation(UXDeviceOrientation::Portrait);
    presentSetupFlowWithModeAnimated(mode, animated);
    std::weak_ptr<ZEBPreferencesAppController> weak =
        std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
    // Clears the active watch. The weak pointer lets a transition that outlives the app object
    // finish without touching it.
    auto forget = [weak] {
        if (auto self = weak.lock()) self->updateActiveWatch(nullptr);
    };
    // Looked up after the presenting call, so it sees the flow's own navigation controller and its
    // running transition. If either is missing, coordinator is null and the watch is cleared at
    // once.
    auto navigation = setupController_ ? setupController_->navigationController() : nullptr;
    auto coordinator = navigation ? navigation->transitionCoordinator() : nullptr;
    // The coordinator of a full-screen presentation: the flow is presented in style 0.
    if (coordinator && navigation->modalPresentationStyle() == 0)
        coordinator->animateAlongsideTransitionCompletion(nullptr, [forget](const auto&) { forget(); });
    else
        forget();
}

std::shared_ptr<UXNavigationController> ZEBPreferencesAppController::navigationController() const {
    return setupController_ ? setupController_->navigationController() : nullptr;
}

// With no setup flow up, an expiry is only logged.
void ZEBPreferencesAppController::resetFlowForCameraExpiry() {
    KQLogDefault(zeb_log(), "The camera page expired");
    if (setupController_) dismissSetupFlowAnimated(true);
}

// ---- the unpairing page

// What My Watch shows: the welcome page while it is the tab, else the settings split view.
std::shared_ptr<UXViewController> ZEBPreferencesAppController::_unpairingHost() const {
    if (getStartedViewController_ && myWatchViewController_ == getStartedViewController_) return getStartedViewController_;
    return settingsSplitView_;
}

// Shows the unpairing page over whichever host _unpairingHost picks. unpairingVC_ doubles as the
// "already showing" flag, so a second call while the page is up stops at the check, though the
// observer registration above it still runs.
void ZEBPreferencesAppController::presentUnpairingViewControllerAnimated(bool animated) {
    _registerVXObserver();
    if (unpairingVC_) {
        KQLogDefault(zeb_log(), "Skipping Presenting Unpairing UI - Already showing.");
        return;
    }
    auto automation = QDRZizaziAutomationManager::sharedManager();
    // Under automated testing the phone is reported as not ready to pair while the page is up; the
    // dismissal sets it back to true.
    if (automation->isAutomatedTesting()) automation->setPhoneReadyToPair(false);
    unpairingVC_ = ZEBUnpairingViewController::init();
    auto host = _unpairingHost();
    if (!host) return;
    auto hostView = host->view();
    auto view = unpairingVC_->view();
    // The page starts one host height below its final place. In a host 800 points high its frame
    // goes from y = 800 to y = 0.
    const double height = hostView->bounds().height();
    GRRect frame = hostView->bounds();
    view->setFrame(frame.offsetBy(0, height));
    // Only its view covers the host: the page stays out of the host's stack, whose top and bar stay the host's.
    hostView->addSubview(view);
    // Called by hand once the view has its frame and parent, so the page's layout code has run
    // before the slide starts.
    unpairingVC_->viewDidLayoutSubviews();
    auto slideUp = [view, frame] { view->setFrame(frame); };
    if (animated) UXView::animateWithDuration(kUnpairingSlideSeconds, slideUp);
    else slideUp();
}

// Slides the page away, removes it, then runs completion. With no page showing it returns without
// calling completion, so a caller that depends on the completion must check unpairingVC_ first, as
// _showSyncPaneForMigration does.
void ZEBPreferencesAppController::dismissUnpairingViewControllerAnimatedWithCompletion(bool animated,
                                                                                      std::function<void()> completion) {
    if (!unpairingVC_) return;
    // Moving the pointer out empties unpairingVC_ at once, not at the end of the slide. A second
    // dismissal during the slide therefore returns early, while the local copy, also held by the
    // closure below, keeps the page alive until it is removed.
    auto page = std::move(unpairingVC_);
    auto host = _unpairingHost();
    auto view = page->view();
    // Without a host the page's own height is the distance, which still moves it down by its full
    // length.
    const double height = host ? host->view()->bounds().height() : view->frame().height();
    auto automation = QDRZizaziAutomationManager::sharedManager();
    if (automation->isAutomatedTesting()) automation->setPhoneReadyToPair(true);
    auto slideDown = [view, height] { view->setFrame(view->frame().offsetBy(0, height)); };
    std::weak_ptr<ZEBPreferencesAppController> weak =
        std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
    // What follows waits for the page to be gone, so a flow the completion starts is not shown under it.
    auto removed = [weak, view, page, host, completion = std::move(completion)](bool) {
        // Comes before the weak check, so the view is taken down even if the app object has gone.
        // Completion, by contrast, is skipped in that case.
        view->removeFromSuperview();
        auto self = weak.lock();
        if (!self) return;
        // The welcome page comes back into view: its animation runs again.
        if (host && host == self->getStartedViewController_ && !self->setupController_)
            ZEBPerformIfAnswered(host, "startAnimating");
        self->_refreshShortCuts();
        if (completion) completion();
    };
    if (animated) {
        UXView::animateWithDuration(kUnpairingSlideSeconds, slideDown, std::move(removed));
    } else {
        // Without animation the same two steps run back to back, so completion is called before
        // this method returns.
        slideDown();
        removed(true);
    }
}

// ---- the coordinator's screens

void ZEBPreferencesAppController::globalAlertPresentationCoordinatorSyncProgressDidUpdate(ZEBGlobalAlertPresentationCoordinator&,
                                                                                          double progress) {
    KQLogDefault(zeb_log(), "Sync progress %f", progress);
}

void ZEBPreferencesAppController::globalAlertPresentationCoordinatorPresentAlertWithCompletion(
    ZEBGlobalAlertPresentationCoordinator&, ZEBGlobalAlertType type, std::function<void()> completion) {
    std::weak_ptr<ZEBPreferencesAppController> weak =
        std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
    // The work is queued on the main queue, so the caller gets control back before any screen
    // changes. The migrating type shows nothing here and has its own branch so that it is not
    // logged as unknown.
    KQQueue::main()->async([weak, type, completion] {
        if (auto self = weak.lock()) {
            if (type == ZEBGlobalAlertTypeSyncing) {
                KQLogDefault(zeb_log(), "Presenting the sync screen");
                self->_showSyncOrAbortDismissingSync();
            } else if (type == ZEBGlobalAlertTypeMigrating) {
            } else if (type == ZEBGlobalAlertTypeUnpairing) {
                self->presentUnpairingViewControllerAnimated(true);
            } else {
                KQLogError(zeb_log(), "Unknown global alert %lu to present", type);
            }
        }
        // Runs for every type, and even when the app object is gone, so the coordinator always
        // gets its answer. It does not wait for the slide or the setup flow to finish appearing.
        if (completion) completion();
    });
}

void ZEBPreferencesAppController::globalAlertPresentationCoordinatorDismissAlertWithCompletion(
    ZEBGlobalAlertPresentationCoordinator&, ZEBGlobalAlertType type, std::function<void()> completion) {
    std::weak_ptr<ZEBPreferencesAppController> weak =
        std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
    // Each type ends differently: syncing leaves the pane up, migrating schedules its dismissal,
    // and unpairing slides its page away at once.
    KQQueue::main()->async([weak, type, completion] {
        if (auto self = weak.lock()) {
            if (type == ZEBGlobalAlertTypeSyncing) {
                KQLogDefault(zeb_log(), "The sync screen moves on to the migration-complete screen itself");
                // Drops a delayed dismissal that may still be pending, so that the timer cannot
                // close the flow while it shows the migration-complete screen.
                self->migrationDismissalRequested_ = false;
                if (self->migrationDismissDelayTimer_) self->migrationDismissDelayTimer_->cancel();
                self->migrationDismissDelayTimer_.reset();
            } else if (type == ZEBGlobalAlertTypeMigrating) {
                KQLogDefault(zeb_log(), "Migration ended: dismissing the sync pane after a delay");
                self->_dismissSyncPaneForMigrationWithDelay();
            } else if (type == ZEBGlobalAlertTypeUnpairing) {
                self->dismissUnpairingViewControllerAnimated(true);
            } else {
                KQLogError(zeb_log(), "Unknown global alert %lu to dismiss", type);
            }
        }
        if (completion) completion();
    });
}

// ---- the migration sync pane

void ZEBPreferencesAppController::_showSyncPaneForMigration() {
    // A flow that is already migrating is left as it is, so repeated sync requests do not restart
    // it.
    if (setupController_ && setupController_->isMigrating()) return;
    std::weak_ptr<ZEBPreferencesAppController> weak =
        std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
    if (unpairingVC_) {
        // Mode 5 is started from the completion, after the page has been removed. It is the same
        // mode used below when nothing is on screen.
        dismissUnpairingViewControllerAnimatedWithCompletion(true, [weak] {
            if (auto self = weak.lock()) self->tappedStartForModeWithAnimation(5, true);
        });
    } else if (!setupController_) {
        tappedStartForModeWithAnimation(5, true);
    } else if (!setupController_->hasStartedPairing()) {
        // A flow is up but pairing has not begun, so that flow is switched to the migration sync
        // instead of presenting another.
        setupController_->didBeginMigrationSync();
    } else {
        KQLogError(zeb_log(), "A migration sync began while pairing: the flow is left alone");
    }
}

// A new sync overrides a dismissal still waiting from an earlier migration. If one ended at 0 s
// and a sync starts at 3 s, the timer due at 5 s is cancelled and the pane stays. The cancelling
// happens even when the call above finds the pane already up and returns early.
void ZEBPreferencesAppController::_showSyncOrAbortDismissingSync() {
    migrationDismissalRequested_ = false;
    _showSyncPaneForMigration();
    if (migrationDismissDelayTimer_) migrationDismissDelayTimer_->cancel();
    migrationDismissDelayTimer_.reset();
}

// Each call restarts the wait: requests at 0 s and 3 s lead to one dismissal, at 8 s.
// migrationDismissalRequested_ stays true until the dismissal runs or a sync alert clears it.
void ZEBPreferencesAppController::_dismissSyncPaneForMigrationWithDelay() {
    migrationDismissalRequested_ = true;
    if (migrationDismissDelayTimer_) migrationDismissDelayTimer_->cancel();
    std::weak_ptr<ZEBPreferencesAppController> weak =
        std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
    migrationDismissDelayTimer_ =
        KQTimerSource::create(KQQueue::main(), KQClockKind::Uptime, kMigrationDismissDelaySeconds, 0, 0);
    // The app object owns the timer and the timer owns this handler, so a strong capture would
    // keep both alive in a cycle.
    migrationDismissDelayTimer_->setEventHandler([weak] {
        if (auto self = weak.lock()) self->_dismissSyncPaneForMigration();
    });
    migrationDismissDelayTimer_->resume();
}

// The flag and timer are cleared before the flow is dismissed, so no delayed request is left
// pending when the dismissal starts.
void ZEBPreferencesAppController::_dismissSyncPaneForMigration() {
    migrationDismissalRequested_ = false;
    if (migrationDismissDelayTimer_) migrationDismissDelayTimer_->cancel();
    migrationDismissDelayTimer_.reset();
    dismissSetupFlowCompleteAnimated(true, true);
}
