/*
 * Keeps the welcome view's busy flag in step with the paired-device registry and passes its taps
 * on. init builds the internal controller that holds the view, reads the registry status once and,
 * if that is not ready, starts observing changes. The same observer serves later appearances and
 * stays registered until the controller is destroyed. Size changes select the view's layout mode,
 * and under automated testing each appearance hands the automation manager a block that triggers
 * the internal start action.
 */
#include "companion/setup/ZEBGetStartedViewController.h"

#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/core/KQClassHooks.h"
#include "platform/core/KQSelector.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/log/KQLog.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/settingskit/XTRadioSettingsDetails.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXAutomationManager.h"

// Registered by string, so code that knows only the names can reach the class and these methods.
// Renaming a C++ method does not change its string. The wrappers ignore their arguments and return
// an empty KQValue.
KQ_REGISTER_CLASS(ZEBGetStartedViewController)
KQ_REGISTER_METHOD(ZEBGetStartedViewController, "startAnimating",
                   [](ZEBGetStartedViewController& self, const KQArray&) {
                       self.startAnimating();
                       return KQValue();
                   })
KQ_REGISTER_METHOD(ZEBGetStartedViewController, "stopAnimating",
                   [](ZEBGetStartedViewController& self, const KQArray&) {
                       self.stopAnimating();
                       return KQValue();
                   })
KQ_REGISTER_CLASS_METHOD(ZEBGetStartedViewController, UXAutomationViewsAndActionsSelector, [](const KQArray&) {
    // The button name repeats the value of kAutomationButton, which viewDidAppear uses as its key,
    // so the two must change together.
    return KQValue(ZEBAutomationOneButtonView("AutomationButton", "ZEBTrovikCaptureViewController"));
})
KQ_REGISTER_CLASS_METHOD(ZEBGetStartedViewController, UXAutomationSubViewsSelector, [](const KQArray&) {
    return KQValue(KQArray{KQArray{std::string("ZEBGetStartedViewController"), std::string(UXAutomationDefaultView)},
                           KQArray{std::string("ZEBGetStartedInternalViewController"), std::string(UXAutomationDefaultView)}});
})
KQ_REGISTER_CLASS_METHOD(ZEBGetStartedViewController, UXAutomationDocumentationDescriptionSelector,
                         [](const KQArray&) { return KQValue(std::string("This is the starting screen")); })
KQ_REGISTER_CLASS_METHOD(ZEBGetStartedViewController, UXAutomationSnagbookComponentSelector,
                         [](const KQArray&) { return KQValue(std::string("THIS IS THE SNAGBOOK COMPONENT")); })

namespace {

std::string localized(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable");
}

// Registry status values. The handler for status changes also treats 3 and 4 as busy, without
// names for them.
constexpr int64_t kStatusPairing = 1;
constexpr int64_t kStatusReady = 2;
constexpr const char kAutomationButton[] = "AutomationButton";

}  // namespace

// The work is done here and not in the constructor because _registerVXObserver calls
// shared_from_this, which needs an owning shared_ptr to exist. internalController_ must be set
// first, as getStartedView() goes through it.
std::shared_ptr<ZEBGetStartedViewController> ZEBGetStartedViewController::init() {
    auto controller = std::shared_ptr<ZEBGetStartedViewController>(new ZEBGetStartedViewController());
    controller->internalController_ = ZEBGetStartedInternalViewController::init();
    controller->_initWithRootViewController(controller->internalController_);
    // Any status but 2 starts the view as busy and adds an observer to clear it later. With status
    // 2 no observer is added here, though viewWillAppear may still add one.
    if (VXPairedDeviceRegistry::sharedInstance()->status() != kStatusReady) {
        controller->getStartedView()->setPairingInfrastructureIsBusy(true);
        KQLogDefault(zeb_log(), "(Get Started Controller) Waiting for VX to be ready (Was Not Ready At Init)...");
        controller->_registerVXObserver();
    }
    controller->getStartedView()->setDelegate(std::static_pointer_cast<ZEBGetStartedDelegate>(controller));
    return controller;
}

// The observer's block holds the controller weakly, so destruction can happen while it is
// registered. Removing it here keeps a block with nothing left to call from staying in the
// notification centre.
ZEBGetStartedViewController::~ZEBGetStartedViewController() { _unregisterVXObserver(); }

void ZEBGetStartedViewController::startAnimating() { internalController_->_startAnimating(); }

void ZEBGetStartedViewController::stopAnimating() { internalController_->_stopAnimating(); }

// The local pointer keeps the delegate alive during the call. If the delegate is gone, the tap is
// dropped; the two relays below work the same way.
void ZEBGetStartedViewController::userTappedStart() {
    if (auto d = getStartedDelegate()) d->tappedStart();
}

// Reached from the view's delegate interface and also straight from the automation block in
// viewDidAppear, which does not go through the view.
void ZEBGetStartedViewController::tappedStartInternal() {
    if (auto d = getStartedDelegate()) d->tappedStartInternal();
}

void ZEBGetStartedViewController::userTappedSubmitSnagbook() {
    if (auto d = getStartedDelegate()) d->tappedSubmitSnagbook();
}

// The action handler and the completion are both null, so nothing is retried or reported when the
// user closes the alert.
void ZEBGetStartedViewController::showConnectivityAlert() {
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        localized("PAIRING_GET_CONNECTED_ALERT_TITLE"),
        localized(LocalizableGTStringKeyForKey("PAIRING_GET_CONNECTED_ALERT_DETAIL_WIFI")), UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(localized("OK"), UXAlertActionStyle::Cancel, nullptr));
    KQLogDefault(zeb_log(), "Presenting 'pairing get connected' alert");
    presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

void ZEBGetStartedViewController::presentUnpairingViewControllerAnimated(bool) {
    KQLogDefault(zeb_log(), "(Get Started Controller) Presenting Unpairing UI - Waiting for VX to be ready (Unpairing)...");
    _registerVXObserver();
}

void ZEBGetStartedViewController::_registerVXObserver() {
    // init, viewWillAppear and the status handler can all lead here. Without this check a second
    // observer would replace the stored token, the first could no longer be removed, and each
    // change would be handled twice.
    if (didRegisterVXObserver_) return;
    KQLogDefault(zeb_log(), "(Get Started Controller) _registerVXObserver");
    // A strong capture would let the notification centre keep the controller alive, and the
    // destructor that removes the observer would never run.
    std::weak_ptr<ZEBGetStartedViewController> weak =
        std::static_pointer_cast<ZEBGetStartedViewController>(shared_from_this());
    statusObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        VXPairedDeviceRegistryStatusDidChange, nullptr, nullptr, [weak](const KQNotification& notification) {
            if (auto self = weak.lock()) self->veskaRegistryStatusChanged(notification);
        });
    didRegisterVXObserver_ = true;
}

// Clearing the token and the flag together makes a repeated call harmless and lets
// _registerVXObserver work again afterwards.
void ZEBGetStartedViewController::_unregisterVXObserver() {
    if (statusObserver_) KQNotificationCenter::defaultCenter().removeObserver(statusObserver_);
    statusObserver_.reset();
    didRegisterVXObserver_ = false;
}

void ZEBGetStartedViewController::veskaRegistryStatusChanged(const KQNotification& notification) {
    const KQValue status = notification.userInfo.get(VXPairedDeviceRegistryStatusKey);
    KQLogDefault(zeb_log(), "(Get Started Controller) VX Status Changed to %@", status);
    // A missing or non-numeric status becomes -1 and takes the last branch below, as status 1
    // does.
    const int64_t value = status.isNumber() ? status.integerValue() : -1;
    // Status 2 clears the busy flag, and 3 or 4 sets it. Any other value leaves the flag as it was
    // and only makes sure the observer is registered.
    if (value == kStatusReady)
        getStartedView()->setPairingInfrastructureIsBusy(false);
    else if (value == 3 || value == 4)
        getStartedView()->setPairingInfrastructureIsBusy(true);
    else
        presentUnpairingViewControllerAnimated(true);
}

void ZEBGetStartedViewController::viewWillAppear(bool animated) {
    UXNavigationController::viewWillAppear(animated);
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    const uint16_t compatibility = registry->compatibilityState();
    const int64_t status = registry->status();
    KQLogDefault(zeb_log(), "(Get Started Controller) compatibilityState %d status %d", int64_t(compatibility), status);
    // Compatibility states 2 and 3 add no observer, but one registered by init stays active. With
    // state 1 and status 1 both calls below ask for registration, and the second returns at once
    // because the flag is set.
    if (compatibility != 2 && compatibility != 3) {
        if (status == kStatusPairing) presentUnpairingViewControllerAnimated(false);
        KQLogDefault(zeb_log(), "(Get Started Controller) Waiting for VX to be ready (View Will Appear)...");
        _registerVXObserver();
    }
    // Sets the mode for the current size, since a page that never changes size gets no transition
    // callback.
    _setOrientationModeForSize(view()->bounds().size);
}

void ZEBGetStartedViewController::_setOrientationModeForSize(GRSize size) {
    // The compact landscape layout of the large phone.
    const bool compact = XKTCurrentScreenClass() == XKTScreenClass::Plus && size.height <= 415;
    // On a Plus screen a height of 414 gives mode 1 and a height of 736 gives mode 0. Other screen
    // classes give 0 at any height.
    getStartedView()->setMode(compact ? 1 : 0);
}

void ZEBGetStartedViewController::viewWillTransitionToSizeWithTransitionCoordinator(
    GRSize size, const UXTransitionCoordinatorRef& coordinator) {
    UXNavigationController::viewWillTransitionToSizeWithTransitionCoordinator(size, coordinator);
    // Uses the size being moved to, as the view's bounds may still hold the old one at this point.
    _setOrientationModeForSize(size);
}

void ZEBGetStartedViewController::viewDidAppear(bool animated) {
    UXNavigationController::viewDidAppear(animated);
    // Outside automated testing nothing more happens on appearing.
    if (!QDRZizaziAutomationManager::sharedManager()->isAutomatedTesting()) return;
    std::weak_ptr<ZEBGetStartedViewController> weak =
        std::static_pointer_cast<ZEBGetStartedViewController>(shared_from_this());
    // The block is keyed by the button name and holds the controller weakly, so a page closed
    // before it runs is neither kept alive nor called.
    UXAutomationManager::sharedManager()->executeBlockFromViewPath({{kAutomationButton,
                                                                     [weak] {
                                                                         if (auto self = weak.lock()) self->tappedStartInternal();
                                                                     }}},
                                                                   ZEBAutomationViewPath(className()));
}
