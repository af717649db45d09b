/*
 * Builds the handset keypad screen and relays events between its number display and its delegate.
 * The display reports to the abstract view, which checks that the event came from its own display
 * and passes it on. In the other direction, call mode and the delete button's opacity are pushed
 * down into the subviews. Vertical spacing comes from two stored constraints, whose constants are
 * recomputed from the device's spacing class, the call mode and the key padding. Initialisation
 * creates the subviews first, then those two constraints, then the remaining layout.
 */
#include "phone/shared/Keypad/PHHandsetDialerView.h"

#include "phone/incall/PHBottomBarButtonConfiguration.h"
#include "phone/shared/PHUIConfiguration.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQBundle.h"
#include "platform/stores/telephony/WXCallCenter.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXScreen.h"

namespace {

constexpr int64_t kDialAction = 1;

UXImageRef keypadImage(const std::string& name) {
    return UXImage::imageNamedInBundleScale(name, nullptr, UXScreen::mainScreen()->scale());
}

// The delete button's frame, corner radius, layout size and X position all derive from this one
// value, so they stay in step with the keys.
double keyDiameter() { return KJNumberPadLightStyleButton::circleBounds().width(); }

}  // namespace

PHAbstractDialerView::~PHAbstractDialerView() {
    // The display is shared, so another owner can keep it alive after this view is gone; detaching
    // stops it reporting here.
    if (lcdView_) lcdView_->setDelegate({});
}

void PHAbstractDialerView::setInCallMode(bool inCall) {
    inCallMode_ = inCall;
    if (lcdView_) lcdView_->setInCallMode(inCall);
}

std::shared_ptr<PHHandsetDialerLCDView> PHAbstractDialerView::handsetLCDView() const {
    // The cast gives null both for a display of another type and when no display has been set.
    return std::dynamic_pointer_cast<PHHandsetDialerLCDView>(lcdView_);
}

void PHAbstractDialerView::dialerLCDFieldTextDidChange(DialerLCDFieldProtocol& field) {
    if (!isOwnField(field)) return;
    // The delegate is held weakly. Locking it keeps it alive for the length of the call, and an
    // expired one drops the event.
    if (auto d = delegate()) d->dialerViewTextDidChange(*this);
}

void PHAbstractDialerView::dialerFieldStringWasPasted(PHHandsetDialerLCDView& field, const std::string& pasted) {
    if (!isOwnField(field)) return;
    if (auto d = delegate()) d->dialerViewStringWasPasted(*this, pasted);
}

void PHAbstractDialerView::dialerFieldSenderIdentityWasTapped(PHHandsetDialerLCDView& field, const std::string& identity) {
    if (!isOwnField(field)) return;
    if (auto d = delegate()) d->dialerViewSenderIdentityWasTapped(*this, identity);
}

std::shared_ptr<PHHandsetDialerNumberPadButton> PHHandsetDialerNumberPadButton::initForCharacter(int64_t character) {
    auto button = std::shared_ptr<PHHandsetDialerNumberPadButton>(new PHHandsetDialerNumberPadButton());
    button->setUpForCharacter(character);
    return button;
}

double PHHandsetDialerNumberPadButton::verticalPadding() const {
    // The answer depends on the calls present at the moment of asking, so the same button can
    // report a different padding later. Layout constants derived from it have to be recomputed.
    if (PHUIConfiguration::handsetDialerSpacing() == 0 && WXCallCenter::sharedInstance()->hasCurrentAudioCalls())
        return 3.5;
    return KJNumberPadLightStyleButton::verticalPadding();
}

std::shared_ptr<PHHandsetDialerDeleteButton> PHHandsetDialerDeleteButton::init() {
    return std::shared_ptr<PHHandsetDialerDeleteButton>(new PHHandsetDialerDeleteButton());
}

std::optional<GRSize> PHHandsetDialerDeleteButton::_layoutContentSize() const { return GRSize{keyDiameter(), keyDiameter()}; }

void PHHandsetDialerDeleteButton::setHighlighted(bool highlighted) {
    UXButton::setHighlighted(highlighted);
    // This fades only the image inside the button. The button's own alpha, set through
    // setDeleteButtonAlpha, is separate and multiplies with it: at button alpha 0.5, a highlighted
    // image shows at 0.15.
    imageView()->setAlpha(highlighted ? 0.3 : 0.1);
}

UXColorRef PHHandsetDialerView::dialerColor() { return PHUIConfiguration::dialerColor(); }

namespace {
// Decided once per process; held as a shared instance so the test reset drops it.
struct NumericOnlyDecision {
    bool numericOnly = false;
};
}  // namespace

bool PHHandsetDialerView::dialerIsNumericOnly() {
    return KQShared<NumericOnlyDecision>::get([] {
               // With no main bundle the decision is false and the pad gets the full character
               // set.
               auto main = KQBundle::mainBundle();
               return std::make_shared<NumericOnlyDecision>(
                   NumericOnlyDecision{main && main->bundleIdentifier() == WXBundleIdentifierOcutelApplication});
           })->numericOnly;
}

const std::vector<int64_t>& PHHandsetDialerView::padCharacters() {
    return dialerIsNumericOnly() ? KJDialerNumberPad::dialerNumberPadNumericCharacters()
                                 : KJDialerNumberPad::dialerNumberPadFullCharacters();
}

std::vector<KJNumberPadLightStyleButtonRef> PHHandsetDialerView::numberPadButtonsForCharacters(
    const std::vector<int64_t>& characters) const {
    std::vector<KJNumberPadLightStyleButtonRef> buttons;
    // Buttons keep the order of the characters, which setInCallMode relies on when it replaces
    // them by index.
    for (int64_t character : characters) buttons.push_back(PHHandsetDialerNumberPadButton::initForCharacter(character));
    return buttons;
}

std::shared_ptr<PHHandsetDialerView> PHHandsetDialerView::initWithFrame(GRRect) {
    auto view = std::shared_ptr<PHHandsetDialerView>(new PHHandsetDialerView());
    view->setFrame(UXScreen::mainScreen()->bounds());
    view->setBackgroundColor(dialerColor());
    view->setOpaque(false);

    // The zero height is only a starting frame. Constraints take over the layout, and
    // createConstraints later narrows the width to the pad's.
    auto lcd = PHHandsetDialerLCDView::initWithFrameForDialerType(GRRect(0, 0, view->bounds().width(), 0), 0);
    lcd->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->addContactButton_ = lcd->addContactButton();
    // The view owns the display, so a strong reference back would form a cycle and neither would
    // be freed.
    lcd->setDelegate(std::weak_ptr<DialerLCDFieldDelegate>(view));
    view->setLCDView(lcd);

    view->pad_ = KJDialerNumberPad::initWithButtons(view->numberPadButtonsForCharacters(padCharacters()));
    view->pad_->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->phonePadView_ = view->pad_;

    auto call = PHBottomBarButton::initWithConfiguration(PHBottomBarButtonConfiguration::initWithAction(kDialAction));
    call->setTitleForState(std::nullopt, UXControlState::Normal);
    call->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->callButton_ = call;

    auto del = PHHandsetDialerDeleteButton::init();
    del->_setButtonType(UXButtonType::System);
    del->setBackgroundColor(UXColor::clearColor());
    del->setOpaque(false);
    del->setTintColor(UXColor::blackColor());
    del->setHighlighted(false);
    del->setTranslatesAutoresizingMaskIntoConstraints(false);
    del->setContentCompressionResistancePriorityForAxis(750, 0);
    del->setImageForState(keypadImage(deleteButtonImageName()), UXControlState::Normal);
    // The image is centred in a square of one key's diameter.
    const double d = keyDiameter();
    del->setCornerRadius(d / 2);
    // createDeleteButtonX reads the button's bounds before any layout pass has run, so the frame
    // has to be set here.
    del->setFrame(GRRect(0, 0, d, d));
    // The button starts invisible and appears once setDeleteButtonAlpha raises its alpha.
    del->setAlpha(0);
    view->deleteButton_ = del;

    view->addSubview(view->pad_);
    view->addSubview(lcd);
    view->addSubview(call);
    view->addSubview(del);
    view->createDeleteButtonX();

    auto& v = *view;
    const auto size = PHUIConfiguration::screenSize();
    // For these three screen sizes the offset is measured from the display's bottom edge, so the
    // pad moves with the display's height. On the others it is measured from the view's top and
    // the display's height has no effect.
    view->padTop_ = size == 0 || size == 4 || size == 5
                        ? view->pad_->topAnchor().constraintEqualToAnchor(lcd->bottomAnchor(), view->_yOffsetForKeypadView())
                        : view->pad_->topAnchor().constraintEqualToAnchor(v.topAnchor(), view->_yOffsetForKeypadView());
    view->callOffset_ =
        call->topAnchor().constraintEqualToAnchor(view->pad_->bottomAnchor(), view->_keypadToCallButtonYSpacing());
    UXLayoutConstraint::activateConstraints({view->padTop_, view->callOffset_});
    view->updateContraintsForStatusBar();
    view->createConstraints();
    return view;
}

void PHHandsetDialerView::createDeleteButtonX() {
    auto image = keypadImage("keypad-delete-x");
    // A missing image leaves a zero-sized container instead of dereferencing null.
    const GRSize size = image ? image->size() : GRSize{};
    const double d = keyDiameter();
    const GRRect b = deleteButton_->bounds();
    // The button is d wide, so x comes to d / 2 - 2, just left of centre, and the image is centred
    // vertically. With d = 80 and an image 20 high, the origin is (38, 30).
    auto container = UXView::initWithFrame(GRRect(b.width() - (d / 2 + 2), b.height() / 2 - size.height / 2, size.width, size.height));
    // Touches pass through the X to the delete button beneath it.
    container->setUserInteractionEnabled(false);
    container->addSubview(UXImageView::initWithImage(image));
    deleteButton_->addSubview(container);
    deleteX_ = container;
}

void PHHandsetDialerView::createConstraints() {
    auto& v = *this;
    // The width is read once, and both the display's width and the delete button's offset are
    // fixed from it. The third of three equal columns has its centre a sixth of the width in from
    // the trailing edge: a pad 300 wide gives -50 - 2 = -52.
    const double padWidth = pad_->intrinsicContentSize().width;
    layout_ = {
        lcdViewAsView_->topAnchor().constraintEqualToAnchor(v.topAnchor()),
        callButton_->centerXAnchor().constraintEqualToAnchor(pad_->centerXAnchor()),
        pad_->centerXAnchor().constraintEqualToAnchor(v.centerXAnchor()),
        // Under the third column, 2 points further in.
        deleteButton_->centerXAnchor().constraintEqualToAnchor(pad_->trailingAnchor(), padWidth / -6 - 2),
        deleteButton_->centerYAnchor().constraintEqualToAnchor(callButton_->centerYAnchor()),
        lcdViewAsView_->centerXAnchor().constraintEqualToAnchor(v.centerXAnchor()),
        lcdViewAsView_->widthAnchor().constraintEqualToConstant(padWidth),
    };
    UXLayoutConstraint::activateConstraints(layout_);
}

void PHHandsetDialerView::updateContraintsForStatusBar() {
    // Both constraints must already exist, so initWithFrame calls this only after creating them.
    // Changing the constants leaves the constraints active.
    callOffset_->setConstant(_keypadToCallButtonYSpacing());
    padTop_->setConstant(_yOffsetForKeypadView());
}

double PHHandsetDialerView::_yOffsetForKeypadView() const {
    // verticalPadding is an instance method, so a throwaway key is made to ask for its current
    // value.
    const double vp = PHHandsetDialerNumberPadButton::initForCharacter('1')->verticalPadding();
    switch (PHUIConfiguration::handsetDialerSpacing()) {
        // Subtracting the padding cancels the space a key adds above itself. With a padding of 3.5
        // the pad sits at 13.5, and 13.5 + 3.5 is again 17.
        case 0: return 17 - vp;
        case 1: return inCallMode_ ? 69 : 84;
        case 2: return 141;
        case 3: return 173.5 - vp;
        case 4: return 87.5;
        case 5: return 81 - vp;
        case 6: return 99 - vp;
        default: return 150;
    }
}

double PHHandsetDialerView::_keypadToCallButtonYSpacing() const {
    const double vp = PHHandsetDialerNumberPadButton::initForCharacter('1')->verticalPadding();
    switch (PHUIConfiguration::handsetDialerSpacing()) {
        case 0: return vp;
        case 1: return inCallMode_ ? 5.5 : 7;
        case 3: return 17 - vp;
        case 5: return 18 - vp;
        // Spacing classes 2, 4 and 6 have a pad offset of their own above but share this value
        // here.
        default: return 8.5;
    }
}

void PHHandsetDialerView::setInCallMode(bool inCall) {
    // Repeated calls with the same mode stop here, which avoids rebuilding every key.
    if (inCall == inCallMode_) return;
    // The base call stores the new mode first, because the spacing methods used below read it. In
    // spacing class 1, entering a call moves the pad offset from 84 to 69 and the call button gap
    // from 7 to 5.5.
    PHAbstractDialerView::setInCallMode(inCall);
    auto buttons = numberPadButtonsForCharacters(padCharacters());
    // The pad was built from the same character list, so index i refers to the same key in both.
    for (size_t i = 0; i < buttons.size(); ++i) pad_->replaceButtonAtIndex(buttons[i], i);
    updateContraintsForStatusBar();
}

void PHHandsetDialerView::setDeleteButtonAlpha(double alpha) { deleteButton_->setAlpha(alpha); }
