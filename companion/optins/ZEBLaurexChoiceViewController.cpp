/*
 * Registers the page with the setup flow and runs it. The fixed views are made once in
 * viewDidLoad, while updateControllerState picks the state and replaces the buttons, and
 * viewDidLayoutSubviews then places everything. A tap either finishes the page at once or starts
 * an installation through installController_, which reports back to the page as its observer. The
 * page finishes when an installation has begun, not when it is complete.
 */
#include "companion/optins/ZEBLaurexChoiceViewController.h"

#include <cctype>
#include <cmath>

#include "companion/optins/ZEBOptinLog.h"
#include "companion/optins/ZEBOptinViewController.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XKTPillButton.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/settingskit/XKTSetupOptinViewController.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXNavigationBarOpacity.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ZEBLaurexChoiceViewController)

namespace {

constexpr const char kTable[] = "BrasmoorLocalizable-laurex";
constexpr uint64_t kPartnerEdition = 2;

// Runs during static initialisation; the bool is there to give the call something to initialise.
// The lambda puts off controllerNeedsToRun() until the flow asks, so the watch and the
// restrictions are not read at registration.
const bool registeredLaurex = ZEBRegisterOptinPage<ZEBLaurexChoiceViewController>(
    "ZEBLaurexChoiceViewController",
    {ZEBOptinAutomationShape::Buttons, "", "",
     {{"InstallLaterButton", "", QDRZizaziNextView},
      {"ContinueButton", "", QDRZizaziNextView},
      {"UpdateButton", "", QDRZizaziNextView},
      {"SkipUpdateButton", "", QDRZizaziNextView}}},
    "Laurex view controller", [] { return ZEBLaurexChoiceViewController::controllerNeedsToRun(); });

std::string text(const std::string& key) { return ZEBOptinString(key, kTable); }

const char* yesNo(bool value) { return value ? "YES" : "NO"; }

double floorSingle(double value) { return std::floor(static_cast<float>(value)); }

// Used both for the width the main button's picture is drawn at and for the button's frame, so the
// two stay in step.
double sideMargin() { return XKTScreenValueGetRelevantValue({16, 44, 64, 64, 64}); }

}  // namespace

// Walks both strings together, taking digit runs as numbers and other characters one by one; the
// first difference decides. "5.10" against "5.9" matches "5" and ".", then 10 beats 9 and the
// result is 1.
int ZEBCompareVersionStrings(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // A run is compared as a number when both sides are at a digit; a digit against a
        // non-digit falls through to the character comparison. The casts matter because isdigit is
        // undefined for negative char values.
        if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
            size_t endA = i, endB = j;
            while (endA < a.size() && std::isdigit(static_cast<unsigned char>(a[endA]))) ++endA;
            while (endB < b.size() && std::isdigit(static_cast<unsigned char>(b[endB]))) ++endB;
            std::string runA = a.substr(i, endA - i), runB = b.substr(j, endB - j);
            // Leading zeros do not count, so "02" equals "2". A run of zeros finds no other digit
            // and is erased whole, which makes "0" and "00" equal too.
            runA.erase(0, std::min(runA.find_first_not_of('0'), runA.size()));
            runB.erase(0, std::min(runB.find_first_not_of('0'), runB.size()));
            // With the zeros gone, the longer run is the larger number. Nothing is converted to an
            // integer, so a run of any length cannot overflow.
            if (runA.size() != runB.size()) return runA.size() < runB.size() ? -1 : 1;
            // For digit runs of equal length, text order is number order.
            if (int order = runA.compare(runB)) return order < 0 ? -1 : 1;
            // The two positions can move by different amounts: "007" against "7" advances i by 3
            // and j by 1.
            i = endA, j = endB;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
        ++i, ++j;
    }
    // One string has run out with no difference found, so the one with text left is the later:
    // "5.1.0" comes after "5.1".
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

std::optional<std::string> ZEBLaurexBackgroundResourceForScreenType(int64_t screenType) {
    switch (screenType) {
    case 1: return "LaurexBackground-568h@2x";
    case 2: return "LaurexBackground-667h@2x";
    case 3: return "LaurexBackground-736h@3x";
    case 4: return "LaurexBackground-812-M71@3x";
    default: return std::nullopt;
    }
}

std::shared_ptr<ZEBLaurexChoiceViewController> ZEBLaurexChoiceViewController::init() {
    // The constructor is protected, so make_shared cannot reach it. Observing waits until the
    // shared_ptr exists, since addObserver is given that pointer.
    auto page = std::shared_ptr<ZEBLaurexChoiceViewController>(new ZEBLaurexChoiceViewController());
    page->_initWithLayoutNameBundle(std::nullopt, nullptr);
    page->installController_ =
        ZEBAppInstallationController::initWithBundleIDAndStoreIdentifier(ZEBLaurexAppBundleID(), ZEBLaurexStoreID());
    page->installController_->addObserver(page);
    return page;
}

ZEBLaurexChoiceViewController::~ZEBLaurexChoiceViewController() {
    // Passes the raw pointer because shared_from_this() throws once destruction has begun. If an
    // installation was started, the observer has already been removed by then.
    if (installController_) installController_->removeObserver(this);
}

bool ZEBLaurexChoiceViewController::controllerNeedsToRun() {
    const bool partner = QDRZizaziWatchAttributeController::sharedDeviceController()->hardwareBehavior() == kPartnerEdition;
    // Any value other than Forbidden counts as allowed. Both conditions are worked out before the
    // log line, so it shows each of them even when the first already rules the page out.
    const bool allowed = KQDeviceManagement::sharedConnection()->effectiveBoolValueForSetting(
                             KQDeviceManagementSettingAllowAppInstallation) != KQRestrictionValue::Forbidden;
    KQLogDefault(zeb_optin_log(), "Laurex Watch %{public}@ / Installing Apps Allowed %{public}@", yesNo(partner),
                 yesNo(allowed));
    return partner && allowed;
}

void ZEBLaurexChoiceViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    const auto resource = ZEBLaurexBackgroundResourceForScreenType(XKTCurrentScreenType());
    // The file's name carries its scale ("@3x"): the picture keeps its size in points on any screen.
    backgroundView_ = UXImageView::initWithImage(
        resource ? UXImage::imageFileNamedInBundleScale(*resource + ".jpg", KQBundle::mainBundle(), 0) : nullptr);
    backgroundView_->setContentMode(UXViewContentMode::ScaleAspectFill);
    // Added first so that the logo, labels and buttons lie above the picture.
    view()->addSubview(backgroundView_);
    titleLabel_ = UXLabel::initWithFrame({});
    titleLabel_->setBackgroundColor(UXColor::clearColor());
    titleLabel_->setTextColor(UXColor::whiteColor());
    titleLabel_->setFont(XKTRegularFontWithSize(XKTScreenValueGetRelevantValue({26, 27.5, 27.5, 27.5, 27.5})));
    titleLabel_->setTextAlignment(UXTextAlignment::Center);
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setText(text("LAUREX_TITLE"));
    view()->addSubview(titleLabel_);
    laurexLogoFloating_ = UXImageView::initWithImage(
        UXImage::imageNamedInBundleScale("LaurexLarge", nullptr, UXScreen::mainScreen()->scale()));
    view()->addSubview(laurexLogoFloating_);
    descriptionLabel_ = UXLabel::initWithFrame({});
    descriptionLabel_->setBackgroundColor(UXColor::clearColor());
    descriptionLabel_->setTextColor(UXColor::whiteColor());
    descriptionLabel_->setFont(XKTRegularFontWithSize(16));
    descriptionLabel_->setTextAlignment(UXTextAlignment::Center);
    descriptionLabel_->setNumberOfLines(0);
    // Its text is set in updateControllerState, which also brings in the buttons.
    view()->addSubview(descriptionLabel_);
}

void ZEBLaurexChoiceViewController::viewWillAppear(bool animated) {
    UXViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) {
        // The bar belongs to the navigation controller, so these changes outlast the page unless
        // undone: the tint goes back in viewWillDisappear, the opacity in viewDidDisappear.
        navigation->navigationBar()->setTintColor(UXColor::whiteColor());
        UXNavigationBarSetBackgroundOpacity(*navigation->navigationBar(), 0);
    }
    updateControllerState();
}

void ZEBLaurexChoiceViewController::viewWillDisappear(bool animated) {
    UXViewController::viewWillDisappear(animated);
    if (auto navigation = navigationController()) navigation->navigationBar()->setTintColor(XKTSetupTintColor());
}

void ZEBLaurexChoiceViewController::viewDidDisappear(bool animated) {
    UXViewController::viewDidDisappear(animated);
    // Undoes the disabling done by selectedInstall once the page is off screen.
    setButtonEnabled(true);
    if (auto navigation = navigationController()) UXNavigationBarSetBackgroundOpacity(*navigation->navigationBar(), 1);
}

void ZEBLaurexChoiceViewController::updateControllerState() {
    // Called for its side effect: it loads the view if needed, so that descriptionLabel_ exists
    // before its text is set below.
    view();
    if (acceptButton_) acceptButton_->removeFromSuperview();
    if (skipButton_) skipButton_->removeFromSuperview();
    // Continue makes no second button, and layout takes a null skipButton_ to mean there is none.
    // acceptButton_ needs no reset because it is replaced in every state.
    skipButton_.reset();

    state_ = State::Install;
    if (installController_->isInstalled()) {
        // A version that cannot be read counts as the minimum.
        const std::string minimum = ZEBLaurexMinimumAppVersion();
        const std::string installed = installController_->versionString().value_or(minimum);
        // With a minimum of "5.10", an installed "5.9" gives -1 and so Update, while "5.10" gives
        // 0 and so Continue. An unreadable version is compared as the minimum itself, which also
        // gives 0.
        state_ = ZEBCompareVersionStrings(installed, minimum) < 0 ? State::Update : State::Continue;
    }
    descriptionLabel_->setText(text("LAUREX_DESCRIPTION"));

    using Action = void (ZEBLaurexChoiceViewController::*)();
    // Titles are string table keys, not display text; a null second key means the state has one
    // button.
    struct Buttons {
        const char* main;
        Action mainAction;
        const char* second;
        Action secondAction;
    };
    const Buttons buttons = state_ == State::Install
                                ? Buttons{"LAUREX_INSTALL", &ZEBLaurexChoiceViewController::selectedInstall,
                                          "LAUREX_INSTALL_LATER", &ZEBLaurexChoiceViewController::selectedInstallLater}
                            : state_ == State::Update
                                ? Buttons{"LAUREX_UPDATE", &ZEBLaurexChoiceViewController::selectedUpdate,
                                          "LAUREX_UPDATE_LATER", &ZEBLaurexChoiceViewController::selectedSkipUpdate}
                                : Buttons{"LAUREX_CONTINUE", &ZEBLaurexChoiceViewController::selectedContinue, nullptr,
                                          nullptr};
    // The page owns the button and the button keeps the closure, so a shared pointer in it would
    // form a cycle and the page would never be freed. The page must already be held by a
    // shared_ptr here.
    std::weak_ptr<ZEBLaurexChoiceViewController> weak =
        std::static_pointer_cast<ZEBLaurexChoiceViewController>(shared_from_this());
    auto wire = [weak](const std::shared_ptr<UXButton>& button, Action action) {
        button->addActionForControlEvents(
            [weak, action](UXControl&) {
                // The lock also keeps the page alive until the action returns, even if finishing
                // makes the flow let go of it.
                if (auto self = weak.lock()) ((*self).*action)();
            },
            UXControlEvents::TouchUpInside);
    };
    // A 375 point wide view with 44 point margins leaves 375 - 88 = 287 for the button.
    const double width = view()->bounds().size.width - 2 * sideMargin();
    const std::string mainTitle = text(buttons.main);
    acceptButton_ = UXButton::initWithFrame({});
    // The title is drawn into the picture, so a changed title or width needs a new picture.
    acceptButton_->setImageForState(
        XKTPillButtonImageWithColor(mainTitle, 0, UXColor::colorWithWhiteAlpha(0, 1), width,
                                    XKTPillButtonImageDesiredSize(mainTitle, 0).height),
        UXControlState::Normal);
    wire(acceptButton_, buttons.mainAction);
    view()->addSubview(acceptButton_);
    if (buttons.second) {
        const std::string secondTitle = text(buttons.second);
        // An empty translation leaves the second button out, just as a null key does.
        if (!secondTitle.empty()) {
            skipButton_ = UXButton::initWithFrame({});
            skipButton_->_setButtonType(UXButtonType::System);
            skipButton_->setTitleForState(secondTitle, UXControlState::Normal);
            skipButton_->setTitleColorForState(UXColor::whiteColor(), UXControlState::Normal);
            wire(skipButton_, buttons.secondAction);
            view()->addSubview(skipButton_);
        }
    }
    // The new buttons have no frames yet; viewDidLayoutSubviews gives them theirs.
    view()->setNeedsLayout();
}

void ZEBLaurexChoiceViewController::viewDidLayoutSubviews() {
    UXViewController::viewDidLayoutSubviews();
    // Stands for all the views made in viewDidLoad, as layout may be asked for before they exist.
    if (!titleLabel_) return;
    const GRRect bounds = view()->bounds();
    const double width = bounds.size.width, height = bounds.size.height;
    backgroundView_->setFrame(bounds);
    const GRSize logo = laurexLogoFloating_->sizeThatFits({0, 0});
    // Rounding down keeps the logo on a whole point: a 100 point logo in a 375 point view starts
    // at 137, not 137.5.
    laurexLogoFloating_->setFrame({floorSingle((width - logo.width) / 2), 68, logo.width, logo.height});
    const double margin = XKTScreenValueGetRelevantValue({20, 21, 38, 38, 38});
    const double textWidth = width - 2 * margin;
    // The huge height means no limit, so the label reports what its wrapped text needs. The
    // title's frame must be set before the description's, which starts from its bottom edge.
    titleLabel_->setFrame({margin, laurexLogoFloating_->frame().maxY() + 4, textWidth,
                           titleLabel_->sizeThatFits({textWidth, 1e6}).height});
    descriptionLabel_->setFrame({margin, titleLabel_->frame().maxY() + 5, textWidth,
                                 descriptionLabel_->sizeThatFits({textWidth, 1e6}).height});
    if (!acceptButton_) return;
    const double side = sideMargin();
    const double buttonWidth = width - 2 * side;
    // The top is measured up from the view's bottom: 667 high with an offset of 150 puts it at
    // 517.
    acceptButton_->setFrame({side, height - XKTScreenValueGetRelevantValue({152, 150, 150, 150, 150}), buttonWidth,
                             acceptButton_->sizeThatFits({buttonWidth, 1e6}).height});
    if (!skipButton_) return;
    const double mainBottom = acceptButton_->frame().maxY();
    const double skipHeight = skipButton_->sizeThatFits({0, 0}).height;
    // Centred between the main button and the view's bottom: with height 667, mainBottom 567 and
    // skipHeight 34, half of the remaining 66 is 33, so it starts at 600.
    skipButton_->setFrame({side, mainBottom + floorSingle((height - mainBottom - skipHeight) / 2), buttonWidth, skipHeight});
}

void ZEBLaurexChoiceViewController::setButtonEnabled(bool enabled) {
    if (acceptButton_) acceptButton_->setEnabled(enabled);
    if (skipButton_) skipButton_->setEnabled(enabled);
}

void ZEBLaurexChoiceViewController::selectedInstall() {
    // Disabled before the start so that a second tap cannot start another installation. In the
    // other order, a failure reported during startInstalling() would enable the buttons first and
    // then leave them disabled.
    setButtonEnabled(false);
    installController_->startInstalling();
}

// An update takes the same path as a first installation, including its callbacks.
void ZEBLaurexChoiceViewController::selectedUpdate() { selectedInstall(); }

void ZEBLaurexChoiceViewController::selectedInstallLater() { ZEBPathmateFinish(*this, shared_from_this()); }
void ZEBLaurexChoiceViewController::selectedSkipUpdate() { ZEBPathmateFinish(*this, shared_from_this()); }
void ZEBLaurexChoiceViewController::selectedContinue() { ZEBPathmateFinish(*this, shared_from_this()); }

void ZEBLaurexChoiceViewController::didInitiatePurchase() {
    KQLogDefault(zeb_optin_log(), "%s", "-[ZEBLaurexChoiceViewController didInitiatePurchase]");
}

void ZEBLaurexChoiceViewController::didBeginInstallationWithSuccess(bool success) {
    KQLogDefault(zeb_optin_log(), "%s: %{public}@", "-[ZEBLaurexChoiceViewController didBeginInstallationWithSuccess:]",
                 yesNo(success));
    // The page stays up with its buttons working again, so the user can retry or skip.
    if (!success) {
        setButtonEnabled(true);
        return;
    }
    // The flow goes on while the app downloads.
    ZEBPathmateFinish(*this, shared_from_this());
    // Later reports no longer reach the page, so another start report cannot finish it a second
    // time.
    installController_->removeObserver(this);
}

// Logs and nothing more, because the page is finished when the installation begins.
void ZEBLaurexChoiceViewController::didCompleteInstallationWithSuccess(bool success) {
    KQLogDefault(zeb_optin_log(), "%s: %{public}@", "-[ZEBLaurexChoiceViewController didCompleteInstallationWithSuccess:]",
                 yesNo(success));
}

// The new state is logged but does not change the buttons or state_.
void ZEBLaurexChoiceViewController::appIsAvailableStateDidChange(uint64_t state) {
    KQLogDefault(zeb_optin_log(), "%s: %{public}@", "-[ZEBLaurexChoiceViewController appIsAvailableStateDidChange:]",
                 std::to_string(state));
}
