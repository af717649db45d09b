/*
 * Runs the car's keypad screen, from the number display and call button to the overlay shown while
 * keypad access is limited. Presses on the buttons, presses on the pad and hardware control events
 * all end in the shared dialer controller, which edits the number and places the call. That
 * controller is created while the view loads, so the handlers check for it first. The limit is
 * read again on appearing and on each device notification, then applied later on the main queue,
 * where the overlay is added or removed to match. Focus starts on the pad and moves on to the call
 * and delete buttons.
 */
#include "phone/carscreen/PHDashloDialerViewController.h"

#include "phone/carscreen/PHDashloContainers.h"
#include "phone/carscreen/PHDashloHardwareControlsBroadcaster.h"
#include "phone/carscreen/PHDashloManager.h"
#include "phone/shared/UXImage+CallwrightAdditions.h"
#include "platform/core/KQCharacterSet.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQPhoneNumber.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXCarPalette.h"
#include "platform/ui/UXFocusEngine.h"
#include "platform/ui/UXImageFlat.h"
#include "phone/UXUserActivity+Ringset.h"

// The main menu creates the dialer from its class name held as a string, so renaming that class
// means changing the menu's table too.
KQ_REGISTER_CLASS(PHDashloGenericDialerViewController)
KQ_REGISTER_CLASS(PHDashloDialerViewController)
KQ_REGISTER_CLASS(PHDashloDialerView)
KQ_REGISTER_CLASS(PHDashloDialerLCDView)
KQ_REGISTER_CLASS(PHDashloDialerCircleButton)

namespace {

// Passed both to the dialer controller and to the pad, so the two are set up for the same kind of
// dialer.
constexpr int32_t kCarDialerType = 1;
constexpr UXViewAutoresizing kFlexibleSize =
    UXViewAutoresizing(uint64_t(UXViewAutoresizing::FlexibleWidth) | uint64_t(UXViewAutoresizing::FlexibleHeight));

UXColorRef systemDarkGreenColor() { return UXColor::colorWithRedGreenBlueAlpha(0.2, 0.6, 0.27, 1); }

// Limits a single dimension against a number, with no second anchor. The priority is set here,
// before activation, because a required constraint cannot be made optional once it is active.
UXLayoutConstraintRef constant(const UXLayoutAnchor& anchor, UXLayoutRelation relation, double value, float priority) {
    auto c = UXLayoutConstraint::constraintWithAnchors(anchor, relation, std::nullopt, 1, value);
    c->setPriority(priority);
    return c;
}

// Hands back the same constraint, so a priority can be set inside a list of constraints.
UXLayoutConstraintRef withPriority(UXLayoutConstraintRef c, float priority) {
    c->setPriority(priority);
    return c;
}

// Only left and right count; up and down presses take the ordinary path in handlePresses().
bool isArrow(const UXPress& p) { return p.type == UXPressType::LeftArrow || p.type == UXPressType::RightArrow; }

}  // namespace

// The common base.

void PHDashloGenericDialerViewController::_initDashloDialerController() {
    // This method uses shared_from_this(), so it can run only once a shared_ptr owns the object,
    // which is why init() calls it and the constructor does not.
    _initDashloController();
    // Fetched before the observer is added, because the device is the object the notifications are
    // filtered by.
    dashloExternalDevice_ = MDExternalDevice::currentDashloExternalDevice();
    // Without a car device the notification of any device updates the flag.
    keep(KQNotificationCenter::defaultCenter().addObserver<PHDashloGenericDialerViewController>(
        std::static_pointer_cast<PHDashloGenericDialerViewController>(shared_from_this()),
        MDExternalDeviceLimitedUIChangedNotification, dashloExternalDevice_.get(), nullptr,
        [](PHDashloGenericDialerViewController& self, const KQNotification& n) { self.limitedUINotification(n); }));
}

void PHDashloGenericDialerViewController::viewWillAppear(bool animated) {
    PHDashloGenericViewController::viewWillAppear(animated);
    // The setter only queues the change, so the call after it still works with the old flag. The
    // overlay is brought up to date again when the queued block runs.
    setLimitedSoftPhoneKeypad(PHDashloManager::shouldLimitKeypadAccess());
    postMessageOverlayIfNeeded();
}

void PHDashloGenericDialerViewController::limitedUINotification(const KQNotification&) {
    // The notification's contents are not used; the current limit is asked for afresh.
    setLimitedSoftPhoneKeypad(PHDashloManager::shouldLimitKeypadAccess());
}

void PHDashloGenericDialerViewController::setLimitedSoftPhoneKeypad(bool limited) {
    // A weak reference keeps a waiting block from prolonging the controller's life; if the
    // controller has gone, the block does nothing.
    std::weak_ptr<PHDashloGenericDialerViewController> weak =
        std::static_pointer_cast<PHDashloGenericDialerViewController>(shared_from_this());
    // The flag and the overlay change together on the main queue, even when the caller is already
    // there, so the new value is not visible right after the call. Blocks run in the order they
    // were queued, so the last request wins.
    KQQueue::main()->async([weak, limited] {
        auto self = weak.lock();
        if (!self) return;
        self->limitedSoftPhoneKeypad_ = limited;
        self->postMessageOverlayIfNeeded();
    });
}

std::shared_ptr<UXView> PHDashloGenericDialerViewController::keypadView() const {
    // Checks that the view is loaded before asking for it, as asking would otherwise load it.
    return dialerController_ && dialerController_->isViewLoaded() ? dialerController_->view() : nullptr;
}

GRRect PHDashloGenericDialerViewController::bannerFrame() { return view()->bounds(); }

void PHDashloGenericDialerViewController::postMessageOverlayIfNeeded() {
    // The flag may change before there is a view; viewWillAppear() calls again once there is one.
    if (!isViewLoaded()) return;
    // The banner pointer doubles as the record that the overlay is showing. Limited without a
    // banner adds one, unlimited with a banner removes it, and the other two cases do nothing, so
    // repeated calls never stack banners.
    if (limitedSoftPhoneKeypad_ && !noContentBannerView_) {
        auto banner = PHDashloNoContentBannerView::initWithFrame(bannerFrame());
        banner->setBackgroundColor(UXCarExtraDarkGrayColor());
        banner->setAlpha(0.95);
        banner->setAutoresizingMask(kFlexibleSize);
        banner->setTitleString(PHDashloLocalizedString("KEYPAD_ACCESS_IS_LIMITED"));
        banner->setHidden(false);
        noContentBannerView_ = banner;
        // The banner only covers the keypad, so the keypad is also switched off to keep it from
        // taking input underneath.
        if (auto keypad = keypadView()) keypad->setUserInteractionEnabled(false);
        view()->addSubview(banner);
        // Focus may still be on a key that has just been disabled, so the focus system is asked to
        // choose again.
        UXSetNeedsFocusUpdate(*this);
    } else if (!limitedSoftPhoneKeypad_ && noContentBannerView_) {
        noContentBannerView_->removeFromSuperview();
        // Clearing the pointer is what allows a later limit to put up a new banner.
        noContentBannerView_.reset();
        if (auto keypad = keypadView()) keypad->setUserInteractionEnabled(true);
    }
}

std::shared_ptr<UXView> PHDashloGenericDialerViewController::loadRootAndKeypad(GRRect frame, int32_t dialerType,
                                                                             bool hideDeleteButtonWhenEmpty) {
    // Returns the keypad with its autoresizing constraints turned off and none of its own, so the
    // caller has to add the constraints that place it.
    auto root = UXView::initWithFrame(frame);
    root->setBackgroundColor(UXCarExtraDarkGrayColor());
    setView(root);
    dialerController_ = DialerController::initWithDialerType(dialerType);
    auto keypad = dialerController_->view();
    keypad->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (hideDeleteButtonWhenEmpty) dialerController_->setShouldHideDeleteButtonWhenEmpty(true);
    root->addSubview(keypad);
    addChildViewController(dialerController_);
    // A starting size only; the caller's constraints take over at layout.
    keypad->setFrame(root->bounds());
    return keypad;
}

// The number display.

std::string PHDashloStringByDroppingLastCharacter(const std::string& text) {
    // Without this check size() - 1 would wrap round to a huge index.
    if (text.empty()) return text;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to the start of the last character, so
    // no half character is left. "5é" is the bytes 35 C3 A9: end starts at 2, moves to 1 because
    // A9 is a continuation byte, and the first byte, "5", is kept.
    size_t end = text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::shared_ptr<PHDashloDialerLCDView> PHDashloDialerLCDView::initWithFrame(GRRect frame) {
    auto lcd = std::shared_ptr<PHDashloDialerLCDView>(new PHDashloDialerLCDView());
    lcd->_initWithFrame(frame);
    auto label = UXLabel::initWithFrame(GRRect(0, 0, 150, 22));
    label->setFont(UXFont::systemFontOfSize(20));
    label->setTextAlignment(UXTextAlignment::Center);
    label->setBackgroundColor(UXColor::clearColor());
    label->setTextColor(UXColor::whiteColor());
    label->setAdjustsFontSizeToFitWidth(true);
    // Text of 20 points may shrink to 14 to fit; only beyond that is the number cut off.
    label->setMinimumScaleFactor(0.7);
    // The start of a long number goes out of view first.
    label->setLineBreakMode(UXLineBreakMode::ByTruncatingHead);
    label->setText(std::string());
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    lcd->addSubview(label);
    lcd->mainNumberLabel_ = label;
    // The label is centred and its sides are only kept within the display. A short number keeps
    // its natural width, while a long one stops at the edges and then shrinks.
    std::vector<UXLayoutConstraintRef> constraints{
        label->centerXAnchor().constraintEqualToAnchor(lcd->centerXAnchor()),
        label->leftAnchor().constraintGreaterThanOrEqualToAnchor(lcd->leftAnchor()),
        label->rightAnchor().constraintLessThanOrEqualToAnchor(lcd->rightAnchor()),
    };
    // Fixes the top only; the label's height comes from its text.
    for (auto& c : UXLayoutConstraint::constraintsWithVisualFormat("V:|[numberLabel]", {}, {{"numberLabel", label}}))
        constraints.push_back(c);
    UXLayoutConstraint::activateConstraints(constraints);
    return lcd;
}

PHDashloDialerLCDView::~PHDashloDialerLCDView() { delegate_.reset(); }

std::string PHDashloDialerLCDView::text() const {
    // Formatting can leave invisible direction marks around the number. They are trimmed so that
    // comparisons such as the one with "*" see just the characters. The set is made once, on first
    // use.
    static const KQCharacterSetRef marks = KQCharacterSetUnicodeDirectionalFormatting::unicodeDirectionalCharactersSet();
    return marks->stringByTrimmingCharacters(mainNumberLabel_->text().value_or(""));
}

void PHDashloDialerLCDView::setTextNeedsFormat(const std::string& text, bool needsFormat) {
    // The label changes before the delegate is told, so a delegate that reads the text back gets
    // the new number.
    mainNumberLabel_->setText(needsFormat ? PHFormatDialedNumber(text) : text);
    if (auto d = delegate()) d->dialerLCDFieldTextDidChange(*this);
}

void PHDashloDialerLCDView::insertStringAtCurrentPosition(const std::string& s, bool deleting) {
    std::string current = text();
    // A "," after a lone "*" and a ";" after a lone "#" are refused; the text stays as it is and
    // the delegate hears nothing.
    if ((current == "*" && s == ",") || (current == "#" && s == ";")) return;
    // When deleting, the new text takes the place of the last character: "12" with "+" becomes
    // "1+", left unformatted. Otherwise "12" with "3" becomes "123" and is formatted. On an empty
    // display a replacement simply adds the text.
    if (deleting) current = PHDashloStringByDroppingLastCharacter(current);
    setTextNeedsFormat(current + s, !deleting);
}

void PHDashloDialerLCDView::deleteCharacter() {
    // Works on the label's text as displayed, not on text(), since the helper expects a formatted
    // number. The result is set directly, without another formatting pass, so the delegate has to
    // be told here.
    mainNumberLabel_->setText(UXFormattedPhoneStringByRemovingFromEnd(mainNumberLabel_->text().value_or("")));
    if (auto d = delegate()) d->dialerLCDFieldTextDidChange(*this);
}

// Takes the label's current height, which is 22 from its initial frame until layout changes it.
GRSize PHDashloDialerLCDView::intrinsicContentSize() const { return {150, mainNumberLabel_->bounds().height()}; }

std::optional<GRSize> PHDashloDialerLCDView::_layoutContentSize() const
{
    // 150 wide; as tall as its number line.
    const auto line = mainNumberLabel_ ? mainNumberLabel_->_layoutContentSize() : std::nullopt;
    // The height is 0 when the label is missing or gives no size.
    return GRSize{150, line ? line->height : 0};
}

// The call button.

std::shared_ptr<PHDashloDialerCircleButton> PHDashloDialerCircleButton::init() {
    auto button = std::shared_ptr<PHDashloDialerCircleButton>(new PHDashloDialerCircleButton());
    // The 52 point size is repeated in the circles of drawnCircles() and in the height constraint
    // in the keypad view; change all three together.
    button->_initWithFrame(GRRect(0, 0, 52, 52));
    return button;
}

std::vector<PHDashloDialerCircleButton::Circle> PHDashloDialerCircleButton::drawnCircles() const {
    // The darker green is the pressed look. It applies with or without the selection ring.
    auto fill = isHighlighted() ? systemDarkGreenColor() : UXColor::systemGreenColor();
    if (!isSelected()) return {{{0, 0, 52, 52}, fill, nullptr, 0}};
    // When selected, the disc shrinks to 42 points, inset by 5, to make room for a ring. With the
    // 3 point stroke centred on its path at 1.5, the ring covers 0 to 3 from the edge, which
    // leaves a 2 point gap before the disc.
    return {{{5, 5, 42, 42}, fill, nullptr, 0}, {{1.5, 1.5, 49, 49}, nullptr, UXCarTealColor(), 3}};
}

void PHDashloDialerCircleButton::drawRect(GRRect) { PHDashloDrawCircles(drawnCircles()); }

void PHDashloDialerCircleButton::setSelected(bool selected) {
    UXButton::setSelected(selected);
    // The drawing depends on this state, so it has to be requested again; the same holds for
    // highlighting.
    setNeedsDisplay();
}

void PHDashloDialerCircleButton::setHighlighted(bool highlighted) {
    UXButton::setHighlighted(highlighted);
    setNeedsDisplay();
}

void PHDashloDialerCircleButton::setImageForState(UXImageRef image, UXControlState) {
    // Whatever state is asked for, one white version of the image is set for all four states, as
    // the state shows in the circles instead. The base method is named explicitly so that the call
    // does not come back here.
    auto flat = UXImageFlatImageWithColor(image, UXColor::whiteColor());
    for (auto state : {UXControlState::Normal, UXControlState::Highlighted, UXControlState::Selected, UXControlState::Disabled})
        UXButton::setImageForState(flat, state);
}

void PHDashloDialerCircleButton::didUpdateFocusInContext(const UXFocusUpdateContext& context) {
    // One comparison covers both directions: the button is selected when focus arrives and
    // deselected when it goes elsewhere.
    setSelected(context.nextFocusedItem.get() == this);
}

// The keypad view.

std::shared_ptr<PHDashloDialerView> PHDashloDialerView::initWithFrame(GRRect) {
    auto view = std::shared_ptr<PHDashloDialerView>(new PHDashloDialerView());
    // The frame passed in is ignored; the view starts at 360 × 180 and the controller's
    // constraints resize it.
    view->_initWithFrame(GRRect(0, 0, 360, 180));
    // Must come after the shared_ptr exists, because build() uses shared_from_this() to become the
    // display's delegate.
    view->build();
    return view;
}

std::shared_ptr<PHDashloDialerLCDView> PHDashloDialerView::dashloLCDView() const {
    // The member has a more general type, so the result is null if some other kind of display was
    // set.
    return std::dynamic_pointer_cast<PHDashloDialerLCDView>(lcdView_);
}

std::shared_ptr<PHStaticDialerPad> PHDashloDialerView::pad() const {
    return std::dynamic_pointer_cast<PHStaticDialerPad>(phonePadView_);
}

void PHDashloDialerView::build() {
    setBackgroundColor(UXCarExtraDarkGrayColor());
    container_ = UXView::initWithFrame(bounds());
    container_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(container_);

    auto lcd = PHDashloDialerLCDView::initWithFrame(GRRect(0, 0, bounds().width(), 100));
    // The view holds the display, so the display refers back weakly; strong references both ways
    // would keep both alive for ever.
    lcd->setDelegate(std::weak_ptr<DialerLCDFieldDelegate>(std::static_pointer_cast<PHDashloDialerView>(shared_from_this())));
    lcd->setTranslatesAutoresizingMaskIntoConstraints(false);
    setLCDView(lcd);

    auto pad = PHStaticDialerPad::initWithDialerType(kCarDialerType);
    pad->setBackgroundColor(UXColor::clearColor());
    pad->setOpaque(false);
    pad->setFocusSpeedBumpEdges(PHStaticDialerPad::kAllEdges);
    pad->setTranslatesAutoresizingMaskIntoConstraints(false);
    phonePadView_ = pad;

    auto call = PHDashloDialerCircleButton::init();
    call->setImageForState(UXImageCallwrightAdditions::phDashloImageNamed("dashlo-call-button-glyph"), UXControlState::Normal);
    // Axis 0 is horizontal: the button is not squeezed in width when space runs short.
    call->setContentCompressionResistancePriorityForAxis(1000, 0);
    call->setTranslatesAutoresizingMaskIntoConstraints(false);
    callButton_ = call;

    auto del = UXButton::initWithFrame({});
    del->_setButtonType(UXButtonType::Custom);
    del->setImageForState(
        UXImageFlatImageWithColor(UXImageCallwrightAdditions::phDashloImageNamed("dashlo_delete_button"), UXColor::whiteColor()),
        UXControlState::Normal);
    // The teal image marks both focus and press here, as this button draws no ring.
    auto selectedImage = UXImageFlatImageWithColor(
        UXImageCallwrightAdditions::phDashloImageNamed("dashlo_delete_button_selected"), UXCarTealColor());
    del->setImageForState(selectedImage, UXControlState::Highlighted);
    del->setImageForState(selectedImage, UXControlState::Selected);
    // Has to follow the images, since the fitted size depends on them.
    del->sizeToFit();
    del->setContentCompressionResistancePriorityForAxis(1000, 0);
    del->setTranslatesAutoresizingMaskIntoConstraints(false);
    deleteButton_ = del;

    for (const std::shared_ptr<UXView>& v : {std::shared_ptr<UXView>(lcd), std::shared_ptr<UXView>(pad),
                                             std::shared_ptr<UXView>(call), std::shared_ptr<UXView>(del)})
        container_->addSubview(v);

    // The pad keeps exactly its own width, neither squeezed nor stretched, and the number display,
    // at 250, gives way first. A narrow screen therefore shortens the number and not the keys.
    pad->setContentCompressionResistancePriorityForAxis(1000, 0);
    pad->setContentHuggingPriorityForAxis(1000, 0);
    lcd->setContentCompressionResistancePriorityForAxis(250, 0);

    // The container is centred, at most 356 wide and never larger than the view. Its height of 196
    // has priority 750 and so yields to the view's height: in a view 180 high it is 180. The
    // display gets the width left after the pad and 12 + 23 + 12 points of spacing.
    auto& c = *container_;
    using R = UXLayoutRelation;
    // In a container 196 high the call button starts at 79.5 + 56 = 135.5 and ends at 187.5, just
    // within the limit of 188. At a height of 180 the limit is 172, so the optional 56 point
    // distance gives way and the button moves up to 120.
    layout_ = {
        c.widthAnchor().constraintLessThanOrEqualToAnchor(widthAnchor()),
        c.heightAnchor().constraintLessThanOrEqualToAnchor(heightAnchor()),
        c.centerYAnchor().constraintEqualToAnchor(centerYAnchor()),
        c.centerXAnchor().constraintEqualToAnchor(centerXAnchor()),
        constant(c.widthAnchor(), R::LessThanOrEqual, 356, 1000),
        constant(c.heightAnchor(), R::Equal, 196, 750),
        pad->leftAnchor().constraintEqualToAnchor(c.leftAnchor(), 12),
        pad->centerYAnchor().constraintEqualToAnchor(c.centerYAnchor()),
        lcd->leftAnchor().constraintEqualToAnchor(pad->rightAnchor(), 23),
        lcd->lastBaselineAnchor().constraintEqualToAnchor(c.topAnchor(), 79.5),
        lcd->rightAnchor().constraintEqualToAnchor(c.rightAnchor(), -12),
        del->leftAnchor().constraintGreaterThanOrEqualToAnchor(call->rightAnchor(), 2),
        del->rightAnchor().constraintEqualToAnchor(c.rightAnchor(), -12),
        del->centerYAnchor().constraintEqualToAnchor(call->centerYAnchor()),
        call->heightAnchor().constraintEqualToConstant(52),
        call->widthAnchor().constraintEqualToAnchor(call->heightAnchor()),
        withPriority(call->topAnchor().constraintEqualToAnchor(lcd->lastBaselineAnchor(), 56), 750),
        call->bottomAnchor().constraintLessThanOrEqualToAnchor(c.bottomAnchor(), -8),
        call->centerXAnchor().constraintEqualToAnchor(lcd->centerXAnchor(), 7),
    };
    // Activated only once all the views are in the container, because constraints need a common
    // ancestor.
    UXLayoutConstraint::activateConstraints(layout_);

    // Focus reaches the buttons from the pad and back through these.
    auto toButtons = UXLayoutGuide::init();
    // A column as wide as the delete button but over the full height of the view, so it lies
    // beside every row of the pad. The other guide fills the area from the pad's right edge to the
    // view's edge, from the call button's top downwards.
    auto alongDelete = UXLayoutGuide::init();
    addLayoutGuide(toButtons);
    addLayoutGuide(alongDelete);
    // The guides must belong to the view before constraints can use their anchors.
    UXLayoutConstraint::activateConstraints({
        toButtons->topAnchor().constraintEqualToAnchor(call->topAnchor()),
        toButtons->bottomAnchor().constraintEqualToAnchor(bottomAnchor()),
        toButtons->leftAnchor().constraintEqualToAnchor(pad->rightAnchor()),
        toButtons->rightAnchor().constraintEqualToAnchor(rightAnchor()),
        alongDelete->topAnchor().constraintEqualToAnchor(topAnchor()),
        alongDelete->bottomAnchor().constraintEqualToAnchor(bottomAnchor()),
        alongDelete->leftAnchor().constraintEqualToAnchor(del->leftAnchor()),
        alongDelete->rightAnchor().constraintEqualToAnchor(del->rightAnchor()),
    });
    guides_ = {toButtons, alongDelete};
}

std::vector<UXFocusLinearMovementSequenceRef> PHDashloDialerView::_linearFocusMovementSequences() const {
    auto p = pad();
    // The pad may not have its keys before its first layout, and the sequence would then lack
    // them, so layout is forced once.
    if (p && p->keyViews().empty()) p->layoutSubviews();
    std::vector<std::shared_ptr<UXView>> items;
    if (p) {
        auto sequences = p->_linearFocusMovementSequences();
        // A copy of the pad's first sequence, so that adding the two buttons leaves the pad's own
        // list unchanged.
        if (!sequences.empty() && sequences.front()) items = sequences.front()->items();
    }
    items.push_back(callButton_);
    items.push_back(deleteButton_);
    // Moving in one direction goes through the keys, then call, then delete, and stops there, as
    // looping is off.
    return {_UXFocusLinearMovementSequence::initWithItemsLooping(std::move(items), false)};
}

// The dialer screen.

std::shared_ptr<PHDashloDialerViewController> PHDashloDialerViewController::init() {
    auto made = std::shared_ptr<PHDashloDialerViewController>(new PHDashloDialerViewController());
    made->_initDashloDialerController();
    return made;
}

void PHDashloDialerViewController::loadView() {
    // No hardware-control events while any call is in progress.
    setRespondsToEventsWhileInCall(false);
    if (auto navigation = navigationController()) navigation->setNavigationBarHiddenAnimated(true, false);
    // The last argument hides the delete button while no digits are entered.
    auto keypad = loadRootAndKeypad(GRRect(0, 0, 360, 180), kCarDialerType, true);
    auto root = view();
    // The caller's half of loadRootAndKeypad(): the keypad fills the root view.
    UXLayoutConstraint::activateConstraints({
        keypad->widthAnchor().constraintEqualToAnchor(root->widthAnchor()),
        keypad->heightAnchor().constraintEqualToAnchor(root->heightAnchor()),
        keypad->centerXAnchor().constraintEqualToAnchor(root->centerXAnchor()),
        keypad->topAnchor().constraintEqualToAnchor(root->topAnchor()),
    });

    auto me = std::static_pointer_cast<PHDashloDialerViewController>(shared_from_this());
    std::weak_ptr<PHDashloDialerViewController> weak = me;
    auto dialerView = dialerController_->dialerView();
    // Without a dialer view there are no buttons to attach to, so the observer and the recognisers
    // are left out.
    if (!dialerView) return;
    // Filtered by this screen's own delete button, so another keypad's notification is not taken
    // for it.
    keep(KQNotificationCenter::defaultCenter().addObserver<PHDashloDialerViewController>(
        me, kPHDashloDeleteButtonHideNotification, dialerView->deleteButton().get(), nullptr,
        [](PHDashloDialerViewController& self, const KQNotification& n) { self.deleteButtonHide(n); }));

    // Takes effect in a later turn of the main queue, so the overlay is not added in the middle of
    // loading.
    setLimitedSoftPhoneKeypad(PHDashloManager::shouldLimitKeypadAccess());

    // Builds one recogniser per button around the given member function. The view tree holds the
    // recognisers and the controller holds the view, so they refer to the controller weakly to
    // avoid a cycle.
    auto selectPress = [weak](void (PHDashloDialerViewController::*action)(UXGestureRecognizer&)) {
        auto recognizer = UXPressLongPressGestureRecognizer::initWithAction([weak, action](UXGestureRecognizer& r) {
            if (auto self = weak.lock()) ((*self).*action)(r);
        });
        // With no minimum duration the long press begins as soon as Select goes down and ends on
        // release, which gives the handlers both moments.
        recognizer->setMinimumPressDuration(0);
        recognizer->setAllowedPressTypes({UXPressType::Select});
        return recognizer;
    };
    dialerView->deleteButton()->addGestureRecognizer(selectPress(&PHDashloDialerViewController::deleteButtonPressed));
    dialerView->callButton()->addGestureRecognizer(selectPress(&PHDashloDialerViewController::callButtonPressed));
    auto arrows = UXPressTapGestureRecognizer::initWithAction([weak](UXGestureRecognizer& r) {
        if (auto self = weak.lock()) self->_noOpGestureAction(r);
    });
    arrows->setAllowedPressTypes({UXPressType::RightArrow, UXPressType::LeftArrow});
    dialerView->addGestureRecognizer(arrows);
}

void PHDashloDialerViewController::viewWillAppear(bool animated) {
    PHDashloGenericDialerViewController::viewWillAppear(animated);
}

// The button may have had the focus when it was hidden, so a new place for it has to be found.
void PHDashloDialerViewController::deleteButtonHide(const KQNotification&) { UXSetNeedsFocusUpdate(*this); }

void PHDashloDialerViewController::placeCallOrRestore() {
    // With nothing entered the last number is only brought back, not dialled. On an empty display
    // it takes one press to restore the number and a second to call it.
    if (!dialerController_->digitsEntered()) {
        dialerController_->restoreLastDialedNumber();
        return;
    }
    auto provider = dialerController_->callProviderManager()->telephonyProvider();
    // The entered digits stay in place when there is no provider, so the call can be tried again.
    if (!provider) {
        KQLogError(PHDefaultLog(), "Could not perform dial request, the telephony call provider is nil.");
        return;
    }
    dialerController_->performCallActionForCallProvider(provider);
}

void PHDashloDialerViewController::callButtonPressed(UXGestureRecognizer& recognizer) {
    auto call = dialerController_ ? dialerController_->dialerView()->callButton() : nullptr;
    if (!call) return;
    if (recognizer.state() == UXGestureRecognizerState::Began) {
        call->setHighlighted(true);
        return;
    }
    // Any state after the beginning clears the highlight, but only a normal end goes on to place
    // the call; a cancelled press stops here.
    call->setHighlighted(false);
    if (recognizer.state() != UXGestureRecognizerState::Ended) return;
    // Tests the same conditions as placeCallOrRestore(), so the button is marked only when a call
    // is really requested and not when a number is merely restored.
    if (dialerController_->digitsEntered() && dialerController_->callProviderManager()->telephonyProvider())
        call->setSelected(true);
    placeCallOrRestore();
}

void PHDashloDialerViewController::deleteButtonPressed(UXGestureRecognizer& recognizer) {
    auto del = dialerController_ ? dialerController_->dialerView()->deleteButton() : nullptr;
    if (!del) return;
    if (recognizer.state() == UXGestureRecognizerState::Began) {
        del->setHighlighted(true);
        // Deletes as the press goes down, once per press; holding does not repeat and the release
        // only clears the highlight.
        dialerController_->performDeleteAction();
    } else {
        del->setHighlighted(false);
    }
}

// Sorts each press in the set: arrows go to the window, Select goes to the pad, and the rest is
// collected and passed to the base class in one call.
void PHDashloDialerViewController::handlePresses(UXPressPhase phase, const UXPressSet& presses,
                                                 const UXPressesEvent* event) {
    UXPressSet left;
    auto window = isViewLoaded() ? view()->window() : nullptr;
    auto pad = dialerController_ ? std::dynamic_pointer_cast<KJPhonePad>(dialerController_->dialerView()->phonePadView())
                                 : nullptr;
    // Several Select presses in one set act on the pad only once.
    bool selectHandled = false;
    // Handled before the loop and only when a pad press is under way, so that the key lit by the
    // earlier press does not stay lit.
    if (phase == UXPressPhase::Cancelled && handlingKeypadPress_) {
        handlingKeypadPress_ = false;
        if (pad) pad->performTapActionCancelForHighlightedKey();
    }
    for (const auto& press : presses) {
        if (isArrow(press)) {
            // Sent to the window directly and not passed on as unhandled; without a window the
            // press is dropped.
            if (window) UXSendPresses(window, phase, {press}, event);
            continue;
        }
        // A cancelled Select is not taken here. It joins the remaining presses, so the base class
        // hears of the cancellation as well.
        if (press.type == UXPressType::Select && phase != UXPressPhase::Cancelled) {
            if (!selectHandled && pad) {
                if (phase == UXPressPhase::Began) pad->performTapActionDownForHighlightedKey();
                else pad->performTapActionEndForHighlightedKey();
            }
            selectHandled = true;
            // True from the start of a Select press until its end or cancellation. The press
            // counts as handled even when there is no pad.
            handlingKeypadPress_ = phase == UXPressPhase::Began;
            continue;
        }
        left.push_back(press);
    }
    if (left.empty()) return;
    // The base methods are named explicitly; an ordinary call would come back through the
    // overrides below into this method without end.
    switch (phase) {
        case UXPressPhase::Began: UXPressResponder::pressesBeganWithEvent(left, event); break;
        case UXPressPhase::Ended: UXPressResponder::pressesEndedWithEvent(left, event); break;
        case UXPressPhase::Cancelled: UXPressResponder::pressesCancelledWithEvent(left, event); break;
    }
}

void PHDashloDialerViewController::pressesBeganWithEvent(const UXPressSet& presses, const UXPressesEvent* event) {
    handlePresses(UXPressPhase::Began, presses, event);
}

void PHDashloDialerViewController::pressesEndedWithEvent(const UXPressSet& presses, const UXPressesEvent* event) {
    handlePresses(UXPressPhase::Ended, presses, event);
}

void PHDashloDialerViewController::pressesCancelledWithEvent(const UXPressSet& presses, const UXPressesEvent* event) {
    handlePresses(UXPressPhase::Cancelled, presses, event);
}

void PHDashloDialerViewController::hardwareControlEventNotification(const KQNotification& notification) {
    KQLogDefault(PHDefaultLog(), "PHDashloDialerViewController received hardware control event notification: %@",
                 KQValue(notification.userInfo).description());
    // loadView() turned these events off during calls, so that the car's telephone buttons do not
    // dial from here while a call is in progress.
    if (!shouldRespondToHardwareControlEvent() || !dialerController_) return;
    const std::string button = notification.userInfo.get(kPHDashloHardwareControlButtonNameKey).stringValue();
    // Both telephone buttons act like the call button on screen, including restoring the last
    // number when nothing is entered. A button name not listed here is ignored.
    if (button == kPHDashloHardwareControlButtonGreenTelephone || button == kPHDashloHardwareControlButtonWhiteTelephone)
        placeCallOrRestore();
    else if (button == kPHDashloHardwareControlButtonKeypad)
        dialerController_->performCharacterAddAction(
            notification.userInfo.get(kPHDashloHardwareControlKeypadValueKey).stringValue());
    else if (button == kPHDashloHardwareControlButtonDelete)
        dialerController_->performDeleteAction();
}

std::vector<std::shared_ptr<UXResponder>> PHDashloDialerViewController::preferredFocusEnvironments() {
    // Focus starts on the pad, not on the call button; before the view has loaded the base class
    // decides.
    if (dialerController_)
        if (auto view = dialerController_->dialerView()) return {view->phonePadView()};
    return PHDashloGenericDialerViewController::preferredFocusEnvironments();
}
