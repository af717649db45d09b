/*
 * Shows the typed number in a centred text field with one row beneath it, where an add-number
 * button and a contact label take turns. Edits go in at the cursor while the field is being edited
 * and at the end of the number otherwise. Setting the text alone leaves the row as it was; the row
 * follows the number only when a name, or the lack of one, is set after it. Pasted text and taps
 * on the sender pill are handed to the delegate.
 */
#include "phone/shared/Keypad/PHHandsetDialerLCDView.h"

#include <algorithm>
#include <cmath>

#include "phone/Ringset/Dialing/PHDialStrings.h"
#include "phone/UXUserActivity+Ringset.h"
#include "phone/shared/PHUIConfiguration.h"
#include "phone/shared/UXFont+CallwrightAdditions.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQPhoneNumber.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXMenuController.h"

namespace {

constexpr double kNumberFontSize = 36;
constexpr double kFadeDuration = 0.3;
// Two of these steps, fade out then fade in, take 0.3 seconds, as long as the single fade of
// kFadeDuration.
constexpr double kCrossFadeStepDuration = 0.15;

const KQCharacterSetRef& directionMarks() {
    static const KQCharacterSetRef marks = KQCharacterSetUnicodeDirectionalFormatting::unicodeDirectionalCharactersSet();
    return marks;
}

// U+202A to U+202D are E2 80 AA to E2 80 AD in UTF-8.
constexpr size_t kDirectionMarkBytes = 3;
// The casts matter where char is signed: the byte 0xE2 would otherwise read as -30 and match
// nothing. The length is tested first, so a text under three bytes never reaches the indexing.
bool beginsWithDirectionMark(const std::string& text) {
    return text.size() >= kDirectionMarkBytes && static_cast<unsigned char>(text[0]) == 0xE2 &&
           static_cast<unsigned char>(text[1]) == 0x80 && static_cast<unsigned char>(text[2]) >= 0xAA &&
           static_cast<unsigned char>(text[2]) <= 0xAD;
}

// The "add number" button, as large as its title to the layout resolver, with
// the title's baselines (a plain button tells the resolver no size).
class PHDialerAddNumberButton : public UXButton {
    KQ_CLASS(PHDialerAddNumberButton, UXButton)

public:
    static std::shared_ptr<PHDialerAddNumberButton> init() {
        auto button = std::shared_ptr<PHDialerAddNumberButton>(new PHDialerAddNumberButton());
        button->_initWithFrame({});
        return button;
    }
    // Both sizes ignore any size offered and come from the title, so sizeToFit and the constraint
    // layout agree.
    GRSize sizeThatFits(GRSize) const override { return titleSize(); }
    std::optional<GRSize> _layoutContentSize() const override { return titleSize(); }
    Baselines _baselinesBelowTopAtHeight(double height) const override {
        auto& label = const_cast<PHDialerAddNumberButton*>(this)->titleLabel();
        return label ? label->_baselinesBelowTopAtHeight(height) : Baselines{height, height};
    }

protected:
    PHDialerAddNumberButton() = default;

private:
    GRSize titleSize() const {
        auto& label = const_cast<PHDialerAddNumberButton*>(this)->titleLabel();
        return label ? label->sizeThatFits({0, 0}) : GRSize{};
    }
};

}  // namespace

std::shared_ptr<PHHandsetDialerLCDView> PHHandsetDialerLCDView::initWithFrameForDialerType(GRRect frame,
                                                                                       int32_t dialerType) {
    auto view = std::shared_ptr<PHHandsetDialerLCDView>(new PHHandsetDialerLCDView());
    view->setFrame(frame);
    view->dialerType_ = dialerType;
    view->setBackgroundColor(UXColor::clearColor());
    view->becomeFirstResponder();

    auto field = PHLCDViewTextField::initWithFrame(GRRect());
    // The view owns the field, so the field gets weak references back; strong ones would keep both
    // alive for good.
    field->setDelegate(std::weak_ptr<UXTextFieldDelegate>(view));
    field->setLcdViewTextFieldDelegate(std::weak_ptr<PHLCDViewTextFieldDelegate>(view));
    field->setTranslatesAutoresizingMaskIntoConstraints(false);
    field->setBackgroundColor(UXColor::clearColor());
    field->setOpaque(false);
    field->setTextColor(UXColor::blackColor());
    field->setTextAlignment(UXTextAlignment::Center);
    field->setAdjustsFontSizeToFitWidth(true);
    field->setText("");
    field->sizeToFit();
    field->setContentCompressionResistancePriorityForAxis(750, 0);
    field->setContentHuggingPriorityForAxis(250, 0);
    // This has to be stored before applyNumberFont below and rebuildHorizontalConstraints at the
    // end, as both reach the field through the member.
    view->numberTextField_ = field;
    view->applyNumberFont();
    view->addSubview(field);

    // The view holds the recogniser and the recogniser holds this action, so a strong capture
    // would be a cycle.
    std::weak_ptr<PHHandsetDialerLCDView> weak = view;
    view->addGestureRecognizer(UXTapGestureRecognizer::initWithAction([weak](UXGestureRecognizer&) {
        if (auto self = weak.lock()) self->handleTapGesture();
    }));

    auto button = PHDialerAddNumberButton::init();
    button->_setButtonType(UXButtonType::System);
    button->setBackgroundColor(UXColor::clearColor());
    button->setOpaque(false);
    button->setTintColor(UXColor::whiteColor());
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    button->setContentCompressionResistancePriorityForAxis(750, 0);
    button->setTitleForState(KQBundle::mainBundle()->localizedStringForKey("ADD_NUMBER", {}, "Dialer"),
                             UXControlState::Normal);
    button->setTitleColorForState(UXColor::systemBlueColor(), UXControlState::Normal);
    button->titleLabel()->setFont(UXFont::systemFontOfSize(addNumberFontSize()));
    button->sizeToFit();
    button->addTargetActionForControlEvents(view, &PHHandsetDialerLCDView::addContactPressed,
                                            UXControlEvents::TouchUpInside);
    button->setAlpha(0);
    view->addContactButton_ = button;
    view->addSubview(button);

    auto label = UXLabel::initWithFrame(GRRect());
    label->setTextColor(UXColor::blackColor());
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setFont(UXFont::systemFontOfSize(addNumberFontSize()));
    label->sizeToFit();
    label->setAlpha(0);
    view->contactLabel_ = label;
    view->addSubview(label);

    auto& v = *view;
    // Vertically everything hangs on the button's baseline. It sits the configured offset below
    // the view's top and the view's bottom is tied to it, so that offset is also the view's
    // height; the number's baseline is 24 or 34 points higher. The label shares the button's
    // centre and first baseline so that the two can swap in place, and its edge limits keep a long
    // name inside the view.
    UXLayoutConstraint::activateConstraints({
        button->lastBaselineAnchor().constraintEqualToAnchor(v.topAnchor(), PHUIConfiguration::yOffsetForDialerLCDView()),
        v.bottomAnchor().constraintEqualToAnchor(button->lastBaselineAnchor()),
        button->centerXAnchor().constraintEqualToAnchor(v.centerXAnchor()),
        button->lastBaselineAnchor().constraintEqualToAnchor(field->lastBaselineAnchor(),
                                                             spacingBetweenNumberBaselineAndNameBaseline()),
        button->centerXAnchor().constraintEqualToAnchor(field->centerXAnchor()),
        label->centerXAnchor().constraintEqualToAnchor(button->centerXAnchor()),
        label->firstBaselineAnchor().constraintEqualToAnchor(button->firstBaselineAnchor()),
        label->leadingAnchor().constraintGreaterThanOrEqualToAnchor(v.leadingAnchor()),
        label->trailingAnchor().constraintLessThanOrEqualToAnchor(v.trailingAnchor()),
    });
    view->rebuildHorizontalConstraints();
    return view;
}

PHHandsetDialerLCDView::~PHHandsetDialerLCDView() { KQNotificationCenter::defaultCenter().removeObserver(menuDidHide_); }

double PHHandsetDialerLCDView::addNumberFontSize() { return PHUIConfiguration::screenSize() == 0 ? 16 : 18; }
double PHHandsetDialerLCDView::spacingBetweenNumberBaselineAndNameBaseline() {
    return PHUIConfiguration::screenSize() == 0 ? 24 : 34;
}
double PHHandsetDialerLCDView::numberLabelMaximumFontSize() const {
    return inCallMode_ ? PHUIConfiguration::dialerLCDFontSizeInCall() : PHUIConfiguration::dialerLCDFontSize();
}
double PHHandsetDialerLCDView::nameAndLabelFontSize() const {
    return inCallMode_ ? PHUIConfiguration::dialerLCDLabelFontSizeInCall() : PHUIConfiguration::dialerLCDLabelFontSize();
}

void PHHandsetDialerLCDView::applyNumberFont() {
    numberTextField_->setFont(UXFontCallwrightAdditions::fontByAddingCaseSensitiveLayoutEnabledAttribute(UXFont::systemFontOfSize(kNumberFontSize)));
    numberTextField_->setMinimumFontSize(numberLabelMinimumFontSize());
}

// The old set is switched off before the member is overwritten; otherwise each rebuild would leave
// one more set active with no handle on it here.
void PHHandsetDialerLCDView::rebuildHorizontalConstraints() {
    UXLayoutConstraint::deactivateConstraints(horizontal_);
    // Option 0x10000 (left to right whatever the writing direction) is what "|[…]|" gives here.
    horizontal_ = UXLayoutConstraint::constraintsWithVisualFormat("|[numberLabel]|", {}, {{"numberLabel", numberTextField_}});
    UXLayoutConstraint::activateConstraints(horizontal_);
    ++horizontalBuilds_;
}

GRSize PHHandsetDialerLCDView::intrinsicContentSize() const {
    const bool small = PHUIConfiguration::handsetDialerSize() == 1;
    if (inCallMode_) return {340, small ? 44.0 : 49.0};
    return {340, small ? 52.0 : 64.0};
}

// A repeated value returns early, so the constraints are rebuilt only on a real change.
void PHHandsetDialerLCDView::setInCallMode(bool inCall) {
    if (inCall == inCallMode_) return;
    inCallMode_ = inCall;
    applyNumberFont();
    rebuildHorizontalConstraints();
}

// Marks are removed wherever they stand, so a field holding nothing but a mark reads as empty.
// Offsets into this string do not fit the field's own text, where a leading mark takes three
// bytes.
std::string PHHandsetDialerLCDView::text() const {
    return directionMarks()->stringByRemovingCharacters(numberTextField_->text());
}

void PHHandsetDialerLCDView::setTextNeedsFormat(const std::string& text, bool) { numberTextField_->setText(text); }

// The number goes in before the name, because setNameNumberLabel reads it back through text() to
// decide whether the row shows at all. The label is dropped on this path; a direct call to
// setNameNumberLabel keeps it.
void PHHandsetDialerLCDView::setTextNeedsFormatNameLabel(const std::string& text, bool needsFormat,
                                                         const std::optional<std::string>& name,
                                                         const std::optional<std::string>&) {
    setTextNeedsFormat(text, needsFormat);
    setNameNumberLabel(name, std::nullopt);
}

void PHHandsetDialerLCDView::setNameNumberLabel(const std::optional<std::string>& name,
                                                const std::optional<std::string>& label, bool) {
    updateAddAndDeleteButton(text(), name, label, true);
}

// The bold range is counted in bytes, as std::string sizes are. For the name José, five bytes, and
// the label home, it starts at 6, just past the space, and runs for 4.
UXAttributedStringRef PHHandsetDialerLCDView::attributedStringForName(const std::string& name,
                                                                      const std::optional<std::string>& label) const {
    const double size = nameAndLabelFontSize();
    if (!label) return UXAttributedString::initWithString(name, UXTextAttributes::withFont(UXFont::systemFontOfSize(size)));
    auto text = UXMutableAttributedString::initWithString(name + " " + *label,
                                                          UXTextAttributes::withFont(UXFont::systemFontOfSize(size)));
    text->addAttributesUTF8Range(UXTextAttributes::withFont(UXFont::systemFontOfSizeWeight(size, UXFontWeight::Bold)),
                                 name.size() + 1, label->size());
    return text;
}

void PHHandsetDialerLCDView::updateAddAndDeleteButton(const std::string& text, const std::optional<std::string>& name,
                                                      const std::optional<std::string>& label, bool animated) {
    // With no name the label keeps its old text, so the previous name stays readable while it
    // fades out.
    if (name) contactLabel_->setAttributedText(attributedStringForName(*name, label));
    auto button = addContactButton_;
    auto contact = contactLabel_;
    if (!text.empty() && addContactButtonVisible_) {
        auto fadingOut = name ? std::static_pointer_cast<UXView>(button) : std::static_pointer_cast<UXView>(contact);
        auto fadingIn = name ? std::static_pointer_cast<UXView>(contact) : std::static_pointer_cast<UXView>(button);
        UXView::animateWithDuration(
            kCrossFadeStepDuration, [fadingOut] { fadingOut->setAlpha(0); },
            [fadingIn](bool) { UXView::animateWithDuration(kCrossFadeStepDuration, [fadingIn] { fadingIn->setAlpha(1); }); });
    }
    const bool visible = !text.empty();
    if (visible == addContactButtonVisible_ && visible == deleteButtonVisible_) return;
    const bool named = name.has_value();
    auto apply = [button, contact, visible, named] {
        contact->setAlpha(visible && named ? 1 : 0);
        button->setAlpha(visible && !named ? 1 : 0);
    };
    if (animated) UXView::animateWithDuration(kFadeDuration, apply);
    else apply();
    if (auto d = delegate()) d->setDeleteButtonAlpha(visible ? 1 : 0);
    // Both flags record that the row is up, whether it shows the button or the contact label.
    addContactButtonVisible_ = visible;
    deleteButtonVisible_ = visible;
}

// Only a replacement that begins with a pause can be refused. Plain insertions, empty strings and
// strings that begin with anything else pass at the first test.
bool PHHandsetDialerLCDView::shouldInsertStringAtCurrentPosition(const std::string& s, bool deleting) const {
    if (!deleting || s.empty() || !KQCharacterSetPause::pauseCharacterSet()->stringByRemovingCharacters(s.substr(0, 1)).empty())
        return true;
    // A pause is about to replace the character just typed.
    if (numberTextField_->isEditing()) {
        const auto selection = numberTextField_->selectedRange();
        // Past the mark and the one character after it.
        if (beginsWithDirectionMark(numberTextField_->text())) return selection.location > kDirectionMarkBytes + 1;
        return selection.location != 0;
    }
    const std::string bare = directionMarks()->stringByTrimmingCharacters(numberTextField_->text());
    // Only a * or # in first place refuses the pause. *67 gives 0 and is refused; 555* gives 3 and
    // passes, and so does 555, where nothing is found and npos is not 0.
    const size_t code = bare.find_first_of("*#");
    return code != 0;
}

void PHHandsetDialerLCDView::insertStringAtCurrentPosition(const std::string& s, bool deleting) {
    if (!shouldInsertStringAtCurrentPosition(s, deleting)) return;
    if (numberTextField_->isEditing()) {
        if (deleting) numberTextField_->deleteBackward();
        numberTextField_->insertText(s);
    } else {
        // The deletion comes first, so text() on the next line already lacks the character that s
        // replaces.
        if (deleting) deleteCharacter();
        setTextNeedsFormat(text() + s, !deleting);
    }
    _makeCalloutVisible(false);
}

void PHHandsetDialerLCDView::deleteCharacter() {
    if (numberTextField_->isEditing()) numberTextField_->deleteBackward();
    else numberTextField_->setText(UXFormattedPhoneStringByRemovingFromEnd(numberTextField_->text()));
}

void PHHandsetDialerLCDView::endEditing() { numberTextField_->resignFirstResponder(); }

bool PHHandsetDialerLCDView::resignFirstResponder() {
    _makeCalloutVisible(false);
    return UXView::resignFirstResponder();
}

// Each action allowed here by name needs its own branch in performActionWithSender. Paste is
// offered even when the pasteboard has no string; paste() then does nothing.
bool PHHandsetDialerLCDView::canPerformActionWithSender(const std::string& action,
                                                        const std::shared_ptr<KQObject>& sender) const {
    if (action == "copy:") return !text().empty();
    if (action == "paste:") return true;
    return UXView::canPerformActionWithSender(action, sender);
}

bool PHHandsetDialerLCDView::performActionWithSender(const std::string& action, const std::shared_ptr<KQObject>& sender) {
    if (action == "copy:") copy();
    else if (action == "paste:") paste();
    else return UXView::performActionWithSender(action, sender);
    return true;
}

void PHHandsetDialerLCDView::copy() { UXPasteboard::generalPasteboard()->setString(text()); }

void PHHandsetDialerLCDView::paste() {
    auto pasted = UXPasteboard::generalPasteboard()->string();
    if (!pasted) return;
    _makeCalloutVisible(false);
    if (auto d = delegate()) d->dialerFieldStringWasPasted(*this, *pasted);
}

void PHHandsetDialerLCDView::handleTapGesture() { _makeCalloutVisible(!isMenuVisible()); }

// The menu controller is shared, so a menu opened by another view counts as visible too, and a tap
// here then closes it.
bool PHHandsetDialerLCDView::isMenuVisible() const { return UXMenuController::sharedMenuController()->isMenuVisible(); }

void PHHandsetDialerLCDView::_makeCalloutVisible(bool visible) {
    if (visible == isMenuVisible()) return;
    auto menu = UXMenuController::sharedMenuController();
    auto& centre = KQNotificationCenter::defaultCenter();
    if (visible) {
        const GRRect b = bounds();
        // The menu points at a band in the middle of the display. A height of 64 gives an inset of
        // 25 and a band of 14; a height of 44 gives 22 and a band of 0.
        const double inset = std::min(std::floor(b.height() / 2), 25.0);
        menu->setTargetRectInView(GRRect(b.x(), b.y() + inset, b.width(), std::max(0.0, b.height() - 2 * inset)),
                                  std::static_pointer_cast<UXView>(shared_from_this()));
        menu->setMenuVisibleAnimated(true, true);
        std::weak_ptr<PHHandsetDialerLCDView> weak = std::static_pointer_cast<PHHandsetDialerLCDView>(shared_from_this());
        // A menu that closed by itself may have left its observer registered, and the token is
        // about to be overwritten, so the old one goes first.
        centre.removeObserver(menuDidHide_);
        menuDidHide_ = centre.addObserver<PHHandsetDialerLCDView>(
            weak, UXMenuControllerDidHideMenuNotification, nullptr, nullptr,
            [](PHHandsetDialerLCDView& self, const KQNotification&) { self._makeCalloutVisible(false); });
    } else {
        // The observer goes before the menu is hidden, so hiding it here does not call this method
        // again.
        centre.removeObserver(menuDidHide_);
        menuDidHide_ = nullptr;
        menu->setMenuVisibleAnimated(false, true);
    }
}

void PHHandsetDialerLCDView::textFieldDidBeginEditing() {
    if (isMenuVisible()) _makeCalloutVisible(false);
}

void PHHandsetDialerLCDView::textFieldDidEndEditing() { setTextNeedsFormat(numberTextField_->text(), true); }

// Once the last digit is deleted at the cursor, editing ends and the next key takes the append
// path of insertStringAtCurrentPosition.
void PHHandsetDialerLCDView::textFieldDidUpdateString(PHLCDViewTextField&, const std::string&) {
    if (text().empty()) endEditing();
}

// The delegate gets the string while the field is still being edited, so an insertion it makes at
// once lands at the cursor. Editing then ends even when nothing was pasted.
void PHHandsetDialerLCDView::textFieldDidPasteString(const std::optional<std::string>& pasted) {
    if (pasted) {
        if (auto d = delegate()) d->dialerFieldStringWasPasted(*this, *pasted);
    }
    endEditing();
}

void PHHandsetDialerLCDView::addContactPressed(UXControl&) { endEditing(); }

// No identity takes the pill away; the next one builds it again, and later ones reuse it with a
// new title and badge.
void PHHandsetDialerLCDView::setSenderIdentity(const WXSenderIdentityRef& identity) {
    if (!identity) {
        if (pillView_) pillView_->removeFromSuperview();
        pillView_ = nullptr;
        return;
    }
    if (!pillView_) {
        // Centred between the safe area's top and the number.
        auto guide = UXLayoutGuide::init();
        addLayoutGuide(guide);
        auto pill = KJPillView::initWithTitleFrame(identity->localizedName(), GRRect());
        pill->setDelegate(std::static_pointer_cast<PHHandsetDialerLCDView>(shared_from_this()));
        pill->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(pill);
        UXLayoutConstraint::activateConstraints({
            guide->topAnchor().constraintEqualToAnchor(safeAreaLayoutGuide()->topAnchor()),
            guide->bottomAnchor().constraintEqualToAnchor(numberTextField_->topAnchor()),
            guide->centerXAnchor().constraintEqualToAnchor(centerXAnchor()),
            pill->centerXAnchor().constraintEqualToAnchor(guide->centerXAnchor()),
            pill->centerYAnchor().constraintEqualToAnchor(guide->centerYAnchor()),
        });
        pillView_ = pill;
    }
    pillView_->setTitle(identity->localizedName());
    pillView_->setBadgeText(identity->localizedShortName());
}

void PHHandsetDialerLCDView::pillViewWasTapped(KJPillView& pill) {
    if (auto d = delegate()) d->dialerFieldSenderIdentityWasTapped(*this, pill.title());
}
