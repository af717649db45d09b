/*
 * Runs two setup pages that wait for something to happen on the watch. The reset notice starts a
 * timer when it appears, then looks for nearby watches and reports itself done at the first one
 * found. The property exchange page acts as a hold: receiving its delegate starts the wait for the
 * registry's configure state, after which it may ask the watch for language and locale before
 * telling the engine to release and skip it. Both pages keep one notification observer at a time,
 * and their callbacks hold the page weakly.
 */
#include "companion/setup/ZEBPropertyExchangePages.h"

#include "companion/setup/ZEBSetupController.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/core/KQClassHooks.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/proximity/ZMDiscoveryManager.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXAutomationManager.h"

// The needs-to-run answer is a fixed false, so a flow that asks before presenting passes over this
// page.
KQ_REGISTER_CLASS(ZEBResetWatchNoticeViewController)
KQ_REGISTER_CONFORMANCE(ZEBResetWatchNoticeViewController, XKTPathmateController)
KQ_REGISTER_CLASS_METHOD(ZEBResetWatchNoticeViewController, XKTPathmateControllerNeedsToRunSelector,
                         [](const KQArray&) { return KQValue(false); })
KQ_REGISTER_CLASS_METHOD(ZEBResetWatchNoticeViewController, UXAutomationDocumentationDescriptionSelector, [](const KQArray&) {
    return KQValue(std::string("ZEBResetWatchNoticeViewController.  Not really sure what this does"));
})
KQ_REGISTER_CLASS_METHOD(ZEBResetWatchNoticeViewController, UXAutomationSnagbookComponentSelector,
                         [](const KQArray&) { return KQValue(std::string("THIS IS THE SNAGBOOK COMPONENT")); })
KQ_REGISTER_CLASS_METHOD(ZEBResetWatchNoticeViewController, UXAutomationViewsAndActionsSelector,
                         [](const KQArray&) { return KQValue(ZEBAutomationPlaceholderToNextView()); })
KQ_REGISTER_CLASS_METHOD(ZEBResetWatchNoticeViewController, UXAutomationSubViewsSelector, [](const KQArray&) {
    return KQValue(ZEBAutomationDefaultSubViews("ZEBResetWatchNoticeViewController"));
})

KQ_REGISTER_CLASS(ZEBInitialProperyExchangeViewController)
KQ_REGISTER_CONFORMANCE(ZEBInitialProperyExchangeViewController, XKTPathmateController)
KQ_REGISTER_CLASS_METHOD(ZEBInitialProperyExchangeViewController, XKTPathmateControllerNeedsToRunSelector,
                         [](const KQArray&) { return KQValue(ZEBInitialProperyExchangeViewController::controllerNeedsToRun()); })
KQ_REGISTER_CLASS_METHOD(ZEBInitialProperyExchangeViewController, UXAutomationDocumentationDescriptionSelector,
                         [](const KQArray&) { return KQValue(std::string("Delay screen while IPE completes.")); })
KQ_REGISTER_CLASS_METHOD(ZEBInitialProperyExchangeViewController, UXAutomationSnagbookComponentSelector,
                         [](const KQArray&) { return KQValue(std::string("THIS IS THE SNAGBOOK COMPONENT")); })
KQ_REGISTER_CLASS_METHOD(ZEBInitialProperyExchangeViewController, UXAutomationViewsAndActionsSelector,
                         [](const KQArray&) { return KQValue(ZEBAutomationPlaceholderToNextView()); })
KQ_REGISTER_CLASS_METHOD(ZEBInitialProperyExchangeViewController, UXAutomationSubViewsSelector, [](const KQArray&) {
    return KQValue(ZEBAutomationDefaultSubViews("ZEBInitialProperyExchangeViewController"));
})

namespace {

std::string localized(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable");
}

constexpr uint64_t kResetNoticeStyle = 80;
constexpr double kDiscoveryLeeway = 0.1;

}  // namespace

// ---- reset notice

std::shared_ptr<ZEBResetWatchNoticeViewController> ZEBResetWatchNoticeViewController::init() {
    auto page = std::shared_ptr<ZEBResetWatchNoticeViewController>(new ZEBResetWatchNoticeViewController());
    page->_initOptinPage();
    page->setStyle(kResetNoticeStyle);
    return page;
}

// Covers a page destroyed without a viewDidDisappear. The timer, the observer and the discovery
// are released separately, since a page can go away before the timer fires, when only the first of
// them exists.
ZEBResetWatchNoticeViewController::~ZEBResetWatchNoticeViewController() {
    if (discoveryTimer_) discoveryTimer_->cancel();
    stopObserving();
    if (discovering_) ZMDiscoveryManager::sharedManager()->end();
}

std::optional<std::string> ZEBResetWatchNoticeViewController::titleString() { return localized("RESET_WATCHES"); }
std::optional<std::string> ZEBResetWatchNoticeViewController::detailString() { return localized("RESET_WATCHES_DETAIL"); }
std::optional<std::string> ZEBResetWatchNoticeViewController::learnMoreButtonTitle() { return localized("CONTINUE_SETUP"); }
std::optional<std::string> ZEBResetWatchNoticeViewController::imageResource() { return ZEBDeviceAssetPath("Screen-MagicCode"); }

// The wait starts anew with each appearance, and viewDidDisappear ends it, so discovery doesn't
// run on behalf of a page that is off screen.
void ZEBResetWatchNoticeViewController::viewDidAppear(bool animated) {
    XKTSetupOptinViewController::viewDidAppear(animated);
    beginDiscoveryTimer();
}

void ZEBResetWatchNoticeViewController::viewDidDisappear(bool animated) {
    XKTSetupOptinViewController::viewDidDisappear(animated);
    cancelDiscoveryTimer();
}

void ZEBResetWatchNoticeViewController::beginDiscoveryTimer() {
    // Clears an earlier timer, and any discovery it led to, so two appearances in a row can't
    // leave two timers running.
    cancelDiscoveryTimer();
    std::weak_ptr<ZEBResetWatchNoticeViewController> weak =
        std::static_pointer_cast<ZEBResetWatchNoticeViewController>(shared_from_this());
    discoveryTimer_ = KQTimerSource::create(KQQueue::main(), KQClockKind::Uptime, kDiscoveryDelay, 0, kDiscoveryLeeway);
    // The page owns the timer and the timer owns this handler, so a strong capture would be a
    // cycle that keeps the destructor from running.
    discoveryTimer_->setEventHandler([weak] {
        if (auto self = weak.lock()) self->startDiscovery();
    });
    discoveryTimer_->resume();
}

void ZEBResetWatchNoticeViewController::startDiscovery() {
    auto discovery = ZMDiscoveryManager::sharedManager();
    discovery->setSignalLimitOverride(ZMDiscoveryLimitZizazi);
    discovery->begin();
    // Remembers that begin() was called, so that cancelDiscoveryTimer or the destructor calls the
    // matching end().
    discovering_ = true;
    std::weak_ptr<ZEBResetWatchNoticeViewController> weak =
        std::static_pointer_cast<ZEBResetWatchNoticeViewController>(shared_from_this());
    discoveryObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        ZMDeviceWasDiscoveredNotification, nullptr, nullptr, [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->discoveredAdvertisingWatch();
        });
}

// Stops whatever stage the wait has reached: a pending timer, or a running discovery with its
// observer. Each step checks its own state, so calling this twice, or before anything started,
// does nothing more. The discovery manager is shared, which is why end() is called only if this
// page began discovery.
void ZEBResetWatchNoticeViewController::cancelDiscoveryTimer() {
    if (discoveryTimer_) discoveryTimer_->cancel();
    discoveryTimer_.reset();
    if (discovering_) ZMDiscoveryManager::sharedManager()->end();
    discovering_ = false;
    stopObserving();
}

void ZEBResetWatchNoticeViewController::stopObserving() {
    if (discoveryObserver_) KQNotificationCenter::defaultCenter().removeObserver(discoveryObserver_);
    discoveryObserver_.reset();
}

void ZEBResetWatchNoticeViewController::discoveredAdvertisingWatch() {
    // Observing stops first, so a second watch found nearby doesn't trigger another continue.
    // Discovery itself runs on until the page disappears or is destroyed.
    stopObserving();
    KQLogDefault(zeb_log(), "Discovered a nearby advertising watch, automatically continuing...");
    finish();
}

// Reports done at most once per page object. The flag is set before the delegate is called, so a
// call that comes back in here while the engine moves on returns at once.
void ZEBResetWatchNoticeViewController::finish() {
    if (reportedDone_) return;
    reportedDone_ = true;
    if (auto d = delegate()) d->pathmateControllerDone(shared_from_this());
}

// ---- initial property exchange

std::shared_ptr<ZEBInitialProperyExchangeViewController> ZEBInitialProperyExchangeViewController::init() {
    auto page = std::shared_ptr<ZEBInitialProperyExchangeViewController>(new ZEBInitialProperyExchangeViewController());
    page->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return page;
}

ZEBInitialProperyExchangeViewController::~ZEBInitialProperyExchangeViewController() { stopObserving(); }

// False when there is no app object, so callers then take the path without the language step.
bool ZEBInitialProperyExchangeViewController::activeWatchNeedsLanguageAndLocale() {
    auto app = ZEBPreferencesAppController::shared();
    return app && ZEBDeviceSupportsInitialPropertyExchange(app->activeWatch());
}

// In any state but configure the page must run, as the exchange isn't finished. In the configure
// state it runs only if the language step is both needed and still open: needed and not done gives
// !(false || false), which is true, while done or not needed gives false.
bool ZEBInitialProperyExchangeViewController::controllerNeedsToRun() {
    if (VXPairedDeviceRegistry::sharedInstance()->compatibilityState() != kConfigureState) return true;
    auto app = ZEBPreferencesAppController::shared();
    const bool languageDone = app && app->isLanguageAndLocaleFinished();
    return !(languageDone || !activeWatchNeedsLanguageAndLocale());
}

std::string ZEBInitialProperyExchangeViewController::localizedDescription() const {
    return localized("INITIAL_PROPERTY_EXCHANGE_HOLD_DESCRIPTION");
}

// The timing is begun and ended under this name, and the name is worked out afresh on each call.
// Both calls must get the same string for the timing to close, so the active watch's answer must
// not change in between.
std::string ZEBInitialProperyExchangeViewController::holdActivityIdentifier() const {
    return activeWatchNeedsLanguageAndLocale() ? "InitialPropertyExchange-LanguageLocale" : "InitialPropertyExchange";
}

// Always asks for a hold. Asking also starts the timing when metrics are being recorded, so this
// getter has a side effect despite being const.
std::optional<bool> ZEBInitialProperyExchangeViewController::holdBeforeDisplaying() const {
    if (QDRZizaziPerformanceMonitor::isRecordingMetrics()) QDRZizaziPerformanceMonitor::beginActivity(holdActivityIdentifier());
    return true;
}

// Receiving the delegate is what starts the wait. The delegate is stored first because the work
// below may release the hold through it before this method returns. The page must already be owned
// by a shared_ptr, so this can't be called from a constructor.
void ZEBInitialProperyExchangeViewController::setDelegate(std::weak_ptr<XKTPathmateControllerDelegate> delegate) {
    ZEBPathmateController::setDelegate(std::move(delegate));
    std::weak_ptr<ZEBInitialProperyExchangeViewController> weak =
        std::static_pointer_cast<ZEBInitialProperyExchangeViewController>(shared_from_this());
    // A second call replaces the earlier observer instead of adding one, so a state change isn't
    // handled twice.
    stopObserving();
    compatibilityObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        VXPairedDeviceRegistryDeviceDidEnterCompatibilityStateNotification, nullptr, nullptr,
        [weak](const KQNotification& notification) {
            if (auto self = weak.lock()) self->enteredCompatibilityState(notification);
        });
    // The state is read after the observer is in place. Read the other way round, a change falling
    // between the two steps would go unnoticed and the hold would last.
    if (VXPairedDeviceRegistry::sharedInstance()->compatibilityState() == kConfigureState) {
        stopObserving();
        KQLogDefault(zeb_log(), "IPE determined VX is in Config state, continuing...");
        completedInitialProperyExchangePhase();
    } else {
        KQLogDefault(zeb_log(), "IPE has begun observing for Compatibility State Changes");
    }
}

void ZEBInitialProperyExchangeViewController::stopObserving() {
    if (compatibilityObserver_) KQNotificationCenter::defaultCenter().removeObserver(compatibilityObserver_);
    compatibilityObserver_.reset();
}

// States other than configure are only logged and the wait goes on. On configure the observer goes
// first, so a repeated notification can't ask the watch or release the hold a second time.
void ZEBInitialProperyExchangeViewController::enteredCompatibilityState(const KQNotification& notification) {
    const int64_t state = notification.userInfo.get(VXPairedDeviceRegistryCompatibilityStateKey).integerValue();
    KQLogDefault(zeb_log(), "IPE: Entered Compatibility State: %d", state);
    if (state != kConfigureState) return;
    stopObserving();
    completedInitialProperyExchangePhase();
}

// Reached from setDelegate when the state already holds, or from the notification later. A watch
// without the language step releases the hold at once; otherwise the release waits for the watch's
// answer.
void ZEBInitialProperyExchangeViewController::completedInitialProperyExchangePhase() {
    if (activeWatchNeedsLanguageAndLocale())
        tellWatchToDoLanguageAndLocalePrep();
    else
        completedHoldTasks();
}

void ZEBInitialProperyExchangeViewController::tellWatchToDoLanguageAndLocalePrep() {
    auto app = ZEBPreferencesAppController::shared();
    auto controller = app ? app->zizaziController() : nullptr;
    // Without the app object or its setup link nothing is sent, and this method returns with the
    // hold still in place.
    if (!controller) {
        KQLogError(zeb_log(), "No setup link to ask the watch for its language and locale");
        return;
    }
    std::weak_ptr<ZEBInitialProperyExchangeViewController> weak =
        std::static_pointer_cast<ZEBInitialProperyExchangeViewController>(shared_from_this());
    controller->tellWatchLanguagesAndLocaleWithCompletion([weak](uint16_t result) {
        KQLogDefault(zeb_log(), "watchDidSelectLanguageAndLocale %@", KQValue(int64_t(result)));
        // The answer is moved to the main queue before the page is touched. The page is looked up
        // only there, so one that has gone away in the meantime is simply skipped.
        KQQueue::main()->async([weak, result] {
            if (auto self = weak.lock()) self->watchDidSelectLanguageAndLocale(result);
        });
    });
}

// The result code is logged on arrival and not examined here; what counts is whether the answer
// still fits the current state. That is checked again because the active watch or an update may
// have changed since the question was sent.
void ZEBInitialProperyExchangeViewController::watchDidSelectLanguageAndLocale(uint16_t) {
    auto app = ZEBPreferencesAppController::shared();
    // An answer while the watch updates, or for a watch that no longer needs it, keeps the hold.
    if (!activeWatchNeedsLanguageAndLocale() || (app && app->isUpdatingTrovikInSetupFlow())) {
        KQLogError(zeb_log(), "Unexpected language and locale answer: the hold stays");
        return;
    }
    // Background tasks start before the release, while the hold is still on. If the delegate isn't
    // a ZEBSetupController the cast gives null and they are skipped, but the hold is released all
    // the same.
    if (auto engine = std::dynamic_pointer_cast<ZEBSetupController>(delegate())) engine->startPostPairingBackgroundTasks();
    completedHoldTasks();
}

// Both paths end here. The timing is closed first, so it doesn't include the work the engine does
// once the hold is gone.
void ZEBInitialProperyExchangeViewController::completedHoldTasks() {
    endPerformancePhases();
    if (auto d = delegate()) d->pathmateControllerReleaseHoldAndSkip(shared_from_this());
}

void ZEBInitialProperyExchangeViewController::endPerformancePhases() {
    if (!QDRZizaziPerformanceMonitor::isRecordingMetrics()) return;
    const std::string name = holdActivityIdentifier();
    // A value is reported only if endActivity returns one; with no duration, nothing is pushed.
    if (auto seconds = QDRZizaziPerformanceMonitor::endActivity(name))
        QDRZizaziAggregateReporter::pushTimingNamedWithValue(name, *seconds);
}
