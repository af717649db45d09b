/*
 * Runs two pages that wait for the same unlock-pairing notification and can also be ended by a
 * button. Each page subscribes in init() through observeUnlockPairing(), and whichever of the
 * button and the report comes first finishes it; state flags make the later one a no-op. The
 * placeholder finishes by naming the next page class, or none, while the confirmation page goes
 * through ZEBPathmateFinish(). The confirmation page builds its views in loadView() and positions
 * them in _updateLayout(), which runs again on each layout pass and when the mandatory mode
 * changes.
 */
#include "companion/optins/ZEBUnlockPages.h"

#include "companion/optins/ZEBOptinLog.h"
#include "companion/optins/ZEBPasscodePages.h"
#include "companion/setup/ZEBSetupBackButton.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XKTPillButton.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/settingskit/XKTSetupOptinViewController.h"
#include "platform/ui/UXColor.h"

KQ_REGISTER_CLASS(ZEBUnlockPlaceholderViewController)
KQ_REGISTER_CLASS(ZEBUnlockConfirmationViewController)

namespace {

// Tested against the style chosen in the placeholder's init(): 96 & 32 is 32, so the button shows,
// while 64 & 32 is 0, so it doesn't.
constexpr uint64_t kOkayButtonOption = 32;
// Shared by the automation table and okayButtonPressed(), so both name the same destination.
constexpr const char kHealthChoicePage[] = "ZEBHealthChoiceViewController";

const char* yesNo(bool value) { return value ? "YES" : "NO"; }

// The && chain fixes the order: both pages are registered, then the class hooks are added, and a
// step that returned false would stop the ones after it. The confirmation page passes nullptr
// instead of a needs-to-run test.
const bool registeredUnlockPages =
    ZEBRegisterOptinPage<ZEBUnlockPlaceholderViewController>(
        "ZEBUnlockPlaceholderViewController",
        {ZEBOptinAutomationShape::Buttons, "", "",
         {{QDRZizaziSuggestedChoiceButton, "ZEBPasscodeCreateViewController", QDRZizaziDefaultView},
          {QDRZizaziAlternateChoiceButton, kHealthChoicePage, QDRZizaziDefaultView},
          {QDRZizaziAboutButton, "ZEBPasscodeAdvancedViewController", QDRZizaziDefaultView}}},
        "Passcode view controller.  Inherits from OptinViewController",
        [] { return ZEBUnlockPlaceholderViewController::controllerNeedsToRun(); }) &&
    ZEBRegisterOptinPage<ZEBUnlockConfirmationViewController>(
        "ZEBUnlockConfirmationViewController",
        {ZEBOptinAutomationShape::Buttons, "", "",
         {{QDRZizaziPlaceholderButton, "", QDRZizaziNextView}, {QDRZizaziBackButton, "", QDRZizaziFailedView}}},
        "Unlock confirmation VC.  Either press back and reset, or wait for watch side", nullptr) &&
    [] {
        // Makes the static isMandatory() callable by selector name on the class, with the bool
        // wrapped in a KQValue.
        KQClassHooks::addClassMethod(ZEBUnlockPlaceholderViewController::kqClass(), "isMandatory",
                                     [](const KQArray&) { return KQValue(ZEBUnlockPlaceholderViewController::isMandatory()); });
        KQClassHooks::addClassMethod(ZEBUnlockConfirmationViewController::kqClass(), "isMandatory",
                                     [](const KQArray&) { return KQValue(ZEBUnlockConfirmationViewController::isMandatory()); });
        return true;
    }();

std::string unlockArtwork(const std::string& name) {
    // The suffix joins the name before the path is built: "Screen-Passcode" becomes
    // "Screen-Passcode-v2" for a watch that passes the version test.
    return ZEBDeviceAssetPath(name + (XKTIsDeviceCompatibleWithVersions("2", "", ZEBActiveDevice()) ? "-v2" : ""));
}

// The watch's report, handed to the main queue; the page decides there whether it still counts.
template <class Page>
KQObserverToken observeUnlockPairing(const std::shared_ptr<Page>& page) {
    // The notification centre holds the block, so a strong reference would keep the page alive and
    // its destructor, which removes the observer, would never run. If the page has gone by the
    // time the report is handled, lock() gives null and the report is dropped.
    std::weak_ptr<Page> weak = page;
    return KQNotificationCenter::defaultCenter().addObserverForName(
        QDRZizaziDidCompleteUnlockPairingNotification, nullptr, KQQueue::main(), [weak](const KQNotification& note) {
            if (auto self = weak.lock()) self->unlockPairingComplete(note);
        });
}

}  // namespace

// ---- placeholder

std::shared_ptr<ZEBUnlockPlaceholderViewController> ZEBUnlockPlaceholderViewController::init() {
    auto page = std::shared_ptr<ZEBUnlockPlaceholderViewController>(new ZEBUnlockPlaceholderViewController());
    page->_initOptinPage();
    page->setStyle(isMandatory() ? 96 : 64);
    // Needs a shared_ptr that already owns the page, which is why subscribing happens here and not
    // in the constructor.
    page->observing_ = observeUnlockPairing(page);
    // Sent whether or not unlocking is mandatory, unlike on the confirmation page.
    ZEBSendPasscodeRestrictionsToWatch();
    return page;
}

ZEBUnlockPlaceholderViewController::~ZEBUnlockPlaceholderViewController() {
    // finishOnce() empties observing_, so a page that finished normally has nothing left to
    // remove.
    if (observing_) KQNotificationCenter::defaultCenter().removeObserver(*observing_);
}

bool ZEBUnlockPlaceholderViewController::isMandatory() {
    const bool mandatory = ZEBUnlockWithPhoneIsMandatory();
    KQLogDefault(zeb_optin_log(), "ZEBUnlockPlaceholderViewController isMandatory %{public}@", yesNo(mandatory));
    return mandatory;
}

// A restriction on unlocking or on passcode length is enough to run the page, and the autolock
// capability is then not asked. With neither restriction, a watch that has autolock skips the page
// and one without it runs the page.
bool ZEBUnlockPlaceholderViewController::controllerNeedsToRun() {
    bool runs = isMandatory() || ZEBLongPasscodeIsMandatory();
    if (!runs) {
        const bool autolock = ZEBActiveWatchHasAutolock();
        KQLogDefault(zeb_optin_log(), "ZEBUnlockPlaceholderViewController hasAutolockCapability %{public}@", yesNo(autolock));
        runs = !autolock;
    }
    KQLogDefault(zeb_optin_log(), "ZEBUnlockPlaceholderViewController controllerNeedsToRun %{public}@", yesNo(runs));
    return runs;
}

std::optional<std::string> ZEBUnlockPlaceholderViewController::titleString() { return ZEBOptinString("UNLOCK_OPTION_TITLE"); }
std::optional<std::string> ZEBUnlockPlaceholderViewController::detailTitleString() { return ZEBOptinString("WHAT_IS_THIS"); }
std::optional<std::string> ZEBUnlockPlaceholderViewController::detailString() {
    return ZEBOptinString(isMandatory() ? "UNLOCK_OPTION_MANDATORY_TEXT" : "UNLOCK_OPTION_TEXT");
}
std::optional<std::string> ZEBUnlockPlaceholderViewController::imageResource() { return unlockArtwork("Screen-Passcode"); }
std::optional<std::string> ZEBUnlockPlaceholderViewController::okayButtonTitle() {
    // Follows the style set in init(), so whether the button exists doesn't depend on a new
    // isMandatory() call.
    if (!(style() & kOkayButtonOption)) return std::nullopt;
    return ZEBOptinString("UNLOCK_MANDATORY_BUTTON_TEXT");
}

// OK goes to the health choice page, whereas the watch's report names no next class.
void ZEBUnlockPlaceholderViewController::okayButtonPressed() { finishOnce(ZEBOptinPageClassNamed(kHealthChoicePage)); }

void ZEBUnlockPlaceholderViewController::unlockPairingComplete(const KQNotification&) { finishOnce(nullptr); }

void ZEBUnlockPlaceholderViewController::finishOnce(const KQClass* next) {
    if (finished_) return;
    // Set before finishing, so a call that arrives during or after the finish, such as a report
    // already queued on the main queue, returns at the guard.
    finished_ = true;
    finishWithNextControllerClass(next);
    if (observing_) KQNotificationCenter::defaultCenter().removeObserver(*observing_);
    observing_.reset();
}

// ---- confirmation

std::shared_ptr<ZEBUnlockConfirmationViewController> ZEBUnlockConfirmationViewController::init() {
    auto page = std::shared_ptr<ZEBUnlockConfirmationViewController>(new ZEBUnlockConfirmationViewController());
    page->_initSetupPage();
    page->setTitleString(ZEBOptinString("UNLOCK_OPTION_TITLE"));
    page->completed_ = false;
    page->observing_ = observeUnlockPairing(page);
    // Assigned directly, since no view is loaded yet and there is nothing to lay out.
    page->mandatory_ = isMandatory();
    if (page->mandatory_) ZEBSendPasscodeRestrictionsToWatch();
    return page;
}

ZEBUnlockConfirmationViewController::~ZEBUnlockConfirmationViewController() { stopObserving(); }

bool ZEBUnlockConfirmationViewController::isMandatory() { return ZEBUnlockWithPhoneIsMandatory(); }

void ZEBUnlockConfirmationViewController::setMandatory(bool mandatory) {
    mandatory_ = mandatory;
    // Before the view is loaded, storing the flag is enough: loadView() reads it and ends with a
    // layout.
    if (isViewLoaded()) _updateLayout();
}

std::shared_ptr<UXBarButtonItem> ZEBUnlockConfirmationViewController::_fakeBackButtonItemForTargetWithAction(
    std::function<void()> action) {
    return ZEBSetupFakeBackButtonItem(ZEBOptinString("BACK"), std::move(action));
}

// Once phoneView_ is set, _updateLayout() uses the watch view, the labels and the button without
// checking them. All of them must therefore exist before a layout runs, so the call comes after
// the last one is made.
void ZEBUnlockConfirmationViewController::loadView() {
    ZEBSetupPageViewController::loadView();
    const double size = XKTScreenValueGetRelevantValue({15, 16, 16, 16, 16});
    phoneView_ = ZEBPhoneView::initWithStyle(1);
    phoneView_->setScreenImageName(XKTCurrentScreenType() == 2 ? "Screen-Unlock-Phone-667h" : "Screen-Unlock-Phone");
    view()->addSubview(phoneView_);
    watchView_ = ZEBWatchView::initWithStyle(5);
    watchView_->setScreenImageName(mandatory_ ? ZEBDeviceAssetPath("Screen-UnlockMandatory") : unlockArtwork("Screen-Unlock"));
    view()->addSubview(watchView_);
    subtitleLabel_ = UXLabel::initWithFrame({});
    subtitleLabel_->setTextColor(UXColor::whiteColor());
    subtitleLabel_->setFont(XKTFontWithSize(size));
    subtitleLabel_->setTextAlignment(UXTextAlignment::Center);
    detailLabel_ = UXLabel::initWithFrame({});
    subDetailLabel_ = UXLabel::initWithFrame({});
    for (const auto& label : {detailLabel_, subDetailLabel_}) {
        label->setTextColor(UXColor::systemGrayColor());
        label->setFont(XKTRegularFontWithSize(size));
        label->setTextAlignment(UXTextAlignment::Center);
        // Zero lifts the line limit, so long text wraps and the height measured in _updateLayout()
        // covers all its lines.
        label->setNumberOfLines(0);
    }
    confirmButton_ = UXButton::initWithFrame({});
    // The page owns the button and the button owns its action, so a strong capture would form a
    // cycle and the page would never be freed.
    std::weak_ptr<ZEBUnlockConfirmationViewController> weak =
        std::static_pointer_cast<ZEBUnlockConfirmationViewController>(shared_from_this());
    confirmButton_->addActionForControlEvents(
        [weak](UXControl&) {
            if (auto self = weak.lock()) self->confirmed();
        },
        UXControlEvents::TouchUpInside);
    for (const std::shared_ptr<UXView>& each : std::initializer_list<std::shared_ptr<UXView>>{
             subtitleLabel_, detailLabel_, subDetailLabel_, confirmButton_})
        view()->addSubview(each);
    _updateLayout();
    navigationItem()->setLeftBarButtonItemAnimated(_fakeBackButtonItemForTargetWithAction([weak] {
                                                       if (auto self = weak.lock()) self->back();
                                                   }),
                                                   true);
}

void ZEBUnlockConfirmationViewController::viewDidLayoutSubviews() {
    ZEBSetupPageViewController::viewDidLayoutSubviews();
    // Repeated here because the frames derive from the view's bounds, which can change after
    // loadView().
    _updateLayout();
}

void ZEBUnlockConfirmationViewController::_updateLayout() {
    // phoneView_ is the first view loadView() creates, so null means there is nothing to place
    // yet.
    if (!phoneView_) return;
    subtitleLabel_->setText(ZEBOptinString("WHAT_IS_THIS"));
    detailLabel_->setText(ZEBOptinString(mandatory_ ? "UNLOCK_MANDATORY_TEXT" : "UNLOCK_OPTION_TEXT"));
    // The subtext and the button exclude each other: mandatory mode clears this text and shows the
    // button, optional mode does the reverse.
    subDetailLabel_->setText(mandatory_ ? std::nullopt : std::optional<std::string>(ZEBOptinString("UNLOCK_OPTION_SUBTEXT")));
    confirmButton_->setHidden(!mandatory_);

    const double width = view()->bounds().size.width;
    const double margin = XKTScreenValueGetRelevantValue({20, 35, 44, 44, 44});
    phoneView_->sizeToFit();
    GRRect phone = phoneView_->frame();
    phone.origin = {XKTScreenValueGetRelevantValue({39, 47.5, 57, 57, 57}),
                    XKTScreenValueGetRelevantValue({126, 158, 183, 183, 183})};
    phoneView_->setFrame(phone);
    watchView_->sizeToFit();
    const GRSize watch = watchView_->frame().size;
    // The watch starts at the phone's right edge with their bottoms level: if the phone ends at y
    // 400 and the watch is 150 high, its top is at 250.
    watchView_->setFrame({phone.maxX(), phone.maxY() - watch.height, watch.width, watch.height});

    subtitleLabel_->sizeToFit();
    subtitleLabel_->setFrame({margin, 0, width - 2 * margin, subtitleLabel_->frame().size.height});
    const double capTop = phone.maxY() + XKTScreenValueGetRelevantValue({14, 30, 32, 32, 32});
    // The gap between the label's top and the top of its capitals. With a baseline at 15 and a cap
    // height of 11 it is 4, so a capTop of 430 puts the label at y 426 and the letters themselves
    // start at 430.
    const double capOffset = subtitleLabel_->firstBaseline() - subtitleLabel_->font()->capHeight();
    subtitleLabel_->setFrame({margin, capTop - capOffset, width - 2 * margin, subtitleLabel_->frame().size.height});

    const double leading = XKTScreenValueGetRelevantValue({26, 27, 27, 27, 27});
    // Each text's first baseline sits `leading` below the last baseline of the one above it.
    auto placeBelow = [&](const std::shared_ptr<UXLabel>& label, const std::shared_ptr<UXLabel>& above) {
        const double height = label->sizeThatFits({width - 2 * margin, 1e6}).height;
        // A provisional frame gives the label its final width and height before its baseline is
        // read. For example, a label above at y 426 with its last baseline at 34 and a leading of
        // 27 gives a baseline of 487; if this label's first baseline is 15, it moves to y 472.
        label->setFrame({margin, 0, width - 2 * margin, height});
        const double baseline = above->frame().minY() + above->lastLineBaseline() + leading;
        label->setFrame({margin, baseline - label->firstBaseline(), width - 2 * margin, height});
    };
    // The order matters: the second call reads the frame that the first one sets.
    placeBelow(detailLabel_, subtitleLabel_);
    placeBelow(subDetailLabel_, detailLabel_);

    const double side = XKTScreenValueGetRelevantValue({16, 43.5, 72, 72, 72});
    const double buttonWidth = width - 2 * side;
    // Drawn only when no image is set, so repeated layout passes reuse it. It has to be in place
    // before the button's height is measured below.
    if (!confirmButton_->imageForState(UXControlState::Normal))
        confirmButton_->setImageForState(XKTPillButtonImage(ZEBOptinString("UNLOCK_MANDATORY_BUTTON_TEXT"), 1, 0, buttonWidth),
                                         UXControlState::Normal);
    // Measured from the detail text, not the subtext, because the subtext is empty whenever the
    // button is visible.
    const double top = detailLabel_->frame().minY() + detailLabel_->lastLineBaseline() +
                       XKTScreenValueGetRelevantValue({23, 25.5, 26, 26, 26});
    const double height = confirmButton_->sizeThatFits({buttonWidth, 1e6}).height;
    confirmButton_->setFrame({side, top, buttonWidth, height});
}

// Can be called repeatedly. An empty observing_ also serves as the sign that the page was
// confirmed, which confirmed() and unlockPairingComplete() both check.
void ZEBUnlockConfirmationViewController::stopObserving() {
    if (observing_) KQNotificationCenter::defaultCenter().removeObserver(*observing_);
    observing_.reset();
}

void ZEBUnlockConfirmationViewController::confirmed() {
    if (completed_ || !observing_) return;  // finished already
    // Blocks a second tap and a report still waiting in the queue. completed_ is left alone, so in
    // this class's own flow it becomes true only through the watch's report.
    stopObserving();
    KQLogDefault(zeb_optin_log(), "Unlock Screen Done: Confirmed!");
    ZEBPathmateFinish(*this, shared_from_this());
}

void ZEBUnlockConfirmationViewController::unlockPairingComplete(const KQNotification&) {
    if (completed_ || !observing_) return;
    // The subscription is kept until the destructor; this flag is what turns away a repeated
    // report or a later tap.
    completed_ = true;
    KQLogDefault(zeb_optin_log(), "Unlock Screen Done: Notification!");
    ZEBPathmateFinish(*this, shared_from_this());
}

void ZEBUnlockConfirmationViewController::back() {
    // Changes neither completed_ nor observing_ itself, so making the offer doesn't mark the page
    // as finished.
    ZEBOfferToStartSetupOver(std::static_pointer_cast<UXViewController>(shared_from_this()));
}
