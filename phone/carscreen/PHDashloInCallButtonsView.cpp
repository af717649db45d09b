/*
 * Builds the row of call buttons for the car screen, from the single button with its ring, glyph
 * and caption up to the row that swaps one set for another. Setting a mode picks a list of button
 * types, finds or creates a button for each, and animates the new set in while the old one fades
 * out. Buttons are kept in a map under their type name and the delegate's call state, so a lookup
 * finds just the button made for the current state. The delegate answers what is allowed and
 * receives the taps; call notifications make the row ask it again.
 */
#include "phone/carscreen/PHDashloInCallButtonsView.h"

#include <algorithm>

#include "phone/carscreen/PHDashloContainers.h"
#include "phone/shared/UXImage+CallwrightAdditions.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/telephonyinterface/KJFavoritesController.h"
#include "platform/stores/telephony/WXCallModel.h"
#include "platform/ui/UXFocusEngine.h"
#include "platform/ui/UXCarPalette.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXImageFlat.h"

namespace {
// What a button type looks like before the call state is considered. A type's number is its index
// in kTypes, so the table's order has to match the type values, and the bare numbers in the
// switches below follow the same order: 4 is decline, 8 is answer, 16 is send to voicemail.
struct TypeInfo {
    const char* name;
    const char* titleKey;
    const char* glyph;  // the plain glyph; the call-state variants are chosen below
    double width;
};
constexpr TypeInfo kTypes[] = {
    {"PHDashloInCallButtonTypeEndCall", "DASHLO_END_BUTTON", "dashlo_incall_button_end", 75},
    {"PHDashloInCallButtonTypeMute", "DASHLO_MUTE_BUTTON", "dashlo_incall_button_mute", 75},
    {"PHDashloInCallButtonTypeKeypad", "DASHLO_KEYPAD_BUTTON", "dashlo_incall_button_keypad", 75},
    {"PHDashloInCallButtonTypeAddCall", "DASHLO_ADD_CALL_BUTTON", "dashlo_incall_button_addcall", 75},
    {"PHDashloInCallButtonTypeDeclineCall", "DASHLO_DECLINE_BUTTON", "dashlo_incall_button_decline_glyph", 104},
    {"PHDashloInCallButtonTypeMergeCalls", "DASHLO_MERGE_CALLS_BUTTON", "dashlo_incall_button_merge", 75},
    {"PHDashloInCallButtonTypeSwapCalls", "DASHLO_SWAP_BUTTON", "dashlo_incall_button_swap", 75},
    {"PHDashloInCallButtonTypeSplit", "DASHLO_SPLIT_BUTTON", "dashlo_incall_button_split", 75},
    {"PHDashloInCallButtonTypeAnswer", "DASHLO_ANSWER_BUTTON", "dashlo_incall_button_answer_glyph", 104},
    {"PHDashloInCallButtonTypeDeclineWithMessage", "DASHLO_DECLINE_WITH_MESSAGE", "dashlo_incall_button_decline_message", 104},
    {"PHDashloInCallButtonTypeEndCallAndAnswer", "DASHLO_END_CALL_AND_ANSWER_BUTTON", "", 104},
    {"PHDashloInCallButtonTypeHoldCallAndAnswer", "DASHLO_HOLD_CALL_AND_ANSWER_BUTTON", "", 104},
    {"PHDashloInCallButtonTypeEndHeldAndAnswer", "DASHLO_END_HOLD_CALL_AND_ANSWER_BUTTON", "", 104},
    {"PHDashloInCallButtonTypeIgnore", "DASHLO_IGNORE_BUTTON", "dashlo_incall_button_decline_glyph", 104},
    {"PHDashloInCallButtonTypeCallFailureCallBack", "DASHLO_CALL_BACK_BUTTON", "dashlo_incall_button_answer_glyph", 75},
    {"PHDashloInCallButtonTypeCallFailureCancel", "DASHLO_CANCEL_BUTTON", "dashlo_incall_button_decline", 75},
    {"PHDashloInCallButtonTypeSendToVoicemail", "DASHLO_SEND_TO_VOICEMAIL", "dashlo_incall_button_decline_to_voicemail", 75},
    {"PHDashloInCallButtonTypeHold", "DASHLO_HOLD_BUTTON", "dashlo_incall_button_hold", 75},
};
constexpr PHDashloInCallButtonType kTypeCount = sizeof(kTypes) / sizeof(kTypes[0]);
// Null for a number outside the table, which the callers use as their test for an unknown type.
const TypeInfo* info(PHDashloInCallButtonType type) { return type >= 0 && type < kTypeCount ? &kTypes[type] : nullptr; }

// Types 10 to 12 do two things in one tap. Their table rows have an empty glyph because the image
// depends on the call state, and they carry no ring.
bool combined(PHDashloInCallButtonType t) { return t >= 10 && t <= 12; }
bool hasRing(PHDashloInCallButtonType t) { return info(t) && !combined(t); }

// Call states: 1 both calls VoIP, 2 neither, 3 the incoming one only, 4 the current one only.
std::string glyphFor(PHDashloInCallButtonType type, int64_t state) {
    const TypeInfo* i = info(type);
    if (!i) return "";
    // Rows follow types 10 to 12, columns call states 1 to 4. Type 11 in state 3 reads
    // names[1][2], the hold and answer glyph for a VoIP call. Holding or ending a held call looks
    // the same whatever the current call is, so those two rows repeat their names. State 0, used
    // when the row has no delegate, gives an empty name and so no image.
    if (combined(type)) {
        static const char* const names[3][4] = {
            {"dashlo_incall_button_endvoip_and_answervoip", "dashlo_incall_button_end_and_answer",
             "dashlo_incall_button_end_and_answervoip", "dashlo_incall_button_endvoip_and_answer"},
            {"dashlo_incall_button_hold_and_answervoip", "dashlo_incall_button_hold_and_answer",
             "dashlo_incall_button_hold_and_answervoip", "dashlo_incall_button_hold_and_answer"},
            {"dashlo_incall_button_end_held_and_answervoip", "dashlo_incall_button_end_held_and_answer",
             "dashlo_incall_button_end_held_and_answervoip", "dashlo_incall_button_end_held_and_answer"}};
        return state >= 1 && state <= 4 ? names[type - 10][state - 1] : "";
    }
    if (state == 1 && type == PHDashloInCallButtonTypeEndCall) return "dashlo_incall_button_end_voip";
    if (state == 1 && type == PHDashloInCallButtonTypeDeclineCall) return "dashlo_incall_button_decline_glyph_voip";
    if (state == 1 && type == PHDashloInCallButtonTypeAnswer) return "dashlo_incall_button_answer_glyph_voip";
    return i->glyph;
}

// The color the glyph is flattened to when the button is made. Null keeps the image's own colors,
// as for the combined buttons.
UXColorRef tintFor(PHDashloInCallButtonType type) {
    switch (type) {
    case 0: case 4: case 8: case 9: case 13: case 14: case 15: return UXColor::whiteColor();
    case 16: return UXCarRedColor();
    default: return nullptr;
    }
}

UXColorRef answerBlue() { return UXColor::colorWithRedGreenBlueAlpha(52 / 255.0, 120 / 255.0, 246 / 255.0, 1); }
UXColorRef lightGray() { return UXColor::colorWithWhiteAlpha(2 / 3.0, 1); }

// Null leaves the ring as an outline. Such a ring is the kind whose glyph changes color with
// selection and highlight, see updateToProperIconColor.
UXColorRef ringFillFor(PHDashloInCallButtonType type, int64_t state) {
    switch (type) {
    case 0: case 4: case 13: case 15: return UXCarRedColor();
    case 8: return state == 1 ? answerBlue() : UXCarGreenColor();
    case 14: return UXCarGreenColor();
    case 16: return UXColor::whiteColor();
    default: return nullptr;
    }
}

// False when either color is absent, so a ring without a fill never counts as having a white one.
bool sameColor(const UXColorRef& a, const UXColorRef& b) { return a && b && a->isEqual(*b); }
}  // namespace

// ---- ring

std::shared_ptr<PHDashloInCallButtonRing> PHDashloInCallButtonRing::initWithFrame(GRRect frame) {
    auto ring = std::shared_ptr<PHDashloInCallButtonRing>(new PHDashloInCallButtonRing());
    ring->_initWithFrame(frame);
    return ring;
}

// A null color is meaningful: it switches drawnCircles from the filled look to the outlined one.
void PHDashloInCallButtonRing::setFillColor(UXColorRef color) {
    fill_ = std::move(color);
    ++redraws_;
    setNeedsDisplay();
}
void PHDashloInCallButtonRing::setDimmed(bool dimmed) {
    if (dimmed == dimmed_) return;
    dimmed_ = dimmed;
    ++redraws_;
    setNeedsDisplay();
}
void PHDashloInCallButtonRing::setSelected(bool selected) {
    selected_ = selected;
    ++redraws_;
    setNeedsDisplay();
}
void PHDashloInCallButtonRing::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    ++redraws_;
    setNeedsDisplay();
}
// The toggled look is simply a white fill, and switching off clears the fill altogether. That
// would lose a red or green fill, so the button calls this just for Mute and Hold, which start
// without one.
void PHDashloInCallButtonRing::setToggledOn(bool on) {
    toggledOn_ = on;
    setFillColor(on ? UXColor::whiteColor() : nullptr);
}

// Turns the ring's state into circles to paint, back to front, without drawing. A fill outranks
// the other states; without one, highlighted outranks selected, and the dimmed flag shows only in
// the plain outline.
std::vector<PHDashloInCallButtonRing::Circle> PHDashloInCallButtonRing::drawnCircles() const {
    const GRRect whole{1, 1, 52, 52};
    if (fill_) {
        auto fill = highlighted_ ? UXColor::colorWithRedGreenBlueAlpha(fill_->red(), fill_->green(), fill_->blue(), 0.5) : fill_;
        // The selected ring keeps the outer size of the plain one. Its 3 point line is centered on
        // the edge of a 49 point circle at 2.5, so it covers 1 to 4 and ends at 53, as the 52
        // point circle does. The fill starts at 6, leaving a gap of 2 points.
        if (selected_) return {{{6, 6, 42, 42}, fill, nullptr, 0}, {{2.5, 2.5, 49, 49}, nullptr, UXCarTealColor(), 3}};
        return {{whole, fill, nullptr, 0}};
    }
    if (highlighted_) return {{whole, UXColor::systemMidGrayColor(), nullptr, 0}};
    if (selected_) return {{whole, UXCarTealColor(), nullptr, 0}};
    return {{whole, nullptr, dimmed_ ? lightGray() : UXColor::systemMidGrayColor(), 1}};
}

void PHDashloInCallButtonRing::drawRect(GRRect) { PHDashloDrawCircles(drawnCircles()); }

// Shared by the ring's own drawRect and by the button, which paints the ring through its own
// context.
void PHDashloDrawCircles(const std::vector<PHDashloInCallButtonRing::Circle>& circles, UXGraphicsContext* context) {
    if (!context) return;
    for (const auto& circle : circles) {
        UXGraphicsPath shape;
        // Corner radii of half the width and height turn the rectangle into a circle: 52 points
        // wide gives a radius of 26.
        shape.addRoundedRectByRoundingCornersCornerRadii(circle.rect, UXRectCornerAllCorners,
                                                         {circle.rect.width() / 2, circle.rect.height() / 2});
        context->addPath(shape);
        // A circle is either filled or stroked. One without a fill therefore needs a stroke color
        // and a line width, as drawnCircles gives it.
        if (circle.fill) {
            context->setFillColor(circle.fill);
            context->fillCurrentPath();
        } else {
            context->setStrokeColor(circle.stroke);
            context->setLineWidth(circle.lineWidth);
            context->strokePath();
        }
    }
}

// ---- button

std::shared_ptr<PHDashloInCallButton> PHDashloInCallButton::initForButtonType(PHDashloInCallButtonType type, int64_t callState) {
    auto b = std::shared_ptr<PHDashloInCallButton>(new PHDashloInCallButton());
    b->_initWithFrame({0, 0, 115, 130});
    // Type and call state must be set before the lines below: the intrinsic size reads the type,
    // and adding the ring reads both to choose its fill.
    b->type_ = type;
    b->callState_ = callState;
    b->setTranslatesAutoresizingMaskIntoConstraints(false);
    const GRSize size = b->intrinsicContentSize();
    auto width = b->widthAnchor().constraintEqualToConstant(size.width);
    auto height = b->heightAnchor().constraintEqualToConstant(size.height);
    b->setContentCompressionResistancePriorityForAxis(1000, 0);
    b->setContentHuggingPriorityForAxis(250, 0);
    // The caption starts 58 points down in a button 75 high, which leaves 17 points. It may wrap
    // to any number of lines, so it has to be able to run past the bottom edge.
    b->setClipsToBounds(false);
    b->setAdjustsImageWhenHighlighted(false);

    auto label = UXLabel::initWithFrame({});
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setTextAlignment(UXTextAlignment::Center);
    label->setTextColor(UXColor::whiteColor());
    label->setBackgroundColor(UXColor::clearColor());
    label->setOpaque(false);
    label->setText(std::string());
    label->setLineBreakMode(UXLineBreakMode::ByWordWrapping);
    label->setNumberOfLines(0);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setUserInteractionEnabled(false);
    label->setContentCompressionResistancePriorityForAxis(250, 0);
    label->setFont(UXFont::systemFontOfSize(type <= 9 || type == 17 ? 12 : 10));
    b->addSubview(label);
    b->buttonLabel_ = label;
    UXLayoutConstraint::activateConstraints({width, height, label->topAnchor().constraintEqualToAnchor(b->topAnchor(), 58),
                                             label->centerXAnchor().constraintEqualToAnchor(b->centerXAnchor()),
                                             label->widthAnchor().constraintLessThanOrEqualToAnchor(b->widthAnchor())});
    if (hasRing(type)) b->setHasRingView(true);

    auto bundle = KQBundle::mainBundle();
    b->glyphName_ = glyphFor(type, callState);
    b->glyphColor_ = tintFor(type);
    if (!b->glyphName_.empty()) {
        auto glyph = UXImageCallwrightAdditions::phDashloImageNamedInBundle(b->glyphName_, bundle);
        b->setImageForState(b->glyphColor_ ? UXImageFlatImageWithColor(glyph, b->glyphColor_) : glyph, UXControlState::Normal);
    }
    // The combined buttons have no ring to show selection, so they get a second image under the
    // same name with "_selected" added. With an empty glyph name there is nothing to add it to.
    if (combined(type) && !b->glyphName_.empty()) {
        b->selectedGlyphName_ = b->glyphName_ + "_selected";
        b->setImageForState(UXImageCallwrightAdditions::phDashloImageNamedInBundle(b->selectedGlyphName_, bundle), UXControlState::Selected);
    }
    if (const TypeInfo* i = info(type)) label->setText(PHDashloLocalizedString(i->titleKey));

    // The glyph sits inside its insets; the image view stands where it is drawn, so the ring centred on
    // it lies under the glyph, above the caption.
    auto& image = b->imageView();
    image->setTranslatesAutoresizingMaskIntoConstraints(false);
    const UXEdgeInsets insets = glyphInsetsForButtonType(type);
    // A button without a glyph gets a size of zero here, so the constraints below stay valid and
    // the image view takes no room.
    const auto normal = b->imageForState(UXControlState::Normal);
    const GRSize glyph = normal ? normal->size() : GRSize{};
    image->setImage(normal);
    // Half the difference of the insets moves the center. Both kinds of button come out 10 points
    // above the middle: (-20 - 0) / 2 for the combined ones and (0 - 20) / 2 for the others.
    UXLayoutConstraint::activateConstraints({
        image->centerXAnchor().constraintEqualToAnchor(b->centerXAnchor(), (insets.left - insets.right) / 2),
        image->centerYAnchor().constraintEqualToAnchor(b->centerYAnchor(), (insets.top - insets.bottom) / 2),
        image->widthAnchor().constraintEqualToConstant(glyph.width),
        image->heightAnchor().constraintEqualToConstant(glyph.height),
    });
    return b;
}

// Claims the ring as painted by the button itself, in step with _drawAppearanceInContext, which
// does the painting.
bool PHDashloInCallButton::_drawsSubviewItself(const UXView& subview) const {
    return &subview == ring_.get() || UXButton::_drawsSubviewItself(subview);
}

void PHDashloInCallButton::_drawAppearanceInContext(UXGraphicsContext& context) {
    // A button draws its glyph in its own look, under its subviews: the ring, a subview behind the glyph, is
    // painted here first, or its fill would cover the glyph.
    if (ring_ && !ring_->isHidden()) {
        context.saveGState();
        // The circles are in the ring's coordinates, so the origin moves to the ring's frame for
        // them. The state is restored before the base class draws, or the glyph would be shifted
        // too.
        context.translateBy(ring_->frame().x(), ring_->frame().y());
        PHDashloDrawCircles(ring_->drawnCircles(), &context);
        context.restoreGState();
    }
    UXButton::_drawAppearanceInContext(context);
}

// Combined buttons extend the glyph's area 20 points above the button, the others give up 20 at
// the bottom. In a height of 75 that makes 95 points from -20 or 55 points from 0, both centered
// at 27.5; the combined glyph just has more room.
UXEdgeInsets PHDashloInCallButton::glyphInsetsForButtonType(PHDashloInCallButtonType type) {
    return combined(type) ? UXEdgeInsets{-20, 0, 0, 0} : UXEdgeInsets{0, 0, 20, 0};
}

GRRect PHDashloInCallButton::imageRectForContentRect(GRRect contentRect) const {
    const UXEdgeInsets in = glyphInsetsForButtonType(type_);
    return UXButton::imageRectForContentRect({contentRect.x() + in.left, contentRect.y() + in.top,
                                              contentRect.width() - in.left - in.right,
                                              contentRect.height() - in.top - in.bottom});
}

GRSize PHDashloInCallButton::intrinsicContentSize() const {
    const TypeInfo* i = info(type_);
    return {i ? i->width : 75, 75};
}

// Safe to repeat: a second call with true keeps the present ring and its state, and a call with
// false when there is none changes nothing.
void PHDashloInCallButton::setHasRingView(bool has) {
    if (!has) {
        if (ring_) ring_->removeFromSuperview();
        ring_ = nullptr;
        return;
    }
    if (ring_) return;
    // The size the circles in drawnCircles are laid out for: 52 points with a margin of 1 on each
    // side.
    ring_ = PHDashloInCallButtonRing::initWithFrame({0, 0, 54, 54});
    ring_->setUserInteractionEnabled(false);
    ring_->setTranslatesAutoresizingMaskIntoConstraints(false);
    ring_->setBackgroundColor(UXColor::clearColor());
    ring_->setOpaque(false);
    // At the back, below the caption and the image.
    insertSubviewAtIndex(ring_, 0);
    auto& image = imageView();
    UXLayoutConstraint::activateConstraints({ring_->centerXAnchor().constraintEqualToAnchor(image->centerXAnchor()),
                                             ring_->centerYAnchor().constraintEqualToAnchor(image->centerYAnchor())});
    ring_->setFillColor(ringFillFor(type_, callState_));
}

// Recolors the glyph so that it stands out from what the ring paints behind it. Highlight,
// selection and toggling all come through here after their own flag is set, because the color is
// worked out from those flags.
void PHDashloInCallButton::updateToProperIconColor() {
    // Send to voicemail keeps its red glyph on a white ring, which the test for a white fill below
    // would otherwise let through. Buttons without a ring keep the images they were made with.
    if (type_ == PHDashloInCallButtonTypeSendToVoicemail || !ring_) return;
    // A red, green or blue ring keeps its glyph color in every state. What goes on from here is an
    // outlined ring or one turned white by toggling.
    if (ring_->fillColor() && !sameColor(ring_->fillColor(), UXColor::whiteColor())) return;
    // Dark on the solid disc of a selected, toggled or highlighted ring, white on the bare
    // outline.
    glyphColor_ = isSelected() || toggledOn_ || isHighlighted() ? UXCarExtraDarkGrayColor() : UXColor::whiteColor();
    auto tinted = UXImageFlatImageWithColor(imageForState(UXControlState::Normal), glyphColor_);
    for (UXControlState state : {UXControlState::Normal, UXControlState::Selected, UXControlState::Highlighted})
        setImageForState(tinted, state);
    imageView()->setImage(tinted);
}

void PHDashloInCallButton::setHighlighted(bool highlighted) {
    // The base class goes first, since updateToProperIconColor asks isHighlighted for the new
    // value.
    UXButton::setHighlighted(highlighted);
    if (ring_) ring_->setHighlighted(highlighted);
    updateToProperIconColor();
    // Without a remembered normal background the present one is left alone.
    if (!unhighlighted_) return;
    // Same hue, saturation and alpha at 0.7 of the brightness: the brightness is the largest
    // component, so scaling all three keeps hue and saturation. A pattern has no such parts.
    if (unhighlighted_->patternImage()) setBackgroundColor(highlighted ? nullptr : unhighlighted_);
    else if (highlighted)
        setBackgroundColor(UXColor::colorWithRedGreenBlueAlpha(unhighlighted_->red() * 0.7, unhighlighted_->green() * 0.7,
                                                               unhighlighted_->blue() * 0.7, unhighlighted_->alpha()));
    else setBackgroundColor(unhighlighted_);
}

// Dimming changes the ring's outline and the caption, not a ring's fill. The glyph keeps its
// color.
void PHDashloInCallButton::setEnabled(bool enabled) {
    UXButton::setEnabled(enabled);
    if (ring_) ring_->setDimmed(!enabled);
    buttonLabel_->setTextColor(enabled ? UXColor::whiteColor() : lightGray());
}

void PHDashloInCallButton::setSelected(bool selected) {
    UXButton::setSelected(selected);
    if (!ring_) return;
    ring_->setSelected(selected);
    updateToProperIconColor();
}

// The flag is stored for any type, but just Mute and Hold show it. Turning Mute on gives a white
// ring with a dark glyph, turning it off an outline with a white glyph again.
void PHDashloInCallButton::setToggledOn(bool on) {
    if (on == toggledOn_) return;
    toggledOn_ = on;
    if (type_ != PHDashloInCallButtonTypeMute && type_ != PHDashloInCallButtonTypeHold) return;
    if (ring_) ring_->setToggledOn(on);
    updateToProperIconColor();
}

// A Select press lights the button while it is held, and the press is then passed on so the rest
// of the responder handling still sees it. Ended and cancelled both clear the highlight; without
// the cancelled case an interrupted press would leave the button lit.
void PHDashloInCallButton::pressesBeganWithEvent(const UXPressSet& presses, const UXPressesEvent* event) {
    if (UXPressSetContainsType(presses, UXPressType::Select)) setHighlighted(true);
    UXPressResponder::pressesBeganWithEvent(presses, event);
}

void PHDashloInCallButton::pressesEndedWithEvent(const UXPressSet& presses, const UXPressesEvent* event) {
    if (UXPressSetContainsType(presses, UXPressType::Select)) setHighlighted(false);
    UXPressResponder::pressesEndedWithEvent(presses, event);
}

void PHDashloInCallButton::pressesCancelledWithEvent(const UXPressSet& presses, const UXPressesEvent* event) {
    if (UXPressSetContainsType(presses, UXPressType::Select)) setHighlighted(false);
    UXPressResponder::pressesCancelledWithEvent(presses, event);
}

// Selection follows focus for buttons with a ring: the one gaining focus is selected, and the one
// losing it is cleared, also when focus goes to no view at all.
void PHDashloInCallButton::didUpdateFocusToItem(const UXView* next) {
    if (ring_) setSelected(next == this);
}

// ---- divider and hard pause

std::shared_ptr<XNDashloDividerView> XNDashloDividerView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<XNDashloDividerView>(new XNDashloDividerView());
    view->_initWithFrame(frame);
    return view;
}

std::shared_ptr<PHDashloInCallHardPauseButton> PHDashloInCallHardPauseButton::init() {
    auto b = std::shared_ptr<PHDashloInCallHardPauseButton>(new PHDashloInCallHardPauseButton());
    b->_initWithFrame({0, 0, 107, 28});
    b->setTranslatesAutoresizingMaskIntoConstraints(false);
    b->setCornerRadius(3);
    b->setBackgroundColor(UXCarSuperDarkGrayColor());
    b->setClipsToBounds(true);
    b->setTitleForState(PHDashloLocalizedString("DASHLO_HARD_PAUSE_DEFAULT_TITLE"), UXControlState::Normal);
    b->setTitleColorForState(UXColor::whiteColor(), UXControlState::Normal);
    b->setTitleColorForState(lightGray(), UXControlState::Disabled);
    // The highlighted title takes the color of the normal background, because setHighlighted turns
    // the background teal at the same time.
    b->setTitleColorForState(UXCarSuperDarkGrayColor(), UXControlState::Highlighted);
    // Leaves 107 - 2 * 14 = 79 points for the title at the initial width; a longer one is cut at
    // its end.
    b->setTitleEdgeInsets({0, 14, 0, 14});
    auto& title = b->titleLabel();
    title->setBackgroundColor(UXColor::clearColor());
    title->setOpaque(false);
    title->setTranslatesAutoresizingMaskIntoConstraints(false);
    title->setFont(UXFont::systemFontOfSize(17));
    title->setTextColor(UXColor::whiteColor());
    title->setTextAlignment(UXTextAlignment::Center);
    title->setNumberOfLines(1);
    title->setLineBreakMode(UXLineBreakMode::ByTruncatingTail);
    b->addTargetActionForControlEvents(b, &PHDashloInCallHardPauseButton::hardPausePressed, UXControlEvents::TouchUpInside);
    return b;
}

// A hidden button is also disabled. The delegate is told on each call, even if the visibility
// stays the same, and after both changes have been made, so it can read the new state.
void PHDashloInCallHardPauseButton::setHidden(bool hidden) {
    setEnabled(!hidden);
    UXView::setHidden(hidden);
    if (auto d = delegate_.lock()) d->hardPauseButtonDidChangeVisibility(*this);
}

void PHDashloInCallHardPauseButton::setHighlighted(bool highlighted) {
    setBackgroundColor(highlighted ? UXCarTealColor() : UXCarSuperDarkGrayColor());
    UXButton::setHighlighted(highlighted);
}

void PHDashloInCallHardPauseButton::hardPausePressed(UXControl&) {
    if (auto d = delegate_.lock()) d->hardPauseButtonDidSendHardPauseDigits(*this);
}

// ---- the row

std::shared_ptr<PHDashloInCallButtonsView> PHDashloInCallButtonsView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<PHDashloInCallButtonsView>(new PHDashloInCallButtonsView());
    view->_initWithFrame(frame);
    view->setBackgroundColor(UXCarExtraDarkGrayColor());
    view->setOpaque(false);
    // The observers hold the row weakly, so being registered does not keep it alive. Their tokens
    // are kept for the destructor to remove.
    std::weak_ptr<PHDashloInCallButtonsView> weak = view;
    auto& center = KQNotificationCenter::defaultCenter();
    for (const char* name : {WXCallModelChangedNotification, WXCallCenterCallStatusChangedNotification})
        view->observers_.push_back(center.addObserver<PHDashloInCallButtonsView>(
            weak, name, nullptr, nullptr,
            [](PHDashloInCallButtonsView& me, const KQNotification&) { me.updateButtonsForCallModelState(); }));
    return view;
}

PHDashloInCallButtonsView::~PHDashloInCallButtonsView() {
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

std::optional<std::string> PHDashloInCallButtonsView::keyForButtonType(PHDashloInCallButtonType type) {
    if (const TypeInfo* i = info(type)) return std::string(i->name);
    return std::nullopt;
}

// Needs three things: voicemail is not hidden, there is an incoming call, and that call's model
// supports being sent there.
bool PHDashloInCallButtonsView::shouldShowActionTypeSendToVoicemail() const {
    if (KJShouldHideVoicemailUI()) return false;
    auto incoming = WXCallCenterIncomingCall(*WXCallCenter::sharedInstance());
    return incoming && WXCallModelOfCall(*incoming).supportsSendingToVoicemail;
}

// Chooses the buttons from left to right. It may also raise factor_ to 1.25 and never lowers it,
// so the caller has to put the default back first. Without a delegate each question counts as no,
// and an unknown mode gives an empty row.
std::vector<PHDashloInCallButtonType> PHDashloInCallButtonsView::typesForMode(int64_t mode) {
    auto d = delegate();
    auto ask = [&](bool (PHDashloInCallButtonsViewDelegate::*q)()) { return d && ((*d).*q)(); };
    switch (mode) {
    case 0:
    case 1: {
        // Modes 0 and 1 differ in the second button alone: Mute in the first, Hold in the second.
        const PHDashloInCallButtonType second = mode == 0 ? PHDashloInCallButtonTypeMute : PHDashloInCallButtonTypeHold;
        if (ask(&PHDashloInCallButtonsViewDelegate::isKeypadAllowed))
            return {PHDashloInCallButtonTypeEndCall, second, PHDashloInCallButtonTypeKeypad, PHDashloInCallButtonTypeAddCall};
        return {PHDashloInCallButtonTypeEndCall, second, PHDashloInCallButtonTypeAddCall};
    }
    case 2:
        return {PHDashloInCallButtonTypeEndCall, PHDashloInCallButtonTypeMute, PHDashloInCallButtonTypeKeypad,
                PHDashloInCallButtonTypeMergeCalls, PHDashloInCallButtonTypeSwapCalls};
    case 3:
        if (ask(&PHDashloInCallButtonsViewDelegate::canSendMessage)) {
            factor_ = 1.25;
            return {PHDashloInCallButtonTypeDeclineCall, PHDashloInCallButtonTypeDeclineWithMessage, PHDashloInCallButtonTypeAnswer};
        }
        return {PHDashloInCallButtonTypeDeclineCall, PHDashloInCallButtonTypeAnswer};
    case 4:
        return {PHDashloInCallButtonTypeEndCall, PHDashloInCallButtonTypeMute, PHDashloInCallButtonTypeKeypad,
                PHDashloInCallButtonTypeAddCall};
    case 5: {
        auto center = WXCallCenter::sharedInstance();
        if (WXCallCenterIsHoldAndAnswerAllowed(*center)) {
            factor_ = 1.25;
            // With one call held and another active, the third button ends the held call and
            // answers; otherwise it holds the current call and answers.
            const bool heldAndActive = WXCallCenterCallWithStatus(*center, WXCallStatus::Held) &&
                                       WXCallCenterCallWithStatus(*center, WXCallStatus::Active);
            return {PHDashloInCallButtonTypeEndCallAndAnswer,
                    shouldShowActionTypeSendToVoicemail() ? PHDashloInCallButtonTypeSendToVoicemail : PHDashloInCallButtonTypeIgnore,
                    heldAndActive ? PHDashloInCallButtonTypeEndHeldAndAnswer : PHDashloInCallButtonTypeHoldCallAndAnswer};
        }
        if (ask(&PHDashloInCallButtonsViewDelegate::canSendMessage))
            return {PHDashloInCallButtonTypeDeclineCall, PHDashloInCallButtonTypeDeclineWithMessage,
                    PHDashloInCallButtonTypeEndCallAndAnswer};
        return {PHDashloInCallButtonTypeDeclineCall, PHDashloInCallButtonTypeEndCallAndAnswer};
    }
    case 6:
        return {PHDashloInCallButtonTypeCallFailureCallBack, PHDashloInCallButtonTypeCallFailureCancel};
    default:
        return {};
    }
}

void PHDashloInCallButtonsView::setButtonsModeAnimated(int64_t mode, bool) {
    factor_ = 1.17;
    const auto types = typesForMode(mode);
    // Divides the width evenly with a free step at both ends: four buttons give a step of 1 / 5
    // and stand at 0.2, 0.4, 0.6 and 0.8 before applyHorizontalPositioningConstraintWithFraction
    // adjusts them.
    const double step = 1.0 / (types.size() + 1);
    std::vector<std::shared_ptr<PHDashloInCallButton>> fresh;
    for (size_t i = 0; i < types.size(); ++i)
        if (auto b = buttonForButtonType(types[i], true, step * (i + 1))) fresh.push_back(b);
    // Settles new buttons at their starting places while they are still transparent. Otherwise
    // that first layout would happen inside the animation and they would slide in from elsewhere.
    layoutIfNeeded();
    // Set before focus is asked to move, because preferredFocusEnvironments picks from this list.
    current_ = fresh;
    // Covers whatever else is in the map: buttons of the former mode, and those of a type still
    // shown but made for another call state.
    const auto old = existingButtonsNotInArray(fresh);
    for (const auto& b : old)
        if (b->isSelected()) UXSetNeedsFocusUpdate(*this);

    std::weak_ptr<PHDashloInCallButtonsView> weak = std::static_pointer_cast<PHDashloInCallButtonsView>(shared_from_this());
    UXView::animateWithDuration(
        kModeAnimationSeconds,
        [weak, fresh, old, step] {
            auto self = weak.lock();
            if (!self) return;
            for (size_t i = 0; i < fresh.size(); ++i) {
                UXLayoutConstraintRef held = fresh[i]->horizontalPositioningConstraint();
                // Reused buttons glide from their old place to the new one here, while new ones
                // are already there and just fade in.
                self->applyHorizontalPositioningConstraintWithFraction(step * (i + 1), *fresh[i], held);
                fresh[i]->setHorizontalPositioningConstraint(held);
                fresh[i]->setAlpha(1);
            }
            for (const auto& b : old) b->setAlpha(0);
            for (size_t j = 0; j < self->dividers_.size(); ++j) {
                auto& divider = self->dividers_[j];
                UXLayoutConstraintRef held = divider->horizontalPositioningConstraint();
                // Dividers stand halfway between neighbours: with a step of 0.2 the first lies at
                // 0.3, between the buttons at 0.2 and 0.4.
                self->applyHorizontalPositioningConstraintWithFraction(step * (j + 1.5), *divider, held);
                divider->setHorizontalPositioningConstraint(held);
                divider->setAlpha(1);
            }
            self->layoutIfNeeded();
        },
        [weak, old, mode](bool finished) {
            auto self = weak.lock();
            // If the row has moved on to another mode in the meantime, the faded buttons stay in
            // the map, since that mode may be showing them again.
            if (self && finished && self->mode_ == mode) self->removeButtons(old);
        });
    updateButtonsForCallModelState();
    mode_ = mode;
}

// Finds the button for a type in the current call state, or makes it if asked to. The state is
// part of the key, as in "PHDashloInCallButtonTypeMute2", because glyph and ring color are fixed
// when a button is made; a changed state needs another button. The fraction matters just for a new
// one.
std::shared_ptr<PHDashloInCallButton> PHDashloInCallButtonsView::buttonForButtonType(PHDashloInCallButtonType type, bool create,
                                                                                    double fraction) {
    auto d = delegate();
    const int64_t state = d ? d->currentCallState() : 0;
    const std::string key = keyForButtonType(type).value_or("") + std::to_string(state);
    if (auto found = buttons_.find(key); found != buttons_.end()) return found->second;
    if (!create) return nullptr;
    auto button = PHDashloInCallButton::initForButtonType(type, state);
    button->addTargetActionForControlEvents(std::static_pointer_cast<PHDashloInCallButtonsView>(shared_from_this()),
                                            &PHDashloInCallButtonsView::buttonWasTapped, UXControlEvents::TouchUpInside);
    addSubview(button);
    auto baseline = button->lastBaselineAnchor().constraintLessThanOrEqualToAnchor(bottomAnchor(), -10);
    auto centerY = button->centerYAnchor().constraintEqualToAnchor(centerYAnchor());
    baseline->setPriority(1000);
    centerY->setPriority(1000);
    UXLayoutConstraint::activateConstraints({baseline, centerY});
    UXLayoutConstraintRef held;
    applyHorizontalPositioningConstraintWithFraction(fraction, *button, held);
    button->setHorizontalPositioningConstraint(held);
    // Starts transparent; the animation in setButtonsModeAnimated brings it to full opacity.
    button->setAlpha(0);
    // Stored before setMuted, which finds the Mute button through this map and would miss it
    // otherwise.
    buttons_[key] = button;
    if (type == PHDashloInCallButtonTypeMute) setMuted(d && d->isMuted());
    return button;
}

void PHDashloInCallButtonsView::applyHorizontalPositioningConstraintWithFraction(double fraction, UXView& view,
                                                                               UXLayoutConstraintRef& held) {
    // The fraction is the constraint's multiplier, so a new position means a new constraint. The
    // old one is switched off first, or two positions would compete for the same view; for a new
    // view there is none yet.
    if (held) UXLayoutConstraint::deactivateConstraints({held});
    held = view.centerXAnchor().constraintEqualToAnchorMultiplier(rightAnchor(), distributedFractionForUndistributedFraction(fraction));
    UXLayoutConstraint::activateConstraints({held});
}

std::vector<std::shared_ptr<PHDashloInCallButton>> PHDashloInCallButtonsView::existingButtonsNotInArray(
    const std::vector<std::shared_ptr<PHDashloInCallButton>>& list) const {
    std::vector<std::shared_ptr<PHDashloInCallButton>> out;
    for (const auto& [key, b] : buttons_)
        if (std::find(list.begin(), list.end(), b) == list.end()) out.push_back(b);
    return out;
}

// Takes the buttons off the screen and out of the map together, so a later request makes a fresh
// one instead of finding a detached button. Erasing yields the next position, which keeps the loop
// valid.
void PHDashloInCallButtonsView::removeButtons(const std::vector<std::shared_ptr<PHDashloInCallButton>>& list) {
    for (auto it = buttons_.begin(); it != buttons_.end();) {
        if (std::find(list.begin(), list.end(), it->second) == list.end()) {
            ++it;
            continue;
        }
        it->second->removeFromSuperview();
        it = buttons_.erase(it);
    }
}

// Does nothing when the current call state has no Mute button. One made later asks the delegate
// for the muted state itself.
void PHDashloInCallButtonsView::setMuted(bool muted) {
    auto d = delegate();
    const std::string key = *keyForButtonType(PHDashloInCallButtonTypeMute) + std::to_string(d ? d->currentCallState() : 0);
    if (auto found = buttons_.find(key); found != buttons_.end()) found->second->setToggledOn(muted);
}

// Passes false for create, so refreshing never adds a button the mode does not show. Without a
// delegate the four buttons are disabled and Hold is off.
void PHDashloInCallButtonsView::updateButtonsForCallModelState() {
    auto d = delegate();
    auto answer = [&](bool (PHDashloInCallButtonsViewDelegate::*q)()) { return d && ((*d).*q)(); };
    if (auto b = buttonForButtonType(PHDashloInCallButtonTypeAddCall, false, 0))
        b->setEnabled(answer(&PHDashloInCallButtonsViewDelegate::isAddCallAllowed));
    if (auto b = buttonForButtonType(PHDashloInCallButtonTypeMergeCalls, false, 0))
        b->setEnabled(answer(&PHDashloInCallButtonsViewDelegate::isMergeCallsAllowed));
    if (auto b = buttonForButtonType(PHDashloInCallButtonTypeSwapCalls, false, 0))
        b->setEnabled(answer(&PHDashloInCallButtonsViewDelegate::isSwapCallsAllowed));
    if (auto b = buttonForButtonType(PHDashloInCallButtonTypeKeypad, false, 0))
        b->setEnabled(answer(&PHDashloInCallButtonsViewDelegate::isKeypadEnabled));
    if (auto b = buttonForButtonType(PHDashloInCallButtonTypeHold, false, 0))
        b->setToggledOn(answer(&PHDashloInCallButtonsViewDelegate::isHoldEnabled));
}

void PHDashloInCallButtonsView::buttonWasTapped(UXControl& sender) {
    auto d = delegate();
    if (auto* button = dynamic_cast<PHDashloInCallButton*>(&sender); d && button) d->inCallButtonWasTapped(*button);
}

// Focus starts on the first button in modes 0 and 5 and on the last in mode 3, which is Answer.
// Other modes and an empty row name no preference; the check for empty also protects front and
// back.
std::vector<std::shared_ptr<UXView>> PHDashloInCallButtonsView::preferredFocusEnvironments() const {
    if (current_.empty()) return {};
    if (mode_ == 0 || mode_ == 5) return {current_.front()};
    if (mode_ == 3) return {current_.back()};
    return {};
}
