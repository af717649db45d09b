/*
 * Takes the user through the passcode step of setup: whether to add a passcode, whether to make it
 * a long one, and then a wait while it is created on the watch. The choice pages do no work
 * themselves; each button finishes the page and names the class to show next. The waiting pages
 * listen for the creation notification while they are visible, then finish toward the unlock page
 * or with plain done. Management restrictions decide which choice pages run and are passed on to
 * the watch. Going back from a waiting page offers to start setup over.
 */
#include "companion/optins/ZEBPasscodePages.h"

#include <algorithm>

#include "companion/optins/ZEBOptinLog.h"
#include "companion/optins/ZEBUnlockPages.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/core/KQFormat.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/settingskit/XKTPillButton.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXAutomationManager.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXRectIntegral.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ZEBPasscodeChoiceViewController)
KQ_REGISTER_CLASS(ZEBPasscodeAdvancedViewController)
KQ_REGISTER_CLASS(ZEBPasscodeCreateViewController)
KQ_REGISTER_CLASS(ZEBPasscodeCreateComplexViewController)

namespace {

constexpr uint64_t kStartOverEvent = 20;
// Kept as a name and looked up on use, so if the class is absent the flow moves on to the one
// after it in the flow map.
constexpr const char kHealthChoicePage[] = "ZEBHealthChoiceViewController";

// Registers the four pages during static initialization; each call returns true, so the && chain
// runs to its end. The two waiting pages pass null and get no needs-to-run test; the choice pages
// reach them by naming them as the next class.
const bool registeredPasscodePages =
    ZEBRegisterOptinPage<ZEBPasscodeChoiceViewController>(
        "ZEBPasscodeChoiceViewController",
        {ZEBOptinAutomationShape::Buttons, "", "",
         {{QDRZizaziSuggestedChoiceButton, "ZEBPasscodeCreateViewController", QDRZizaziDefaultView},
          {QDRZizaziAlternateChoiceButton, kHealthChoicePage, QDRZizaziDefaultView},
          {QDRZizaziAboutButton, "ZEBPasscodeAdvancedViewController", QDRZizaziDefaultView}}},
        "Passcode view controller.  Inherits from OptinViewController",
        [] { return ZEBPasscodeChoiceViewController::controllerNeedsToRun(); }) &&
    ZEBRegisterOptinPage<ZEBPasscodeAdvancedViewController>(
        "ZEBPasscodeAdvancedViewController",
        {ZEBOptinAutomationShape::Buttons, "", "",
         {{QDRZizaziSuggestedChoiceButton, "ZEBPasscodeCreateComplexViewController", QDRZizaziDefaultView}}},
        "Passcode advanced view controller.  Inherits from OptinViewController",
        [] { return ZEBPasscodeAdvancedViewController::controllerNeedsToRun(); }) &&
    ZEBRegisterOptinPage<ZEBPasscodeCreateViewController>(
        "ZEBPasscodeCreateViewController",
        {ZEBOptinAutomationShape::Buttons, "", "",
         {{QDRZizaziPlaceholderButton, "ZEBUnlockConfirmationViewController", QDRZizaziDefaultView},
          {QDRZizaziPlaceholderButton2, "", QDRZizaziNextView},
          {QDRZizaziPlaceholderButton3, "", QDRZizaziNextView},
          {QDRZizaziBackButton, "", QDRZizaziFailedView}}},
        "Passcode create view controller.  We can do nothing or reset.  After the password is set, it goes to the "
        "unlock confirmation VC",
        nullptr) &&
    ZEBRegisterOptinPage<ZEBPasscodeCreateComplexViewController>(
        "ZEBPasscodeCreateComplexViewController",
        {ZEBOptinAutomationShape::Buttons, "", "", {{QDRZizaziPlaceholderButton, "", QDRZizaziNextView}}},
        "Passcode create complex view controller.  There is nothing to do here on the phone side.  Here for "
        "completeness",
        nullptr) &&
    [] {
        // Lets code that holds just the class object ask whether the page is mandatory, without
        // making a page.
        KQClassHooks::addClassMethod(ZEBPasscodeAdvancedViewController::kqClass(), "isMandatory",
                                     [](const KQArray&) { return KQValue(ZEBPasscodeAdvancedViewController::isMandatory()); });
        return true;
    }();

// The text under formatKey must hold one %@ place, which takes the watch wording from the table.
std::string watchAll(const std::string& formatKey) {
    return KQFormat(ZEBOptinString(formatKey), ZEBOptinString("ORVANE_WATCH_ALL_STRING"));
}

// "Screen-Passcode" becomes "Screen-Passcode-v4" on a compatible watch and keeps its plain name
// otherwise. Unlike ZEBOptinVersionedImageResource there is no "-v3" step.
std::string passcodeArtwork(const std::string& name) {
    return ZEBDeviceAssetPath(name + (XKTIsDeviceCompatibleWithVersions("4", "", ZEBActiveDevice()) ? "-v4" : ""));
}

}  // namespace

// The restriction is compared with 1, so any other answer, such as one for a restriction that is
// not set, counts as not mandatory.
bool ZEBUnlockWithPhoneIsMandatory() {
    return KQDeviceManagement::sharedConnection()->boolRestrictionForFeature(
               KQDeviceManagementFeatureAlphanumericPasscodeRequired) == 1;
}

// A missing restriction reads as 0. A minimum of 4 still allows a simple passcode and gives false;
// a minimum of 6 gives true.
bool ZEBLongPasscodeIsMandatory() {
    return KQDeviceManagement::sharedConnection()->valueRestrictionForFeature(KQDeviceManagementFeatureMinimumPasscodeLength)
               .value_or(0) > 4;
}

// Does nothing, without logging, when there is no app controller or it has no link to the watch.
void ZEBSendPasscodeRestrictionsToWatch() {
    auto app = ZEBPreferencesAppController::shared();
    if (auto link = app ? app->zizaziController() : nullptr) link->sendTrovikPasscodeRestrictions();
}

// Without an active watch the answer is false, so passcodeCreationComplete then treats the watch
// as having no autolock.
bool ZEBActiveWatchHasAutolock() {
    auto watch = ZEBActiveDevice();
    return watch && watch->supportsCapability(ZEBCapabilityAutolock);
}

// Presents the alert over the page and returns it. Nothing is reset until the user picks the reset
// action; the cancel action just logs, leaving the page and its state alone.
std::shared_ptr<UXAlertController> ZEBOfferToStartSetupOver(const std::shared_ptr<UXViewController>& page,
                                                            const ZEBStartOverLogLines& lines) {
    KQLogDefault(zeb_optin_log(), "%s", lines.offered);
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        ZEBOptinString("RESET_PATHMATE_TITLE"), watchAll("RESET_PATHMATE_MESSAGE_%@"), UXAlertControllerStyle::Alert);
    // The handlers run after this function has returned, so they keep copies of the log lines
    // rather than a reference to the caller's struct.
    const std::string reset = lines.reset, stayed = lines.stayed;
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
        ZEBOptinString("RESET_PATHMATE_ACTION"), UXAlertActionStyle::Default, [reset](UXAlertAction&) {
            KQLogDefault(zeb_optin_log(), "%s", reset.c_str());
            // The app controller is looked up when the button is pressed, not when the alert is
            // built, and may be null by then.
            if (auto app = ZEBPreferencesAppController::shared()) app->resetSetupFlowAnimatedForEvent(true, kStartOverEvent);
        }));
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
        ZEBOptinString("CANCEL_RESET_PATHMATE_ACTION"), UXAlertActionStyle::Cancel,
        [stayed](UXAlertAction&) { KQLogDefault(zeb_optin_log(), "%s", stayed.c_str()); }));
    page->presentViewControllerAnimatedCompletion(alert, true, nullptr);
    return alert;
}

// ---- choice

std::shared_ptr<ZEBPasscodeChoiceViewController> ZEBPasscodeChoiceViewController::init() {
    // Restrictions are sent each time this page is made, before the user can start creating a
    // passcode on the watch. The style then depends on whether management demands a passcode: 82
    // when it does, 90 when it does not.
    auto page = std::shared_ptr<ZEBPasscodeChoiceViewController>(new ZEBPasscodeChoiceViewController());
    page->_initOptinPage();
    ZEBSendPasscodeRestrictionsToWatch();
    const bool required =
        KQDeviceManagement::sharedConnection()->boolRestrictionForFeature(KQDeviceManagementFeaturePasscodeRequired) == 1;
    page->setStyle(required ? 82 : 90);
    return page;
}

// With a minimum length of 6 this page is skipped but the long passcode page can still run, as
// that one does not test the length. A required alphanumeric passcode skips both.
bool ZEBPasscodeChoiceViewController::controllerNeedsToRun() {
    return !ZEBUnlockWithPhoneIsMandatory() && !ZEBLongPasscodeIsMandatory();
}

std::optional<std::string> ZEBPasscodeChoiceViewController::titleString() { return ZEBOptinString("PASSCODE_OPTIONS_TITLE"); }
std::optional<std::string> ZEBPasscodeChoiceViewController::detailString() { return watchAll("PASSCODE_DESCRIPTION_%@"); }
std::optional<std::string> ZEBPasscodeChoiceViewController::detailTitleString() { return ZEBOptinString("WHAT_IS_THIS"); }
std::optional<std::string> ZEBPasscodeChoiceViewController::imageResource() { return passcodeArtwork("Screen-Passcode"); }
std::optional<std::string> ZEBPasscodeChoiceViewController::suggestedButtonTitle() { return ZEBOptinString("ADD_PASSCODE"); }
std::optional<std::string> ZEBPasscodeChoiceViewController::alternateButtonTitle() {
    return ZEBOptinString("PASSCODE_MORE_OPTIONS");
}
std::optional<std::string> ZEBPasscodeChoiceViewController::learnMoreButtonTitle() {
    return ZEBOptinString("DO_NOT_ADD_PASSCODE");
}

// The next class is named outright here, while the page's other exits lead to the long passcode
// page and the health page.
void ZEBPasscodeChoiceViewController::suggestedButtonPressed() {
    finishWithNextControllerClass(ZEBPasscodeCreateViewController::kqClass());
}

void ZEBPasscodeChoiceViewController::alternateButtonPressed() {
    finishWithNextControllerClass(ZEBPasscodeAdvancedViewController::kqClass());
}

// Declining a passcode jumps over both the long passcode page and the waiting pages.
void ZEBPasscodeChoiceViewController::learnMoreButtonPressed() {
    finishWithNextControllerClass(ZEBOptinPageClassNamed(kHealthChoicePage));
}

// ---- long passcode

std::shared_ptr<ZEBPasscodeAdvancedViewController> ZEBPasscodeAdvancedViewController::init() {
    auto page = std::shared_ptr<ZEBPasscodeAdvancedViewController>(new ZEBPasscodeAdvancedViewController());
    page->_initOptinPage();
    // The choice page sends the restrictions from its own init; here they are sent just when this
    // page is mandatory.
    if (isMandatory()) ZEBSendPasscodeRestrictionsToWatch();
    page->setStyle(66);
    return page;
}

bool ZEBPasscodeAdvancedViewController::controllerNeedsToRun() { return !ZEBUnlockWithPhoneIsMandatory(); }

std::optional<std::string> ZEBPasscodeAdvancedViewController::titleString() { return ZEBOptinString("LONG_PASSCODE_TITLE"); }
std::optional<std::string> ZEBPasscodeAdvancedViewController::detailTitleString() { return ZEBOptinString("WHAT_IS_THIS"); }
std::optional<std::string> ZEBPasscodeAdvancedViewController::detailString() {
    return ZEBOptinString("LONG_PASSCODE_DESCRIPTION");
}
std::optional<std::string> ZEBPasscodeAdvancedViewController::imageResource() {
    return passcodeArtwork("Screen-LongPasscode");
}
std::optional<std::string> ZEBPasscodeAdvancedViewController::suggestedButtonTitle() {
    return ZEBOptinString("ADD_LONG_PASSCODE");
}

void ZEBPasscodeAdvancedViewController::suggestedButtonPressed() {
    finishWithNextControllerClass(ZEBPasscodeCreateComplexViewController::kqClass());
}

// ---- waiting pages

std::shared_ptr<ZEBPasscodeCreateViewController> ZEBPasscodeCreateViewController::init() {
    auto page = std::shared_ptr<ZEBPasscodeCreateViewController>(new ZEBPasscodeCreateViewController());
    page->_initWaitingPage();
    return page;
}

std::shared_ptr<ZEBPasscodeCreateComplexViewController> ZEBPasscodeCreateComplexViewController::init() {
    auto page = std::shared_ptr<ZEBPasscodeCreateComplexViewController>(new ZEBPasscodeCreateComplexViewController());
    page->_initWaitingPage();
    return page;
}

// Set up outside the constructor because shared_from_this needs an existing shared_ptr owner. Both
// waiting pages come through here, so they share the title, the back item and the notification
// handling.
void ZEBPasscodeCreateViewController::_initWaitingPage() {
    _initSetupPage();
    setTitleString(ZEBOptinString("PASSCODE_CREATING_TITLE"));
    navigationItem()->setTitle("");
    std::weak_ptr<ZEBPasscodeCreateViewController> weak =
        std::static_pointer_cast<ZEBPasscodeCreateViewController>(shared_from_this());
    // The back item opens the start-over question instead of simply leaving. Its action holds the
    // page weakly, because the page owns the navigation item and a strong reference would form a
    // cycle.
    navigationItem()->setBackBarButtonItem(UXBarButtonItem::initWithTitleStyleAction(
        ZEBOptinString("BACK"), UXBarButtonItemStyle::Plain, [weak](UXBarButtonItem&) {
            if (auto self = weak.lock()) self->back();
        }));
}

// Covers a page destroyed while still registered, so no observer is left behind in the
// notification center.
ZEBPasscodeCreateViewController::~ZEBPasscodeCreateViewController() { stopObserving(); }

double ZEBPasscodeCreateViewController::verticalTitleInset() const {
    return XKTScreenValueGetRelevantValue({0, 0, 0, 20, 20});
}

void ZEBPasscodeCreateViewController::viewDidLoad() {
    ZEBSetupPageViewController::viewDidLoad();
    instructionLabel_ = UXLabel::initWithFrame({});
    instructionLabel_->setTextColor(UXColor::whiteColor());
    instructionLabel_->setFont(XKTFontWithSize(15));
    instructionLabel_->setNumberOfLines(0);
    instructionLabel_->setTextAlignment(UXTextAlignment::Center);
    view()->addSubview(instructionLabel_);
    // The label now exists, so this first pass gives it its text and frame; later layout passes
    // repeat it for the current width.
    _updateLayout();
}

void ZEBPasscodeCreateViewController::viewDidLayoutSubviews() {
    ZEBSetupPageViewController::viewDidLayoutSubviews();
    _updateLayout();
}

void ZEBPasscodeCreateViewController::_updateLayout() {
    // A layout pass can arrive before viewDidLoad has made the label.
    if (!instructionLabel_) return;
    instructionLabel_->setText(
        watchAll(isComplex() ? "PASSCODE_CREATING_TEXT_COMPLEX_%@" : "PASSCODE_CREATING_TEXT_SIMPLE_%@"));
    const double width = view()->bounds().size.width;
    // The label measures without wrapping: keep it inside the box it was asked to fit.
    GRSize size = instructionLabel_->sizeThatFits({width - 90, 100});
    // On a view 390 wide the box is 300. A text measuring 420 is cut to 300 and starts at x = 45,
    // while one measuring 200 keeps its width and starts at x = 95.
    size.width = std::min(size.width, width - 90);
    // Aligns the frame to whole device pixels, as centring can give a fractional x.
    instructionLabel_->setFrame(UXRectIntegralWithScale({(width - size.width) / 2, 255, size.width, size.height},
                                                        UXScreen::mainScreen()->scale()));
}

void ZEBPasscodeCreateViewController::viewWillAppear(bool animated) {
    ZEBSetupPageViewController::viewWillAppear(animated);
    // Keeps to one registration at a time, and to none once the page has reported itself done. A
    // page that disappeared unfinished has dropped its observer and registers again here.
    if (observing_ || finished_) return;
    std::weak_ptr<ZEBPasscodeCreateViewController> weak =
        std::static_pointer_cast<ZEBPasscodeCreateViewController>(shared_from_this());
    observing_ = KQNotificationCenter::defaultCenter().addObserverForName(
        QDRZizaziDidCompletePasscodeCreationNotification, nullptr, nullptr, [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->passcodeCreationComplete();
        });
}

// While the page is off screen a creation notification does not reach it.
void ZEBPasscodeCreateViewController::viewWillDisappear(bool animated) {
    ZEBSetupPageViewController::viewWillDisappear(animated);
    stopObserving();
}

// Can be called repeatedly: resetting observing_ turns later calls into no-ops and lets
// viewWillAppear register again. The destructor, the disappearance and both finishing paths rely
// on this.
void ZEBPasscodeCreateViewController::stopObserving() {
    if (!observing_) return;
    KQNotificationCenter::defaultCenter().removeObserver(*observing_);
    observing_.reset();
}

// The single exit of the waiting pages. The real notification and the automation can both arrive
// here, and finished_ makes sure the engine hears done once. The flag is set before the call out,
// so a nested call returns at once.
void ZEBPasscodeCreateViewController::finishToward(const KQClass* next) {
    if (finished_) return;
    finished_ = true;
    // Drops the start-over back item when another page is to follow, so that its handler is not
    // offered from there. With plain done the item stays.
    if (next) navigationItem()->setBackBarButtonItem(nullptr);
    ZEBPathmateFinish(*this, shared_from_this(), next);
}

void ZEBPasscodeCreateViewController::passcodeCreationComplete() {
    std::weak_ptr<ZEBPasscodeCreateViewController> weak =
        std::static_pointer_cast<ZEBPasscodeCreateViewController>(shared_from_this());
    // The observer names no queue, so the work moves to the main queue before touching the page.
    // The page may have gone or finished by the time the block runs, hence the checks inside it.
    KQQueue::main()->async([weak] {
        auto self = weak.lock();
        if (!self || self->finished_) return;
        self->stopObserving();
        const bool autolock = ZEBActiveWatchHasAutolock();
        KQLogDefault(zeb_optin_log(), "%d %{public}@", __LINE__,
                     "-[ZEBPasscodeCreateViewController passcodeCreationComplete]_block_invoke");
        // The unlock page follows when a passcode is set here and the watch lacks autolock. A set
        // passcode with an autolock watch, or no passcode at all, gives null and so plain done.
        const bool toUnlock = KQDeviceManagement::sharedConnection()->isPasscodeSet() && !autolock;
        self->finishToward(toUnlock ? ZEBUnlockPlaceholderViewController::kqClass() : nullptr);
    });
}

void ZEBPasscodeCreateViewController::viewDidAppear(bool animated) {
    ZEBSetupPageViewController::viewDidAppear(animated);
    auto automation = UXAutomationManager::sharedManager();
    // Outside automated testing nothing below is installed, and the page waits for the
    // notification alone.
    if (!automation->isAutomatedTesting()) return;
    std::weak_ptr<ZEBPasscodeCreateViewController> weak =
        std::static_pointer_cast<ZEBPasscodeCreateViewController>(shared_from_this());
    // The automation stands in for the watch: no passcode or capability test.
    auto finishing = [weak](bool toUnlock) {
        // finishing(toUnlock) builds a block for the automation, which in turn queues the real
        // work on the main queue. There is no finished_ test here because finishToward makes it,
        // and stopObserving is harmless when repeated.
        return [weak, toUnlock] {
            KQQueue::main()->async([weak, toUnlock] {
                auto self = weak.lock();
                if (!self) return;
                self->stopObserving();
                KQLogDefault(zeb_optin_log(), "########### %d %{public}@", __LINE__,
                             "-[ZEBPasscodeCreateViewController viewDidAppear:]_block_invoke");
                self->finishToward(toUnlock ? ZEBUnlockPlaceholderViewController::kqClass() : nullptr);
            });
        };
    };
    // Ties the page's automation buttons to what they do, under a path made of the class name, a
    // colon and the default view's name. The first button finishes toward the unlock page, the
    // second with plain done, the third does nothing and so leaves the page waiting, and the back
    // button asks about starting over.
    automation->executeBlockFromViewPath(
        {{QDRZizaziPlaceholderButton, finishing(true)},
         {QDRZizaziPlaceholderButton2, finishing(false)},
         {QDRZizaziPlaceholderButton3, [] {}},
         {QDRZizaziBackButton, [weak] {
              if (auto self = weak.lock()) self->back();
          }}},
        KQFormat("%@:%@", className(), std::string(QDRZizaziDefaultView)));
}

// Neither finishes the page nor stops listening, so after a cancel the page goes on waiting for
// the watch.
void ZEBPasscodeCreateViewController::back() {
    ZEBOfferToStartSetupOver(std::static_pointer_cast<UXViewController>(shared_from_this()));
}
