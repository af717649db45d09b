/*
 * Builds the keypad shown during a call on the car screen: a digit display above a phone pad,
 * behind a bar with Back and End buttons. The display appends and deletes by reading its whole
 * text and writing it back, while the keypad view stacks display and pad by constraints. The
 * controller's loadView must first obtain the root and keypad, since the bar, the buttons and
 * their constraints all hang on them. Hardware keypad events enter through a notification and go
 * to the dialer controller as characters. Focus guides are added on a trait change, if the
 * screen's interaction models call for them.
 */
#include "phone/carscreen/PHDashloInCallKeypadViewController.h"

#include "phone/carscreen/PHDashloContainers.h"
#include "phone/carscreen/PHDashloHardwareControlsBroadcaster.h"
#include "phone/shared/UXFont+CallwrightAdditions.h"
#include "platform/log/KQLog.h"
#include "platform/stores/telephony/WXCallCenter.h"
#include "platform/ui/UXCarPalette.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(PHDashloInCallDialerLCDView)
KQ_REGISTER_CLASS(PHDashloInCallDialerView)
KQ_REGISTER_CLASS(PHDashloInCallKeypadViewController)

namespace {

// Goes both to the pad's initializer and to loadRootAndKeypad, so a change here reaches both.
constexpr int32_t kInCallDialerType = 2;
// Sets the digit display's starting height, the bar's height and the top of the banner area, so
// these move together.
constexpr double kBarHeight = 44;
// Shared by the digits and both bar buttons. The keypad is pinned to the top of the root, so the
// same distance puts all three texts on one line.
constexpr double kBaselineFromTop = 30;
// Interaction models that drive focus by a hardware control.
constexpr int64_t kFocusInteractionModel = 2;
constexpr int64_t kFocusPrimaryInteractionModel = 8;

// One point is enough because the picture is a single flat colour.
UXImageRef oneColorImage(const UXColorRef& color) {
    UXDrawOperation fill;
    fill.path = UXBezierPath::bezierPathWithRect(GRRect(0, 0, 1, 1));
    fill.color = color;
    fill.colorWasChosen = true;
    return UXImage::imageWithOperations({1, 1}, 1, true, {fill});
}

}  // namespace

// The digit display.

std::shared_ptr<PHDashloInCallDialerLCDView> PHDashloInCallDialerLCDView::initWithFrame(GRRect frame) {
    auto lcd = std::shared_ptr<PHDashloInCallDialerLCDView>(new PHDashloInCallDialerLCDView());
    lcd->_initWithFrame(frame);
    // This frame is only a starting value: autoresizing translation is turned off below, and the
    // constraints then give a width of 200, centred in the display.
    auto label = UXLabel::initWithFrame(GRRect(0, 0, 150, 18));
    label->setFont(UXFontCallwrightAdditions::fontByAddingCaseSensitiveLayoutEnabledAttribute(UXFont::systemFontOfSize(20)));
    label->setTextAlignment(UXTextAlignment::Center);
    label->setBackgroundColor(UXColor::clearColor());
    label->setTextColor(UXColor::whiteColor());
    label->setAdjustsFontSizeToFitWidth(false);
    // With shrinking off, a number too long for the label loses its front, so the digits entered
    // last stay in view.
    label->setLineBreakMode(UXLineBreakMode::ByTruncatingHead);
    label->setPreferredMaxLayoutWidth(200);
    label->setText(std::string());
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    lcd->addSubview(label);
    lcd->mainNumberLabel_ = label;
    std::vector<UXLayoutConstraintRef> constraints{
        label->widthAnchor().constraintEqualToConstant(200),
        label->centerXAnchor().constraintEqualToAnchor(lcd->centerXAnchor()),
    };
    // Pins only the top edge; the label's height is left to its own content.
    for (auto& c : UXLayoutConstraint::constraintsWithVisualFormat("V:|[numberLabel]", {}, {{"numberLabel", label}}))
        constraints.push_back(c);
    UXLayoutConstraint::activateConstraints(constraints);
    return lcd;
}

// The flag is ignored and the text is shown exactly as given, without number formatting.
void PHDashloInCallDialerLCDView::setTextNeedsFormat(const std::string& text, bool) { mainNumberLabel_->setText(text); }

void PHDashloInCallDialerLCDView::insertStringAtCurrentPosition(const std::string& s, bool) {
    // Drops a pause, wait or plus character only when it is the entire string. With "12" showing,
    // "," leaves "12" and "3" gives "123", but a longer string such as "4,5" is appended whole.
    if (s == "," || s == ";" || s == "+") return;
    setTextNeedsFormat(text() + s, false);
}

void PHDashloInCallDialerLCDView::deleteCharacter() {
    setTextNeedsFormat(PHDashloStringByDroppingLastCharacter(text()), false);
}

// The keypad view.

std::shared_ptr<PHDashloInCallDialerView> PHDashloInCallDialerView::initWithFrame(GRRect) {
    auto view = std::shared_ptr<PHDashloInCallDialerView>(new PHDashloInCallDialerView());
    // The caller's frame is ignored; the size comes from the pad's constants.
    view->_initWithFrame(GRRect(0, 0, PHStaticDialerPad::kWidth, PHStaticDialerPad::kHeight));
    view->setBackgroundColor(UXColor::clearColor());

    auto lcd = PHDashloInCallDialerLCDView::initWithFrame(GRRect(0, 0, view->bounds().width(), kBarHeight));
    // The view owns the display, so the way back is a weak pointer; a strong one would let the two
    // keep each other alive.
    lcd->setDelegate(std::weak_ptr<DialerLCDFieldDelegate>(view));
    lcd->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->setLCDView(lcd);

    auto pad = PHStaticDialerPad::initWithDialerType(kInCallDialerType);
    // Starts 8 points below the 44-point display and keeps the pad's own size.
    pad->setFrame(GRRect(0, 52, pad->frame().width(), pad->frame().height()));
    pad->setTranslatesAutoresizingMaskIntoConstraints(false);
    pad->setPlaysSounds(true);
    pad->setBackgroundColor(UXColor::clearColor());
    pad->setOpaque(false);
    view->phonePadView_ = pad;

    view->addSubview(lcd);
    view->addSubview(pad);
    auto baseline = lcd->viewForLastBaselineLayout()->lastBaselineAnchor().constraintEqualToAnchor(view->topAnchor(),
                                                                                                  kBaselineFromTop);
    baseline->setPriority(1000);
    // The pad's bottom is a limit, not a fixed place: in a view 200 points high it may lie at 192
    // or higher up. The display is placed by the baseline of its text rather than by its top edge.
    view->layout_ = {
        pad->centerXAnchor().constraintEqualToAnchor(view->centerXAnchor()),
        pad->bottomAnchor().constraintLessThanOrEqualToAnchor(view->bottomAnchor(), -8),
        baseline,
        lcd->centerXAnchor().constraintEqualToAnchor(view->centerXAnchor()),
    };
    UXLayoutConstraint::activateConstraints(view->layout_);
    return view;
}

std::shared_ptr<PHDashloInCallDialerLCDView> PHDashloInCallDialerView::inCallLCDView() const {
    // Gives null when the stored display is unset or of another class, so callers need to check.
    return std::dynamic_pointer_cast<PHDashloInCallDialerLCDView>(lcdView_);
}

// The screen.

std::shared_ptr<PHDashloInCallKeypadViewController> PHDashloInCallKeypadViewController::init() {
    auto made = std::shared_ptr<PHDashloInCallKeypadViewController>(new PHDashloInCallKeypadViewController());
    made->_initDashloDialerController();
    return made;
}

// Needs the root view in place, because the finished button is added to it, and an object already
// held by a shared_ptr, because shared_from_this supplies the action's target.
std::shared_ptr<UXButton> PHDashloInCallKeypadViewController::makeBarButton(
    const std::string& titleKey, UXColorRef normalColor, UXTextAlignment alignment,
    void (PHDashloInCallKeypadViewController::*action)(UXControl&)) {
    auto button = UXButton::initWithFrame({});
    button->_setButtonType(UXButtonType::Custom);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    button->setClipsToBounds(true);
    button->setCornerRadius(3);
    button->setBackgroundImageForState(oneColorImage(UXCarTealColor()), UXControlState::Selected);
    // Back's normal title has the same teal as the selected background, so without a separate
    // selected colour it would vanish while selected.
    button->setTitleColorForState(UXColor::blackColor(), UXControlState::Selected);
    button->setTitleColorForState(UXColor::colorWithWhiteAlpha(0, 0.7), UXControlState::Highlighted);
    button->setTitleColorForState(std::move(normalColor), UXControlState::Normal);
    button->setTitleForState(PHDashloLocalizedString(titleKey), UXControlState::Normal);
    button->titleLabel()->setFont(UXFont::systemFontOfSize(17));
    button->titleLabel()->setTextAlignment(alignment);
    button->addTargetActionForControlEvents(std::static_pointer_cast<PHDashloInCallKeypadViewController>(shared_from_this()),
                                            action, UXControlEvents::TouchUpInside);
    // Comes after the title and font are set, since the fitted size depends on both.
    button->sizeToFit();
    view()->addSubview(button);
    return button;
}

void PHDashloInCallKeypadViewController::loadView() {
    // Must come first: the code below uses the root through view() and the returned keypad in its
    // constraints.
    auto keypad = loadRootAndKeypad(GRRect(0, 0, 50, 50), kInCallDialerType, false);
    auto root = view();

    fakeNavigationBar_ = UXView::initWithFrame(GRRect(0, 0, root->bounds().width(), kBarHeight));
    // The bar keeps its height and its place at the top while its width follows the root, which
    // may still change from its small starting size.
    fakeNavigationBar_->setAutoresizingMask(UXViewAutoresizing(uint64_t(UXViewAutoresizing::FlexibleWidth) |
                                                               uint64_t(UXViewAutoresizing::FlexibleBottomMargin)));
    fakeNavigationBar_->setBackgroundColor(UXCarSuperDarkGrayColor());
    // Index 0 puts the bar behind the keypad, which covers the whole root. The two buttons are
    // added afterwards and so lie in front.
    root->insertSubviewAtIndex(fakeNavigationBar_, 0);

    backButton_ = makeBarButton("BACK", UXCarTealColor(), UXTextAlignment::Left,
                                &PHDashloInCallKeypadViewController::backButtonTapped);
    endButton_ = makeBarButton("END", UXCarRedColor(), UXTextAlignment::Right,
                               &PHDashloInCallKeypadViewController::endButtonTapped);

    // The right offset is negative because it moves the End button inward from the root's right
    // edge.
    buttonConstraints_ = {
        endButton_->lastBaselineAnchor().constraintEqualToAnchor(root->topAnchor(), kBaselineFromTop),
        endButton_->rightAnchor().constraintEqualToAnchor(root->rightAnchor(), -9),
        backButton_->lastBaselineAnchor().constraintEqualToAnchor(root->topAnchor(), kBaselineFromTop),
        backButton_->leftAnchor().constraintEqualToAnchor(root->leftAnchor(), 14),
    };
    UXLayoutConstraint::activateConstraints(buttonConstraints_);
    const std::map<std::string, std::shared_ptr<UXView>> views{
        {"backButton", backButton_}, {"dialer", keypad}, {"endButton", endButton_}};
    UXLayoutConstraint::activateConstraints(UXLayoutConstraint::constraintsWithVisualFormat("|[dialer]|", {}, views));
    UXLayoutConstraint::activateConstraints(UXLayoutConstraint::constraintsWithVisualFormat("V:|[dialer]|", {}, views));
}

bool PHDashloInCallKeypadViewController::usesFocusGuides(int64_t interactionModels) {
    // The lowest model of the set is the primary one.
    const int64_t primary = interactionModels & -interactionModels;
    // The set is a bit mask, and value & -value keeps its lowest set bit. Model 2 counts wherever
    // it appears, model 8 only as the lowest: 10 passes because it contains 2, 8 passes as
    // primary, but 12 has primary 4 and fails. An empty set fails too.
    return (interactionModels & kFocusInteractionModel) != 0 || primary == kFocusPrimaryInteractionModel;
}

void PHDashloInCallKeypadViewController::traitCollectionDidChange(const UXTraitCollection&) {
    // The guides are tied to the root and the bar, which exist only once loadView has run.
    if (!isViewLoaded()) return;
    auto window = view()->window();
    // A view that is not yet in a window has no screen of its own, so the car screen is asked
    // instead.
    auto screen = window ? window->screen() : UXScreen::_carScreen();
    const KQValue models = screen ? screen->_capabilityForKey(_UXScreenCapabilityInteractionModelsKey) : KQValue();
    // Without a screen the value stays empty and the method stops here, as it does for a
    // capability that is not an integer.
    if (!models.isInteger() || !usesFocusGuides(models.integerValue())) return;
    auto pad = dialerController_ ? dialerController_->dialerView()->phonePadView() : nullptr;
    if (!pad) return;
    auto& root = *view();
    // This guide takes the pad's height but the root's full width, so it also covers the margins
    // beside the centred pad. The other one matches the bar's edges.
    auto padBand = UXLayoutGuide::init();
    auto bar = UXLayoutGuide::init();
    // Both guides must belong to the root before their constraints are activated, since a
    // constraint needs its two items in one view hierarchy.
    root.addLayoutGuide(padBand);
    root.addLayoutGuide(bar);
    UXLayoutConstraint::activateConstraints({
        padBand->topAnchor().constraintEqualToAnchor(pad->topAnchor()),
        padBand->bottomAnchor().constraintEqualToAnchor(pad->bottomAnchor()),
        padBand->leftAnchor().constraintEqualToAnchor(root.leftAnchor()),
        padBand->rightAnchor().constraintEqualToAnchor(root.rightAnchor()),
        bar->topAnchor().constraintEqualToAnchor(fakeNavigationBar_->topAnchor()),
        bar->bottomAnchor().constraintEqualToAnchor(fakeNavigationBar_->bottomAnchor()),
        bar->leftAnchor().constraintEqualToAnchor(fakeNavigationBar_->leftAnchor()),
        bar->rightAnchor().constraintEqualToAnchor(fakeNavigationBar_->rightAnchor()),
    });
    guides_.push_back(padBand);
    guides_.push_back(bar);
}

void PHDashloInCallKeypadViewController::backButtonTapped(UXControl&) {
    // The presenter does the dismissing; if this screen was not presented, nothing happens.
    if (auto presenting = presentingViewController()) presenting->dismissViewControllerAnimatedCompletion(true, nullptr);
}

void PHDashloInCallKeypadViewController::endButtonTapped(UXControl& sender) {
    // A held call may take over here, yet the keypad closes in the same way as with Back, without
    // waiting for a result.
    WXCallCenter::sharedInstance()->disconnectCurrentCallAndActivateHeld();
    backButtonTapped(sender);
}

// The area left under the bar: bounds of 400 by 240 at the origin give a banner at y 44, 196
// points high.
GRRect PHDashloInCallKeypadViewController::bannerFrame() {
    const GRRect bounds = view()->bounds();
    return GRRect(bounds.x(), bounds.y() + kBarHeight, bounds.width(), bounds.height() - kBarHeight);
}

void PHDashloInCallKeypadViewController::hardwareControlEventNotification(const KQNotification& notification) {
    // Logged ahead of the checks, so events that are then ignored still show up in the log.
    KQLogDefault(PHDefaultLog(), "PHDashloInCallKeypadViewController received hardware control event notification: %@",
                 KQValue(notification.userInfo).description());
    if (!shouldRespondToHardwareControlEvent() || !dialerController_) return;
    const std::string button = notification.userInfo.get(kPHDashloHardwareControlButtonNameKey).stringValue();
    // Only the keypad control is handled, its value being passed on as the character to add;
    // events from other controls are dropped.
    if (button == kPHDashloHardwareControlButtonKeypad)
        dialerController_->performCharacterAddAction(
            notification.userInfo.get(kPHDashloHardwareControlKeypadValueKey).stringValue());
}

std::vector<std::shared_ptr<UXResponder>> PHDashloInCallKeypadViewController::preferredFocusEnvironments() {
    // Order matters: with the limited soft keypad, focus goes to End even though a pad may exist.
    // Otherwise the pad is preferred, and the base class decides only when there is no dialer
    // view.
    if (limitedSoftPhoneKeypad_ && endButton_) return {endButton_};
    if (dialerController_)
        if (auto view = dialerController_->dialerView()) return {view->phonePadView()};
    return PHDashloGenericDialerViewController::preferredFocusEnvironments();
}
