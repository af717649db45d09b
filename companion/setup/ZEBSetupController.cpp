/*
 * Drives watch setup as a chain of pages in one navigation controller. run() picks the first page
 * from the mode; when a page reports that it is done, the page order mapping is followed to the
 * next page that needs to run. That page is pushed at once or held off until it releases its hold,
 * and the watch is told to follow along. pathmateControllers_ records the page objects behind the
 * navigation stack, so code that pushes, pops, inserts or removes a page has to keep both in step.
 * Page classes are looked up by name, and a class that cannot be found is logged or passed over.
 */
#include "companion/setup/ZEBSetupController.h"

#include "platform/companionsettings/XKTMigration.h"
#include "platform/companionsettings/XKTMultipleWatchMigrationView.h"

#include "companion/shell/ZEBRegistryDispatcher.h"

#include <array>
#include <cmath>
#include <set>

#include "companion/camerapairing/ZEBWristAttributeVisualDetector.h"
#include "companion/internal/ZEBInternalUserStudyAssetManager.h"
#include "companion/setup/ZEBBackupManager.h"
#include "companion/setup/ZEBMigrationChoiceSetupController.h"
#include "companion/setup/ZEBOrvaneIDSilentSignIn.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBRegistryDispatcher.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/core/KQClassHooks.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/kits/setupsupport/QDRZizaziMagicCode.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXAppearance.h"
#include "platform/settingskit/XKTPillButton.h"
#include "platform/ui/UXScrollView.h"

KQ_REGISTER_CLASS(ZEBPathmateNavigationController)

namespace {

KQLogHandle setupLog() { return zeb_setup_log(); }

std::string localized(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable");
}

std::string nameOf(const std::shared_ptr<KQObject>& object) { return object ? object->className() : "(null)"; }

// Gives a borrowed pointer that is valid while the caller's shared_ptr lives. It is null for a
// null object and for one that does not implement the page contract, so callers test it first.
XKTPathmateController* pageOf(const std::shared_ptr<KQObject>& object) {
    return dynamic_cast<XKTPathmateController*>(object.get());
}

// Subclasses match too. A class name that is not registered matches nothing, so a table may name
// pages that a build does not contain.
bool isKindOfClassNamed(const std::shared_ptr<KQObject>& object, const char* name) {
    const KQClass* cls = KQClass::named(name);
    return object && cls && object->isKindOfClass(cls);
}


// Maps a page class to the number told to the watch and, as a phase, to the registry. The first
// match wins and subclasses match as well, so a subclass has to stand before its base class.
// Several classes may share a number, as the wrist and restore pages share 4.
struct PageType {
    const char* className;
    uint64_t type;
    // Zero means that classifying the page emits no trace point.
    uint32_t traceCode;
};

// In the order the classification tests them.
constexpr std::array<PageType, 24> kPageTypes{{
    {"ZEBTrovikCaptureViewController", 2, 0},
    {"ZEBTermsConditionsController", 3, 733610136},
    {"ZEBPathmateWristSelectionController", 4, 0},
    {"ZEBCrownOrientationChoiceViewController", 27, 0},
    {"ZEBVokraOptinViewController", 5, 733610160},
    {"ZEBDiagnosticsOptinViewController", 6, 733610168},
    {"ZEBLocationOptinViewController", 7, 733610164},
    {"ZEBPasscodeChoiceViewController", 8, 0},
    {"ZEBPasscodeCreateComplexViewController", 14, 733610172},
    {"ZEBPasscodeCreateViewController", 9, 733610172},
    {"ZEBSetupFinishedViewController", 10, 733610180},
    {"ZEBOrvaneIDLoginViewController", 11, 733610152},
    {"ZEBPasscodeAdvancedViewController", 13, 0},
    {"ZEBUnlockConfirmationViewController", 15, 733610176},
    {"ZEBUnlockPlaceholderViewController", 15, 733610176},
    {"ZEBRestoreSelectionViewController", 4, 0},
    {"ZEBTocksetAppsChoiceViewController", 19, 0},
    {"ZEBPaymentSetupController", 20, 0},
    {"ZEBUnifiedOptinFYIViewController", 22, 0},
    {"ZEBHealthChoiceViewController", 23, 0},
    {"ZEBHealthStatsViewController", 24, 0},
    {"ZEBHealthGoalViewController", 25, 0},
    {"ZEBSpinnerPageController", 28, 0},
    {"FPQPage", 26, 0},
}};

// Pages that exist on the companion alone. The watch is not told to push or pop for them, though
// the registry still hears of the phase. A new page without a counterpart on the watch belongs in
// this list.
constexpr std::array<const char*, 10> kNotMirrored{
    "FPQPage",
    "ZEBCrownOrientationChoiceViewController",
    "ZEBPathmateWristSelectionController",
    "ZEBRestoreSelectionViewController",
    "ZEBTrovikCaptureViewController",
    "ZEBSpinnerPageController",
    "ZEBResetWatchNoticeViewController",
    "ZEBMigrationChoiceSetupController",
    "ZEBMigrationHoldScreenViewController",
    "ZEBInternalUserStudyViewController",
};

// Pages after which going back returns to the wrist (or restore) choice.
constexpr std::array<const char*, 4> kWristJugglingPages{
    "ZEBTermsConditionsController", "FPQPage", "ZEBRestoreSelectionViewController",
    "ZEBCrownOrientationChoiceViewController"};

constexpr uint32_t kPushTracePoint = 733610128;
constexpr uint32_t kPopTracePoint = 733610132;
// Used in two ways by the reset prompt: counted by the aggregate reporter when a paired watch is
// unpaired, or passed to the app's reset when there is no paired watch.
constexpr uint64_t kStartOverEvent = 20;
constexpr const char kPreserveESIMOption[] = "BDE85C67-0FDD-4A95-A9B9-3CB5DD0C06A2";

// Holds the mapping a test puts in place of the real one. The static bool registers the reset hook
// once, on the first call, and the hook clears the provider so that one test's page order does not
// reach the next.
std::function<ZEBPathmateFlowMapping()>& mappingOverride() {
    static std::function<ZEBPathmateFlowMapping()> provider;
    static const bool hooked = [] {
        kq::detail::addTestResetHook([] { provider = nullptr; });
        return true;
    }();
    (void)hooked;
    return provider;
}

// Asked anew for each lookup and returned by value, so a replaced provider takes effect at the
// next page change while a walk in progress keeps its own copy.
ZEBPathmateFlowMapping flowMapping() {
    const auto& provider = mappingOverride();
    return provider ? provider() : ZEBSetupController::pathmateFlowMapping();
}

}  // namespace

void ZEBSetupController::_setPathmateFlowMappingForTesting(std::function<ZEBPathmateFlowMapping()> provider) {
    mappingOverride() = std::move(provider);
}

// Returns the number of the first table entry the page matches, and 1 with a logged warning when
// none does. Type 15 turns into 16 if the page's class answers isMandatory with true. Classifying
// can emit a trace point, so calling this just to look leaves a mark in the trace.
uint64_t ControllerTypeForViewController(const std::shared_ptr<KQObject>& page) {
    for (const PageType& entry : kPageTypes) {
        if (!isKindOfClassNamed(page, entry.className)) continue;
        if (entry.traceCode) KQTracePoint(entry.traceCode, 0, 0, 0, 0);
        if (entry.type == 15 && KQClassHooks::performClassSelector(page->objectClass(), "isMandatory").boolValue())
            return 16;
        return entry.type;
    }
    KQLogDefault(setupLog(), "Warning: We aren't correctly mapping ControllerTypeForViewController (%@ %@)",
                 page ? page->description() : std::string("(null)"), nameOf(page));
    return 1;
}

// ---- the setup navigation controller

std::shared_ptr<ZEBPathmateNavigationController> ZEBPathmateNavigationController::init() {
    auto navigation = std::shared_ptr<ZEBPathmateNavigationController>(new ZEBPathmateNavigationController());
    navigation->_initWithRootViewController(nullptr);
    return navigation;
}

// The base class pops first and the engine is told afterwards, so when the engine asks for the top
// page it already sees the one uncovered. The engine may be told of a null page if nothing was
// popped.
std::shared_ptr<UXViewController> ZEBPathmateNavigationController::popViewControllerAnimatedCompletion(
    bool animated, std::function<void()> completion) {
    auto popped = ZEBNavigationController::popViewControllerAnimatedCompletion(animated, std::move(completion));
    if (pathmateNavDelegate_) pathmateNavDelegate_->popViewController(popped);
    return popped;
}

// ---- creation and teardown

std::shared_ptr<ZEBSetupController> ZEBSetupController::init(std::weak_ptr<ZEBSetupControllerHost> host) {
    return initWithMode(1, std::move(host));
}

// The mode decides where run() begins: 1 at the capture page, 2 at the reset notice, 3 and 5 at
// the finished page, 4 with migration. Any other value pushes no page.
std::shared_ptr<ZEBSetupController> ZEBSetupController::initWithMode(uint64_t mode,
                                                                     std::weak_ptr<ZEBSetupControllerHost> host) {
    auto engine = std::shared_ptr<ZEBSetupController>(new ZEBSetupController());
    engine->mode_ = mode;
    engine->host_ = std::move(host);
    auto navigation = ZEBPathmateNavigationController::init();
    navigation->view()->setBackgroundColor(UXColor::blackColor());
    navigation->view()->setTintColor(XKTSetupTintColor());
    navigation->setDelegate(std::static_pointer_cast<UXNavigationControllerDelegate>(engine));
    // A raw pointer: the navigation controller does not keep the engine alive through it, so the
    // engine's destructor has to clear it.
    navigation->setPathmateNavDelegate(engine.get());
    navigation->navigationBar()->setBarStyle(1);
    ZEBStyleSetupNavigationBar(navigation->navigationBar());
    // Set on the class and not on this one bar. blockGoingBackFromCurrentController() depends on
    // back items that run an action of their own.
    UXNavigationBar::_setUseCustomBackButtonAction(true);
    // Control state 5: normal, highlighted and selected.
    UXAppearance::setValueForKey(UXBarButtonItem::kqClass(), {ZEBPathmateNavigationController::kqClass()},
                                 "titleFont:5", KQValue(std::static_pointer_cast<const KQObject>(XKTFontWithSize(16))));
    engine->navigationController_ = navigation;
    KQLogDefault(setupLog(), "SetupController initialized (%p)", engine.get());
    return engine;
}

namespace {

// A setup run's payment registration ends with the run; the holder is found by name.
void endPaymentRegistrationTransaction() {
    // Does nothing when the class is absent or does not answer the selector, so run() and the
    // destructor can call it without asking whether payment was ever set up.
    const KQClass* holder = KQClass::named("ZEBPaymentRegistrationController");
    if (holder && KQClassHooks::classRespondsToSelector(holder, "endRegistrationTransaction"))
        KQClassHooks::performClassSelector(holder, "endRegistrationTransaction");
}

}  // namespace

// Weak pointers to the engine have already expired here, so blocks still queued find nothing to
// act on. What remains is to stop timers and observers and to cut the raw pointer the navigation
// controller holds.
ZEBSetupController::~ZEBSetupController() {
    KQLogDefault(setupLog(), "SetupController deallocating (%p)", this);
    endPaymentRegistrationTransaction();
    deferredHoldBlock_ = nullptr;
    cleanupHoldWaitTimer();
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
    for (const auto& token : updateObservers_) KQNotificationCenter::defaultCenter().removeObserver(token);
    if (turnboltDelayAfterUpdateTimer_) turnboltDelayAfterUpdateTimer_->cancel();
    _stopObservingLockStatus();
    ZEBPerformIfAnswered(pairingController_, "invalidateTimers");
    pairingController_.reset();
    if (navigationController_) {
        // Cleared before the view goes, because the navigation controller may be held elsewhere
        // and outlive the engine; a later pop would otherwise call into a destroyed object.
        navigationController_->setPathmateNavDelegate(nullptr);
        if (auto view = navigationController_->viewIfLoaded()) view->removeFromSuperview();
    }
    pathmateControllers_.clear();
}

const std::shared_ptr<ZEBWristAttributeVisualDetector>& ZEBSetupController::visualDetector() {
    if (!detector_) detector_ = ZEBWristAttributeVisualDetector::init();
    return detector_;
}

void ZEBSetupController::reloadAppearance() { ZEBStyleSetupNavigationBar(navigationController_->navigationBar()); }

// ---- pages

void ZEBSetupController::_setDelegateOf(const std::shared_ptr<KQObject>& page) {
    // Objects that do not implement the page contract are passed over. The call needs
    // shared_from_this(), so it must not be reached from the constructor or destructor.
    auto* contract = pageOf(page);
    if (!contract) return;
    KQLogDefault(setupLog(), "<Set Delegate - %s>", nameOf(page));
    contract->setDelegate(std::static_pointer_cast<ZEBSetupController>(shared_from_this()));
    KQLogDefault(setupLog(), "</Set Delegate - %s>", nameOf(page));
}

// Creates the page and makes the engine its delegate before anyone else sees it. A null class, or
// one that creates nothing, is logged and gives null, so callers have to be ready for no page.
std::shared_ptr<KQObject> ZEBSetupController::_makePage(const KQClass* pageClass) {
    auto page = pageClass ? pageClass->create() : nullptr;
    if (!page) {
        KQLogError(setupLog(), "Error: no setup page of class %{public}@ can be made", pageClass ? pageClass->name() : "(null)");
        return nullptr;
    }
    _setDelegateOf(page);
    // Remembered because passcodeCreationFailed() uses this page's class to find its way back to
    // the choice.
    if (pageClass->name() == "ZEBPasscodeChoiceViewController") passcodeChoiceController_ = page;
    return page;
}

std::shared_ptr<KQObject> ZEBSetupController::_makePageNamed(const std::string& className) {
    const KQClass* pageClass = KQClass::named(className);
    if (!pageClass) {
        KQLogError(setupLog(), "Error: no setup page of class %{public}@ can be made", className);
        return nullptr;
    }
    return _makePage(pageClass);
}

// A page that says it answers with a view controller is asked for it, and that answer may be null;
// otherwise the page has to be a view controller itself. _pushPathmateController() treats the two
// kinds of null differently.
std::shared_ptr<UXViewController> ZEBSetupController::_viewControllerForPathmateController(
    const std::shared_ptr<KQObject>& page) {
    auto* contract = pageOf(page);
    if (contract && contract->answersViewController()) return contract->viewController();
    return std::dynamic_pointer_cast<UXViewController>(page);
}

std::shared_ptr<KQObject> ZEBSetupController::topPathmateController() const {
    return pathmateControllers_.empty() ? nullptr : pathmateControllers_.back();
}

bool ZEBSetupController::pathmateControllerIsBeingHeldOff(const std::shared_ptr<KQObject>& page) const {
    return page && page == nextControllerAfterHold_;
}

// ---- state the app object asks about

bool ZEBSetupController::hasStartedPairing() const {
    // An empty stack means no. If the capture page stands alone, that page is asked, because
    // pairing can begin while it is still showing. Anything else on the stack means the flow has
    // moved past the start.
    const auto& stack = navigationController_->viewControllers();
    if (stack.empty()) return false;
    if (stack.size() == 1 && stack.front()->className() == "ZEBTrovikCaptureViewController")
        return ZEBPerformIfAnswered(stack.front(), "hasStartedPairing").boolValue();
    return true;
}

bool ZEBSetupController::isAlreadyPaired() const {
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    const auto paired = registry->getPairedDevices();
    const int64_t status = registry->status();
    KQLogDefault(setupLog(), "Paired Devices %@ Status %@", KQFormat("%zu", paired.size()), KQFormat("%lld", status));
    return status == 2 && !paired.empty();
}

// Both conditions are needed: the sync of the watch paired before must be complete, and the
// registry must have room for one more. run() uses this to allow a fresh flow although a watch is
// already paired.
bool ZEBSetupController::canPairAgain() const {
    return QDRZizaziIsTwinSyncComplete() &&
           VXPairedDeviceRegistry::sharedInstance()->pairedDeviceCountIsLessThanMaxPairedDevices();
}

// ---- run

void ZEBSetupController::_firstPagePush(const std::shared_ptr<KQObject>& page) {
    // Pushes without animation, without a hold and without telling the watch. A null page is
    // ignored, so the result of _makePageNamed() can be passed in directly.
    if (!page) return;
    _setDelegateOf(page);
    auto controller = _viewControllerForPathmateController(page);
    if (!controller) return;
    controller->navigationItem()->setBackButtonTitle(localized("BACK"));
    std::weak_ptr<ZEBSetupController> weak = std::static_pointer_cast<ZEBSetupController>(shared_from_this());
    auto push = [weak, page, controller] {
        auto self = weak.lock();
        if (!self) return;
        self->navigationController_->pushViewControllerAnimated(controller, false);
        self->pathmateControllers_.push_back(page);
    };
    // A push in the middle of a transition waits for that transition to end. The page joins
    // pathmateControllers_ inside the same block, so both lists change together; the block holds
    // the page strongly and keeps it alive until then.
    auto coordinator = navigationController_->transitionCoordinator();
    if (!navigationController_->viewControllers().empty() && coordinator)
        coordinator->animateAlongsideTransitionCompletion(nullptr, [push](const auto&) { push(); });
    else
        push();
}

// Clears what an earlier run may have left, registers for the passcode and watch-ready
// notifications, and then chooses the first pages from the mode. The observers stay registered
// until the destructor removes them.
void ZEBSetupController::run() {
    ZEBInternalUserStudyAssetManager::clearVideoFile();
    endPaymentRegistrationTransaction();
    std::weak_ptr<ZEBSetupController> weak = std::static_pointer_cast<ZEBSetupController>(shared_from_this());
    auto& center = KQNotificationCenter::defaultCenter();
    observers_.push_back(center.addObserverForName(QDRZizaziDidFailToCreatePasscodeNotification, nullptr, nullptr,
                                                   [weak](const KQNotification&) {
                                                       if (auto self = weak.lock()) self->passcodeCreationFailed();
                                                   }));
    observers_.push_back(center.addObserverForName(QDRZizaziDidCompletePasscodeCreationNotification, nullptr, nullptr,
                                                   [weak](const KQNotification&) {
                                                       if (auto self = weak.lock()) self->passcodeCreationComplete();
                                                   }));
    observers_.push_back(center.addObserverForName(QDRZizaziWatchReadyNotification, nullptr, KQQueue::main(),
                                                   [weak](const KQNotification& notification) {
                                                       if (auto self = weak.lock()) self->trovikReadyForSetup(notification);
                                                   }));
    const bool alreadyPaired = isAlreadyPaired();
    // Decides whether mode 1 may start from the capture page. With one watch paired and its sync
    // unfinished, alreadyPaired is true and canPairAgain() false, so fresh is false; mode 1 then
    // becomes 3 below and the finished page opens for the existing watch.
    const bool fresh = !alreadyPaired || canPairAgain();
    auto app = host();
    if (mode_ == 1) {
        pairingController_ = _makePageNamed("ZEBTrovikCaptureViewController");
        if (fresh) _firstPagePush(pairingController_);
        // Rebuilds the pages that should lie under the update page: the finished page if the watch
        // is already paired, else the wrist choice, on top of the capture page in a fresh run.
        if (app && app->isUpdatingTrovikInSetupFlow()) {
            if (auto zizazi = app->zizaziController()) zizazi->beginSetupTransaction();
            if (alreadyPaired) {
                auto finished = _makePageNamed("ZEBSetupFinishedViewController");
                ZEBPerformIfAnswered(finished, "continueTwinSync");
                _firstPagePush(finished);
            } else {
                _firstPagePush(_makePageNamed("ZEBPathmateWristSelectionController"));
            }
            // The app came back while the watch updates in setup: the update page goes over these pages, and the
            // window stays hidden until it is up, so they never flash.
            KQLogDefault(setupLog(), "Resuming the watch update of this setup flow");
            auto window = UXApplication::sharedApplication()->keyWindow();
            if (window) window->setAlpha(0);
            // Waits for the next turn of the main queue, so run() has returned before the update
            // page is displayed over the pages pushed above. The window becomes visible again in
            // the completion.
            KQQueue::main()->async([weak, window] {
                auto self = weak.lock();
                if (!self) return;
                self->displayUpdateControllerAnimatedCompletion(false, [window] {
                    if (window) window->setAlpha(1);
                });
            });
            return;
        }
        if (fresh) {
            KQLogDefault(setupLog(), "Fresh run of pathmate.");
            return;
        }
        mode_ = 3;
    }
    switch (mode_) {
    case 2:
        _firstPagePush(_makePageNamed("ZEBResetWatchNoticeViewController"));
        break;
    case 3:
    case 5: {
        KQLogDefault(setupLog(), "Paired sync complete: %@", std::string(QDRZizaziIsTwinSyncComplete() ? "YES" : "NO"));
        // The attribute controller gets the active watch, or null without an app object, before
        // the finished page is made, so the page does not start with the traits of another device.
        QDRZizaziWatchAttributeController::sharedDeviceController()->setDevice(app ? app->activeWatch() : nullptr);
        auto finished = _makePageNamed("ZEBSetupFinishedViewController");
        ZEBPerformIfAnswered(finished, "continueTwinSync");
        // promptWhetherToResetPairing() unpairs scannedDevice_. No watch was scanned in this mode,
        // so the active paired one takes that place.
        scannedDevice_ = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
        _firstPagePush(finished);
        break;
    }
    case 4:
        // Internal installs with more than one watch that can move here: the user picks them first.
        if (QDRIsInternalInstall() && XKTTestMultipleMigrationChoice() && ZEBMigrationChoiceSetupController::controllerNeedsToRun()) {
            KQLogDefault(setupLog(), "Several watches can migrate: offering the choice");
            _firstPagePush(_makePageNamed("ZEBMigrationChoiceSetupController"));
            break;
        }
        KQLogDefault(setupLog(), "Single Watch; migrating because of user action!");
        // Migration starts before the hold page is pushed. The flow goes on when
        // didBeginMigrationSync() is called, which sets mode 5 and moves to the finished page.
        XKTMigrateDevices(XKTMigrationDevices());
        _firstPagePush(_makePageNamed("ZEBMigrationHoldScreenViewController"));
        break;
    default:
        break;
    }
}

void ZEBSetupController::didBeginMigrationSync() {
    mode_ = 5;
    KQLogDefault(setupLog(), "didBeginMigrationSync From %@ to ZEBSetupFinishedViewController", nameOf(topPathmateController()));
    _pathmateControllerDoneNextControllerClassNextController(topPathmateController(),
                                                             KQClass::named("ZEBSetupFinishedViewController"), nullptr);
}

// ---- the next page

std::shared_ptr<KQObject> ZEBSetupController::_controllerFollowingControllerClass(const KQClass* pageClass) {
    // Follows the mapping until a page needs to run. With A to B to C to D, B removed by the
    // modified flow and C not needed, the page after A is D. Null means the flow ends: the mapping
    // has no further entry, it loops, or it names a class that cannot serve as a page.
    const ZEBPathmateFlowMapping mapping = flowMapping();
    auto automation = QDRZizaziAutomationManager::sharedManager();
    std::set<std::string> visited;
    std::string current = pageClass ? pageClass->name() : std::string();
    while (true) {
        auto entry = mapping.find(current);
        if (entry == mapping.end()) return nullptr;
        const ZEBPathmateNextPage& next = entry->second;
        // A page order that returns to a page it already passed (setup bundles can map one) ends the flow.
        if (!visited.insert(next.className).second) {
            KQLogError(setupLog(), "Error: the setup page order loops back to %@; ending the flow.", next.className);
            return nullptr;
        }
        // A page the modified flow removes is passed before its class is looked up: the build may lack it.
        if (automation->isUsingModifiedFlow() && automation->isClassRemoved(next.className)) {
            current = next.className;
            continue;
        }
        if (!next.pageClass || !KQClassHooks::conformsTo<XKTPathmateController>(next.pageClass)) {
            KQLogError(setupLog(), "Error: Controller %@ didn't conform to 'XKTPathmateController' protocol.",
                       next.className);
            return nullptr;
        }
        // Classes are asked whether they need to run before any instance exists, so pages that are
        // passed over are never created.
        if (_classNeedsToRun(next.pageClass)) return _makePage(next.pageClass);
        current = next.className;
    }
}

// The first selector receives this engine as its argument, which lets a page class decide from the
// state of the run; the second takes nothing.
bool ZEBSetupController::_classNeedsToRun(const KQClass* pageClass) {
    // The delegate-taking test first; a class that answers neither runs.
    if (KQClassHooks::classRespondsToSelector(pageClass, ZEBPathmateControllerNeedsToRunForDelegateSelector))
        return KQClassHooks::performClassSelector(pageClass, ZEBPathmateControllerNeedsToRunForDelegateSelector,
                                                  {KQValue(std::static_pointer_cast<KQObject>(shared_from_this()))})
            .boolValue();
    if (KQClassHooks::classRespondsToSelector(pageClass, XKTPathmateControllerNeedsToRunSelector))
        return KQClassHooks::performClassSelector(pageClass, XKTPathmateControllerNeedsToRunSelector).boolValue();
    return true;
}

// Gives the named page if it needs to run, else the first page after it that does. Null therefore
// means that neither the class nor anything behind it has work to do, or that the page could not
// be made.
std::shared_ptr<KQObject> ZEBSetupController::_controllerForClass(const KQClass* pageClass) {
    if (!pageClass) return nullptr;
    return _classNeedsToRun(pageClass) ? _makePage(pageClass) : _controllerFollowingControllerClass(pageClass);
}

void ZEBSetupController::pathmateControllerDone(const std::shared_ptr<KQObject>& page) {
    _pathmateControllerDoneNextControllerClassNextController(page, nullptr, nullptr);
}

void ZEBSetupController::pathmateControllerDoneNextControllerClass(const std::shared_ptr<KQObject>& page,
                                                                   const KQClass* nextClass) {
    _pathmateControllerDoneNextControllerClassNextController(page, nextClass, nullptr);
}

void ZEBSetupController::pathmateControllerDoneTransitionToMode(const std::shared_ptr<KQObject>& page, uint64_t mode) {
    mode_ = mode;
    pathmateControllerDone(page);
}

// The next page is chosen in a fixed order: a page handed in, then the class named by the caller,
// then whatever the mapping puts after the finished page.
void ZEBSetupController::_pathmateControllerDoneNextControllerClassNextController(
    const std::shared_ptr<KQObject>& page, const KQClass* nextClass, const std::shared_ptr<KQObject>& nextController) {
    KQLogDefault(setupLog(), "Controller Done: %{public}@ -> Next: %{public}@", nameOf(page),
                 std::string(nextClass ? nextClass->name() : "(null)"));
    auto automation = QDRZizaziAutomationManager::sharedManager();
    if (nextClass && automation->isUsingModifiedFlow()) {
        const ZEBPathmateFlowMapping mapping = flowMapping();
        std::set<std::string> visited;
        // Replaces a removed class with its successor in the mapping, with the visited set
        // guarding against a circle. If the chain runs out, nextClass becomes null and the choice
        // falls back to the page that follows the finished one.
        while (nextClass && automation->isClassRemoved(nextClass->name()) && visited.insert(nextClass->name()).second) {
            auto entry = mapping.find(nextClass->name());
            nextClass = entry == mapping.end() ? nullptr : entry->second.pageClass;
        }
    }
    std::shared_ptr<KQObject> next = nextController;
    if (!next && nextClass) {
        next = _controllerForClass(nextClass);
        // A class named outright is shown even when neither it nor a later page says it needs to
        // run; a caller's explicit request outranks that test.
        if (!next) next = _makePage(nextClass);
    } else if (!next) {
        next = _controllerFollowingControllerClass(page ? page->objectClass() : nullptr);
    }
    if (!next) return;  // the finished page ends the flow itself
    auto* contract = pageOf(next);
    // A page that gives no answer about holding counts as not holding and is pushed straight away.
    if (contract && contract->holdBeforeDisplaying().value_or(false)) {
        KQLogDefault(setupLog(), "Holding: %{public}@", nameOf(next));
        pathmateControllerHoldBeforePresentingPathmateController(page, next);
    } else {
        KQLogDefault(setupLog(), "Pushing: %{public}@", nameOf(next));
        _transitionFromPathmateControllerToPathmateController(page, next);
    }
}

// ---- transitions and mirroring

void ZEBSetupController::_transitionFromPathmateControllerToPathmateController(const std::shared_ptr<KQObject>&,
                                                                               const std::shared_ptr<KQObject>& to) {
    // In this flow, the next page is dropped here: it is neither pushed nor recorded, and neither
    // the watch nor the registry is told.
    if (isMoRAVAFlow_) {
        KQLogDefault(setupLog(), "We're in MoRAVA flow. Holding controller pushes.");
        return;
    }
    _pushTrovikPathmateController(to);
    _pushPathmateController(to);
    // Read after the push, so the last entry is the new page and the one before it is the page the
    // user would go back to.
    auto previous = pathmateControllers_.size() >= 2 ? pathmateControllers_[pathmateControllers_.size() - 2] : nullptr;
    // Either side can forbid the way back: the new page may refuse to be left, or the earlier page
    // to be returned to. An explicit false is needed for that.
    auto* page = pageOf(to);
    auto* before = pageOf(previous);
    if ((page && page->controllerAllowsNavigatingBackFrom() == false) ||
        (before && before->controllerAllowsNavigatingBackTo() == false))
        blockGoingBackFromCurrentController();
}

// A page that answers with a null view controller has nothing to show and counts as done at once,
// so the flow moves on past it. An object that is no view controller and offers none is logged as
// an error, and the flow stays where it is.
void ZEBSetupController::_pushPathmateController(const std::shared_ptr<KQObject>& page) {
    auto* contract = pageOf(page);
    std::shared_ptr<UXViewController> controller;
    if (contract && contract->answersViewController()) {
        controller = contract->viewController();
        if (!controller) {
            pathmateControllerDone(page);
            return;
        }
    } else {
        controller = std::dynamic_pointer_cast<UXViewController>(page);
        if (!controller) {
            KQLogError(setupLog(), "Error: setup page %@ has no view controller", nameOf(page));
            return;
        }
    }
    // Recorded before the push, because _afterShow() compares the last entries of this list once
    // the page is on screen.
    pathmateControllers_.push_back(page);
    navigationController_->pushViewControllerAnimated(controller, true);
}

bool ZEBSetupController::_controllerShouldMirrorToTrovik(const std::shared_ptr<KQObject>& page) {
    for (const char* name : kNotMirrored)
        if (isKindOfClassNamed(page, name)) return false;
    return true;
}

// The watch is told to follow unless a migration runs, the page belongs to the companion alone, or
// there is no zizazi controller. The registry hears of the new phase in each of these cases.
void ZEBSetupController::_pushTrovikPathmateController(const std::shared_ptr<KQObject>& page) {
    KQTracePoint(kPushTracePoint, 0, 0, 0, 0);
    const uint64_t type = ControllerTypeForViewController(page);
    auto app = host();
    auto zizazi = app ? app->zizaziController() : nullptr;
    if (!isMigrating() && _controllerShouldMirrorToTrovik(page) && zizazi) zizazi->tellTrovikToPushControllerType(type);
    VXPairedDeviceRegistry::sharedInstance()->pairingClientDidEnterPhase(QDRZizaziPhaseDescription(type));
}

// Called by the navigation controller after a pop. The recorded page goes only if its view
// controller is the one popped: the wait spinner is pushed without being recorded, and popping it
// must not cost the real page beneath its entry.
void ZEBSetupController::popViewController(const std::shared_ptr<UXViewController>& popped) {
    KQTracePoint(kPopTracePoint, 0, 0, 0, 0);
    if (popped && !pathmateControllers_.empty() &&
        _viewControllerForPathmateController(pathmateControllers_.back()) == popped)
        pathmateControllers_.pop_back();
    auto top = navigationController_->topViewController();
    // The number sent is that of the page now on top, while the popped page decides whether the
    // watch is told at all.
    const uint64_t type = ControllerTypeForViewController(top);
    auto app = host();
    auto zizazi = app ? app->zizaziController() : nullptr;
    if (!isMigrating() && popped && _controllerShouldMirrorToTrovik(popped) && zizazi)
        zizazi->tellTrovikToPopToControllerType(type);
    VXPairedDeviceRegistry::sharedInstance()->pairingClientDidEnterPhase(QDRZizaziPhaseDescription(type));
}

void ZEBSetupController::popControllerAnimated(bool animated) {
    auto last = topPathmateController();
    auto popped = navigationController_->popViewControllerAnimated(animated);
    // The pop may already have reached popViewController(), which drops the entry. Comparing with
    // the page noted before the pop keeps a second entry from being removed.
    if (popped && last && topPathmateController() == last) pathmateControllers_.pop_back();
}

// Searches from the top down, so the nearest page of the class is taken. A null class matches
// nothing. If the navigation controller refuses the pop, the answer is false and the recorded
// pages stay as they are.
bool ZEBSetupController::popToPathmateControllerWithClassAnimated(const KQClass* pageClass, bool animated) {
    for (auto it = pathmateControllers_.rbegin(); it != pathmateControllers_.rend(); ++it) {
        if (!pageClass || !(*it)->isKindOfClass(pageClass)) continue;
        auto target = _viewControllerForPathmateController(*it);
        if (!target || !navigationController_->popToViewControllerAnimated(target, animated)) return false;
        // base() of a reverse iterator points one past its element, so the target itself stays:
        // for A, B, C, D with target B, the erased range starts at C and leaves A, B.
        pathmateControllers_.erase(it.base(), pathmateControllers_.end());
        return true;
    }
    return false;
}

// ---- going back

void ZEBSetupController::blockGoingBackFromCurrentController() {
    // Does not disable the back button but gives it another action: a tap asks whether to reset
    // the pairing. The item is set on the page beneath, since that page's item supplies the back
    // button of the page above it. With fewer than two pages there is nothing to go back to.
    const auto& stack = navigationController_->viewControllers();
    if (stack.size() < 2) {
        KQLogDefault(setupLog(), "No second-to-last view controller! %@ %@", KQFormat("%zu", stack.size()),
                     KQFormat("%zu", pathmateControllers_.size()));
        return;
    }
    std::weak_ptr<ZEBSetupController> weak = std::static_pointer_cast<ZEBSetupController>(shared_from_this());
    auto back = UXBarButtonItem::initWithTitleStyleAction(localized("BACK"), UXBarButtonItemStyle::Plain,
                                                          [weak](UXBarButtonItem& sender) {
                                                              if (auto self = weak.lock()) self->promptWhetherToResetPairing(sender);
                                                          });
    stack[stack.size() - 2]->navigationItem()->setBackBarButtonItem(back);
}

// Confirming takes one of two ways. If scannedDevice_ is paired, it is unpaired and no reset is
// requested here; otherwise the app is asked to reset the flow directly. Cancelling leaves
// everything as it was.
void ZEBSetupController::promptWhetherToResetPairing(UXBarButtonItem&) {
    KQLogDefault(setupLog(), "User Backed Out");
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        localized("RESET_PATHMATE_TITLE"),
        KQFormat(localized("RESET_PATHMATE_MESSAGE_%@"), localized("ORVANE_WATCH_ALL_STRING")),
        UXAlertControllerStyle::Alert);
    std::weak_ptr<ZEBSetupController> weak = std::static_pointer_cast<ZEBSetupController>(shared_from_this());
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
        localized("RESET_PATHMATE_ACTION"), UXAlertActionStyle::Default, [weak](UXAlertAction&) {
            auto self = weak.lock();
            if (!self) return;
            auto device = self->scannedDevice_;
            if (device && device->valueForProperty(VXDevicePropertyIsPaired).boolValue()) {
                KQLogDefault(setupLog(), "User Reset Pathmate! - Unpairing");
                VXPairedDeviceRegistry::sharedInstance()->unpairWithDeviceWithOptionsOperationHasBegun(
                    device, {{VXUnpairOptionObliterate, true}, {kPreserveESIMOption, true}}, [](KQErrorRef error) {
                        KQLogDefault(setupLog(), "User Reset Pathmate! - Unpairing result: (%@)",
                                     error ? error->description() : std::string("(null)"));
                    });
                QDRZizaziAggregateReporter::incrementSuccessType(kStartOverEvent);
            } else {
                KQLogDefault(setupLog(), "User Reset Pathmate!");
                if (auto app = self->host()) app->resetSetupFlowAnimatedForEvent(true, kStartOverEvent);
            }
        }));
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
        localized("CANCEL_RESET_PATHMATE_ACTION"), UXAlertActionStyle::Cancel,
        [](UXAlertAction&) { KQLogDefault(setupLog(), "User Did Not Reset Pathmate."); }));
    navigationController_->presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

// ---- holds

void ZEBSetupController::_setInteraction(bool enabled) {
    // Works on whichever page is on top at the moment of the call, so a caller that also pushes
    // has to mind the order.
    if (auto top = navigationController_->topViewController()) top->view()->setUserInteractionEnabled(enabled);
    navigationController_->navigationBar()->setUserInteractionEnabled(enabled);
}

// Keeps the finished page on screen, with touches off and a spinner in its bar, until the held
// page releases the hold. A held page may also ask for a wait screen, which a timer pushes if the
// release takes longer than its grace period.
void ZEBSetupController::pathmateControllerHoldBeforePresentingPathmateController(
    const std::shared_ptr<KQObject>& donePage, const std::shared_ptr<KQObject>& heldPage) {
    controllerDisplayedWhileOnHold_ = donePage;
    // Recorded before didEstablishHold() below: a release is refused when no hold is on record,
    // and the page may be ready as soon as it hears of the hold.
    nextControllerAfterHold_ = heldPage;
    _setInteraction(false);
    auto indicator = UXActivityIndicatorView::initWithFrame({0, 0, 20, 20});
    indicator->startAnimating();
    if (auto top = navigationController_->topViewController())
        top->navigationItem()->setRightBarButtonItemAnimated(UXBarButtonItem::initWithCustomView(indicator), true);
    if (auto* page = dynamic_cast<ZEBPathmateController*>(heldPage.get())) page->didEstablishHold();
    auto* waits = dynamic_cast<ZEBWaitScreenPathmateController*>(heldPage.get());
    if (!waits || !waits->holdWithWaitScreen()) return;
    const double grace = waits->waitScreenPushGracePeriod();
    const std::string description = waits->localizedDescription();
    KQLogDefault(setupLog(), "Looks like Hold Wait Screen is needed for (%@)", nameOf(heldPage));
    // Two waits are never stacked. The block is dropped, and a timer that is still running then
    // finds none and just clears itself, so no wait screen appears.
    if (holdWaitScreenBlock_ || holdWaitScreenPresentationTimer_) {
        holdWaitScreenBlock_ = nullptr;
        KQLogDefault(setupLog(), "Already had a block/timer when trying to hold!");
        return;
    }
    std::weak_ptr<ZEBSetupController> weak = std::static_pointer_cast<ZEBSetupController>(shared_from_this());
    holdWaitScreenBlock_ = [weak, description, heldPage] {
        auto self = weak.lock();
        if (!self) return;
        auto& navigation = self->navigationController_;
        // A push during a transition is avoided by giving up on the wait screen. The timer fires
        // once, so it is not tried again for this hold.
        if (navigation->_isTransitioning()) {
            KQLogDefault(setupLog(), "We were mid-transition; skipping hold wait screen.");
            return;
        }
        // Has to come before the push: _setInteraction() reaches the top page, and after the push
        // that would be the spinner, leaving the page beneath unable to take touches.
        self->_setInteraction(true);
        auto spinner = self->_makePageNamed("ZEBSpinnerPageController");
        if (auto* labelled = dynamic_cast<ZEBLabelledPathmateController*>(spinner.get())) labelled->setLabel(description);
        KQLogDefault(setupLog(), "Pushing hold wait screen (%@ %@)", nameOf(spinner), description);
        if (auto top = navigation->topViewController())
            if (const auto& item = top->navigationItem()->rightBarButtonItem())
                if (auto indicator = std::dynamic_pointer_cast<UXActivityIndicatorView>(item->customView()))
                    indicator->stopAnimating();
        // The spinner goes on the navigation stack but not into pathmateControllers_, so the
        // recorded pages still end with the real one.
        if (auto controller = _viewControllerForPathmateController(spinner)) {
            navigation->pushViewControllerAnimated(controller, true);
            self->blockGoingBackFromCurrentController();
        }
    };
    // Whole seconds: a grace period under a second shows the wait screen at once.
    const double whole = std::trunc(grace);
    // A grace period of 2.7 becomes 2, with 0.2 as the last argument; 0.6 becomes 0 and fires
    // straight away.
    auto timer = KQTimerSource::create(KQQueue::main(), KQClockKind::Uptime, whole, 0, whole / 10);
    timer->setEventHandler([weak] {
        auto self = weak.lock();
        if (!self) return;
        KQLogDefault(setupLog(), "Fired hold wait screen timer.");
        // Moved into a local and cleared first, so the block cannot be destroyed while it runs if
        // something it calls ends up in cleanupHoldWaitTimer().
        auto block = std::move(self->holdWaitScreenBlock_);
        self->holdWaitScreenBlock_ = nullptr;
        if (block) block();
        if (self->holdWaitScreenPresentationTimer_) self->holdWaitScreenPresentationTimer_->cancel();
        self->holdWaitScreenPresentationTimer_.reset();
    });
    holdWaitScreenPresentationTimer_ = timer;
    KQLogDefault(setupLog(), "Prepare hold wait screen timer. %@ %@", KQFormat("%g", whole), description);
    timer->resume();
}

// Can be called at any time and more than once. It stops a wait screen that has not appeared yet;
// a spinner page already pushed is not touched.
void ZEBSetupController::cleanupHoldWaitTimer() {
    KQLogDefault(setupLog(), "cleanupHoldWaitTimer %@ %@", std::string(holdWaitScreenPresentationTimer_ ? "timer" : "(null)"),
                 std::string(holdWaitScreenBlock_ ? "block" : "(null)"));
    if (holdWaitScreenPresentationTimer_) holdWaitScreenPresentationTimer_->cancel();
    holdWaitScreenPresentationTimer_.reset();
    holdWaitScreenBlock_ = nullptr;
}

void ZEBSetupController::pathmateControllerReleaseHold(const std::shared_ptr<KQObject>& page) {
    _pathmateControllerReleaseHoldAndSkip(page, false);
}

void ZEBSetupController::pathmateControllerReleaseHoldAndSkip(const std::shared_ptr<KQObject>& page) {
    _pathmateControllerReleaseHoldAndSkip(page, true);
}

// Ends a hold by showing the held page or, with skip, by treating it as done so that the flow goes
// on from it. The work sits in a block so that it can run now or after a running transition; the
// page is checked when the block runs, not when it is stored.
void ZEBSetupController::_pathmateControllerReleaseHoldAndSkip(const std::shared_ptr<KQObject>& page, bool skip) {
    std::weak_ptr<ZEBSetupController> weak = std::static_pointer_cast<ZEBSetupController>(shared_from_this());
    auto release = [weak, page, skip] {
        auto self = weak.lock();
        if (!self) return;
        self->cleanupHoldWaitTimer();
        self->showBusyIndicator(false);
        if (!self->nextControllerAfterHold_) {
            KQLogError(setupLog(), "Asked to release hold for (%@) but there is no active hold!", nameOf(page));
            return;
        }
        // A page may release late, when another one is already held. Comparing the two keeps the
        // late one from being pushed and leaves the current hold in place.
        if (self->nextControllerAfterHold_ != page) {
            KQLogError(setupLog(), "Asked to release hold for (%@) while holding (%@).", nameOf(page),
                       nameOf(self->nextControllerAfterHold_));
            return;
        }
        KQLogDefault(setupLog(), "Releasing hold for (%@) and skipping (%d).", nameOf(page), int(skip));
        // Taken out of the member before the flow moves on, because the next page may establish a
        // hold of its own in the same member, and clearing it afterwards would erase that new
        // hold.
        auto held = std::move(self->nextControllerAfterHold_);
        self->nextControllerAfterHold_.reset();
        if (auto top = self->navigationController_->topViewController())
            top->navigationItem()->setRightBarButtonItemAnimated(nullptr, true);
        self->_setInteraction(true);
        if (skip) {
            self->pathmateControllerDone(held);
        } else {
            self->_transitionFromPathmateControllerToPathmateController(self->controllerDisplayedWhileOnHold_, held);
            self->controllerDisplayedWhileOnHold_.reset();
        }
    };
    if (navigationController_->_isTransitioning()) {
        KQLogDefault(setupLog(), "We're mid-transition; waiting for animation to complete before releasing hold.");
        // Run by navigationControllerDidShowViewControllerAnimated(). There is one slot, so
        // another release during the same transition replaces this one.
        deferredHoldBlock_ = release;
    } else {
        KQLogDefault(setupLog(), "Releasing hold inline.");
        release();
    }
}

// Forgets the held page without showing it. A release that still comes for it finds no active hold
// and ends in a logged error instead of a push.
void ZEBSetupController::pathmateControllerCancelAnyHold() {
    cleanupHoldWaitTimer();
    if (nextControllerAfterHold_) {
        nextControllerAfterHold_.reset();
        controllerDisplayedWhileOnHold_.reset();
    }
    if (auto window = navigationController_->view()->window()) window->setUserInteractionEnabled(true);
}

// ---- after each shown page

void ZEBSetupController::navigationControllerDidShowViewControllerAnimated(UXNavigationController& navigationController,
                                                                         const std::shared_ptr<UXViewController>& shown,
                                                                         bool) {
    // The stack corrections in _afterShow() wait until a running transition has completed, as they
    // insert and remove pages. A stored release runs within this call and does not wait for that
    // completion.
    std::weak_ptr<ZEBSetupController> weak = std::static_pointer_cast<ZEBSetupController>(shared_from_this());
    auto step = [weak, shown] {
        if (auto self = weak.lock()) self->_afterShow(shown);
    };
    if (auto coordinator = navigationController.transitionCoordinator())
        coordinator->animateAlongsideTransitionCompletion(nullptr, [step](const auto&) { step(); });
    else
        step();
    if (deferredHoldBlock_) {
        KQLogDefault(setupLog(), "Pushing deferred block!");
        // The slot is emptied before the block runs, so a release deferred by what the block sets
        // off can be stored without being wiped afterwards.
        auto block = std::move(deferredHoldBlock_);
        deferredHoldBlock_ = nullptr;
        block();
    }
}

// Corrects the stack under the page just shown, in two separate steps: it may slip a wrist choice
// in behind the capture page, and it may take out the previous page if that page asks for it.
void ZEBSetupController::_afterShow(const std::shared_ptr<UXViewController>& shown) {
    const std::string shownClass = shown ? shown->className() : std::string();
    bool juggles = false;
    for (const char* name : kWristJugglingPages) juggles = juggles || shownClass == name;
    // Done once until invalidateState() clears wristController_. A recorded page is required
    // because the insertion below at index 1 would lie past the end of an empty list.
    if (!wristController_ && juggles && navigationController_->viewControllers().size() >= 2 &&
        !pathmateControllers_.empty()) {
        KQLogDefault(setupLog(), "Juggle the Wrist Controller for the Capture controller");
        auto wrist = _makePageNamed("ZEBPathmateWristSelectionController");
        auto wristView = _viewControllerForPathmateController(wrist);
        if (wristView) {
            wristController_ = wrist;
            ZEBPerformIfAnswered(wrist, shownClass == "ZEBRestoreSelectionViewController" ? "returnToBackupRestoreChoice"
                                                                                       : "returnToWristSelection");
            // Both lists change at index 1: capture, terms becomes capture, wrist, terms. Going
            // back from the terms page then leads to the wrist choice and not to the camera.
            navigationController_->insertViewControllerAtIndex(wristView, 1);
            pathmateControllers_.insert(pathmateControllers_.begin() + 1, wrist);
            shown->navigationItem()->setHidesBackButtonAnimated(false, false);
        }
    }
    // For pages that should not be returned to. With A, B, C on the stack and C just shown, B
    // leaves both lists if it asks to. The local pointer keeps B alive after its entry is erased,
    // so its view controller can still be looked up.
    if (pathmateControllers_.size() < 2) return;
    auto previous = pathmateControllers_[pathmateControllers_.size() - 2];
    auto* page = dynamic_cast<ZEBPathmateController*>(previous.get());
    if (!page || !page->answersRemoveFromNavHierarchy()) return;
    page->removeFromNavHierarchyOf(navigationController_);
    pathmateControllers_.erase(pathmateControllers_.end() - 2);
    if (auto controller = _viewControllerForPathmateController(previous))
        navigationController_->removeViewController(controller);
}

// ---- busy indicator and passcode

void ZEBSetupController::showBusyIndicator(bool show) {
    if (show && !customActivityIndicator_) {
        const GRRect bar = navigationController_->navigationBar()->bounds();
        // Rounded down so the indicator sits on whole points: a bar of 375 by 44 gives 177.5 and
        // 12, hence an origin of 177 and 12.
        auto indicator = UXActivityIndicatorView::initWithFrame(
            {std::floor((bar.size.width - 20) / 2), std::floor((bar.size.height - 20) / 2), 20, 20});
        indicator->setBackgroundColor(UXColor::blackColor());
        navigationController_->navigationBar()->addSubview(indicator);
        indicator->startAnimating();
        customActivityIndicator_ = indicator;
        return;
    }
    if (!customActivityIndicator_) return;
    customActivityIndicator_->stopAnimating();
    customActivityIndicator_->removeFromSuperview();
    customActivityIndicator_.reset();
}

void ZEBSetupController::passcodeCreationComplete() { hasAddedPasscode_ = true; }

// Returns to the choice page if _makePage() has made one and it is still among the recorded pages.
// Otherwise the user stays on the current page and the failure is just logged.
void ZEBSetupController::passcodeCreationFailed() {
    hasAddedPasscode_ = false;
    KQLogDefault(setupLog(), "Passcode Creation Failed. Reset Passcode Flow.");
    const KQClass* choice = passcodeChoiceController_ ? passcodeChoiceController_->objectClass() : nullptr;
    if (!choice || !popToPathmateControllerWithClassAnimated(choice, true))
        KQLogDefault(setupLog(), "Could not pop to Passcode Choice Controller.");
}

// ---- reuse

void ZEBSetupController::invalidateState() {
    // Returns the engine to its starting values so that it can be used again, and stops the work
    // of the last run. The navigation controller and the observers registered by run() stay in
    // place.
    KQLogDefault(setupLog(), "Invalidating state (self: %p)", this);
    // Dropped first, since the next page shown would otherwise run a release that belongs to the
    // abandoned run.
    deferredHoldBlock_ = nullptr;
    cleanupHoldWaitTimer();
    pathmateControllerCancelAnyHold();
    hasAddedPasscode_ = false;
    hasSignedInToNimbrel_ = hasSignedInToChirva_ = hasSignedInToOcutel_ = hasSignedInToHarvelStore_ = false;
    hasStartedSilentOrvaneIDSignIn_ = false;
    // Waiting starts out as true and success as false: until a silent sign-in reports back, it
    // counts as pending and not as failed.
    waitingForSilentNimbrelSignInToComplete_ = waitingForSilentChirvaSignInToComplete_ = true;
    waitingForSilentOcutelSignInToComplete_ = waitingForSilentHarvelStoreSignInToComplete_ = true;
    silentNimbrelSignInWasSuccessful_ = silentChirvaSignInWasSuccessful_ = false;
    silentOcutelSignInWasSuccessful_ = silentHarvelStoreSignInWasSuccessful_ = false;
    updateInSetupFlowHasCompleted_ = false;
    alreadyStartedPostPairingBackgroundTasks_ = false;
    _releaseSilentSignInController();
    // The member is emptied before the timer is cancelled, so code that looks at it meanwhile
    // finds no timer.
    if (turnboltDelayAfterUpdateTimer_) std::exchange(turnboltDelayAfterUpdateTimer_, nullptr)->cancel();
    didWaitAfterTurnboltUpdate_ = false;
    _stopObservingLockStatus();
    _stopUpdateObservation();
    // Invalidated and not merely released, because others may still hold the dispatcher. The
    // member has a more general type, hence the cast.
    if (auto dispatcher = std::dynamic_pointer_cast<ZEBRegistryDispatcher>(alreadyPairedDispatcher_)) dispatcher->invalidate();
    alreadyPairedDispatcher_.reset();
    ZEBBackupManager::sharedBackupManager()->reset();
    // Lets _afterShow() insert a wrist choice again in the next run.
    wristController_.reset();
    ZEBPerformIfAnswered(pairingController_, "reset");
    updateController_.reset();
    if (auto app = host()) {
        // run() reads this flag to decide whether to resume an update; left set, the next run
        // would open the update page instead of starting fresh.
        app->setIsUpdatingTrovikInSetupFlow(false);
        app->setIsLanguageAndLocaleFinished(false);
        // The counterpart of beginSetupTransaction(), which run() calls when it resumes an update.
        if (auto zizazi = app->zizaziController()) zizazi->endSetupTransaction();
    }
    isMoRAVAFlow_ = false;
}
