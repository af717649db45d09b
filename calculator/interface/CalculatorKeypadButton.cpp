/*
 * Draws one round-ended key and manages its two independent states, highlighted and active. The
 * button code sorts the key into a group, and the group decides the resting, highlight and label
 * colours. Highlighting fades a separate view in and out beneath the label, whereas activating
 * redraws the key itself and fades out a snapshot of its former look. Both setters do nothing when
 * the state is already the one asked for.
 */
#include "calculator/interface/CalculatorKeypadButton.h"

#include <algorithm>

#include "platform/core/KQAssert.h"

namespace kq::detail {
namespace {

enum class KeyGroup { Digit, Operator, Function, Other };

// The decimal and comma keys count as digits and Equals as an operator. Any code not listed, such
// as the memory and scientific keys, falls into Other, so a new button gets the dark grey look
// unless it is added here.
KeyGroup keyGroup(CalculatorButton button)
{
    using B = CalculatorButton;
    switch (button.code()) {
    case B::Decimal: case B::Digit0: case B::Digit1: case B::Digit2: case B::Digit3: case B::Digit4:
    case B::Digit5: case B::Digit6: case B::Digit7: case B::Digit8: case B::Digit9: case B::Comma:
        return KeyGroup::Digit;
    case B::Divide: case B::Multiply: case B::Subtract: case B::Add: case B::Equals:
        return KeyGroup::Operator;
    case B::Clear: case B::Negate: case B::Percent: case B::AllClear:
        return KeyGroup::Function;
    default:
        return KeyGroup::Other;
    }
}

// Relies on the order of the raw values: a new code placed between Divide and Add would be treated
// as an operator too.
bool isArithmeticOperator(CalculatorButton button)
{
    auto code = button.rawValue();
    return code >= CalculatorButton::Divide && code <= CalculatorButton::Add;
}

UXColorRef grey(double level) { return UXColor::colorWithWhiteAlpha(level, 1); }

// Keys keep taking touches during a fade, and a fade that interrupts another starts from the
// opacity reached so far instead of jumping.
constexpr auto kFadeOptions = UXViewAnimationOptions::AllowUserInteraction | UXViewAnimationOptions::BeginFromCurrentState;

// Half the shorter side as radius gives a circle for 80 by 80 and, for 170 by 80, a pill with a
// radius of 40.
UXBezierPath keyShape(GRRect bounds)
{
    GRFloat radius = std::min(bounds.size.width / 2, bounds.size.height / 2);
    return UXBezierPath::bezierPathWithRoundedRectCornerRadius(bounds, radius);
}

}  // namespace
}  // namespace kq::detail

using kq::detail::KeyGroup;

// MARK: - HighlightView

std::shared_ptr<CalculatorKeypadButton::HighlightView> CalculatorKeypadButton::HighlightView::initWithFrame(GRRect frame)
{
    auto view = std::shared_ptr<HighlightView>(new HighlightView());
    view->_initWithFrame(frame);
    // The highlight covers the whole key, so it must let touches through to the key.
    view->setUserInteractionEnabled(false);
    return view;
}

std::shared_ptr<CalculatorKeypadButton::HighlightView> CalculatorKeypadButton::HighlightView::initWithCoder(
    const std::shared_ptr<KQObject>&)
{
    KQFatal("init(coder:) has not been implemented");
}

void CalculatorKeypadButton::HighlightView::drawRect(GRRect)
{
    UXBezierPath shape = kq::detail::keyShape(bounds());
    // The black layer hides the key's resting fill, so that fill does not show through a missing
    // or translucent highlight colour.
    UXColor::blackColor()->setFill();
    shape.fill();
    if (fillColor_) {
        fillColor_->setFill();
        shape.fill();
    }
}

// MARK: - CalculatorKeypadButton

std::shared_ptr<CalculatorKeypadButton> CalculatorKeypadButton::initWithFrameCalculatorButtonID(
    GRRect frame, CalculatorButton calculatorButtonID)
{
    auto button = std::shared_ptr<CalculatorKeypadButton>(new CalculatorKeypadButton());
    button->calculatorButtonID_ = calculatorButtonID;
    // layoutSubviews uses the label and the highlight view without a null check, so both are made
    // before the base initialiser runs. The highlight view joins the view tree only when the key
    // is first highlighted.
    button->label_ = UXLabel::initWithFrame({});
    button->highlightView_ = HighlightView::initWithFrame({});
    button->_initWithFrame(frame);
    // The rounded shape leaves the corners unpainted, and what lies behind the key has to show
    // there.
    button->setOpaque(false);
    button->highlightView_->setFillColor(button->highlightColor());
    button->label_->setTextAlignment(UXTextAlignment::Center);
    button->label_->setLineBreakMode(UXLineBreakMode::ByCharWrapping);
    button->updateLabelTextColor();
    button->addSubview(button->label_);
    return button;
}

std::shared_ptr<CalculatorKeypadButton> CalculatorKeypadButton::initWithCoder(const std::shared_ptr<KQObject>&)
{
    KQFatal("init(coder:) has not been implemented");
}

UXColorRef CalculatorKeypadButton::fillColor() const
{
    switch (kq::detail::keyGroup(calculatorButtonID_)) {
    case KeyGroup::Digit: return kq::detail::grey(0.2);
    case KeyGroup::Operator: return UXColor::systemOrangeColor();
    case KeyGroup::Function: return kq::detail::grey(0.65);
    case KeyGroup::Other: break;
    }
    return kq::detail::grey(0.13);
}

// Each grey is lighter than the same group's resting fill: 0.2 becomes 0.45, 0.65 becomes 0.85 and
// 0.13 becomes 0.3.
UXColorRef CalculatorKeypadButton::highlightColor() const
{
    switch (kq::detail::keyGroup(calculatorButtonID_)) {
    case KeyGroup::Digit: return kq::detail::grey(0.45);
    case KeyGroup::Operator: return UXColor::colorWithRedGreenBlueAlpha(252.0 / 255, 199.0 / 255, 141.0 / 255, 1);
    case KeyGroup::Function: return kq::detail::grey(0.85);
    case KeyGroup::Other: break;
    }
    return kq::detail::grey(0.3);
}

// An active arithmetic operator swaps its colours, to a white fill with an orange label. The
// listed keys turn mid grey, and the rest have no active fill.
UXColorRef CalculatorKeypadButton::activeFillColor() const
{
    using B = CalculatorButton;
    if (kq::detail::isArithmeticOperator(calculatorButtonID_)) return UXColor::whiteColor();
    switch (calculatorButtonID_.code()) {
    case B::MemoryRecall: case B::Second: case B::XToY: case B::YRoot: case B::EE: case B::YToX: case B::LogY:
        return kq::detail::grey(0.5);
    default:
        return nullptr;
    }
}

// Reads isActive_, so it has to run after that flag changes. At rest only the light grey function
// keys carry black text.
void CalculatorKeypadButton::updateLabelTextColor()
{
    if (isActive_) {
        label_->setTextColor(kq::detail::isArithmeticOperator(calculatorButtonID_) ? UXColor::systemOrangeColor()
                                                                                   : UXColor::blackColor());
    } else {
        label_->setTextColor(kq::detail::keyGroup(calculatorButtonID_) == KeyGroup::Function ? UXColor::blackColor()
                                                                                             : UXColor::whiteColor());
    }
}

// An empty optional puts the label back over the whole key at the next layout.
void CalculatorKeypadButton::setLabelFrame(std::optional<GRRect> frame)
{
    labelFrame_ = frame;
    setNeedsLayout();
}

void CalculatorKeypadButton::layoutSubviews()
{
    label_->setFrame(labelFrame_.value_or(bounds()));
    // Set even while the highlight is outside the view tree, so it already has the key's size when
    // it is inserted.
    highlightView_->setFrame(bounds());
}

void CalculatorKeypadButton::drawRect(GRRect)
{
    UXColorRef color = isActive_ ? activeFillColor() : fillColor();
    // An active key without an active fill fills with whatever colour is current.
    if (color) color->setFill();
    kq::detail::keyShape(bounds()).fill();
}

void CalculatorKeypadButton::setHighlightedAnimated(bool highlighted, bool animated)
{
    if (highlighted == isHighlighted_) return;
    auto highlight = highlightView_;
    if (animated) {
        removeAllAnimations();
        if (highlighted) {
            // The view may still be in place from an unfinished fade-out; it is then kept and
            // brightened again.
            if (highlight->superview().get() != this) insertSubviewBelowSubview(highlight, label_);
            UXView::animateWithDurationDelayOptions(kAnimationDuration, 0, kq::detail::kFadeOptions,
                                                    [highlight] { highlight->setAlpha(1); });
        } else {
            // The completion holds the key weakly, so a fade does not prolong its life, but holds
            // the highlight strongly so it can still be removed if the key has gone.
            std::weak_ptr<CalculatorKeypadButton> weakSelf = kq::weakSelf(this);
            UXView::animateWithDurationDelayOptions(
                kAnimationDuration, 0, kq::detail::kFadeOptions, [highlight] { highlight->setAlpha(0); },
                [weakSelf, highlight](bool finished) {
                    auto self = weakSelf.lock();
                    // A highlight switched on again without animation during the fade stays.
                    if (finished && !(self && self->isHighlighted_)) highlight->removeFromSuperview();
                });
        }
    } else if (highlighted) {
        insertSubviewBelowSubview(highlight, label_);
        highlight->setAlpha(1);
    } else {
        highlight->setAlpha(0);
        highlight->removeFromSuperview();
    }
    isHighlighted_ = highlighted;
}

void CalculatorKeypadButton::setActiveAnimated(bool active, bool animated)
{
    if (active == isActive_) return;
    // Taken before the state changes, since it has to show the old look; false asks for the
    // present rendering without waiting for pending updates.
    std::shared_ptr<UXView> snapshot = snapshotViewAfterScreenUpdates(false);
    isActive_ = active;
    updateLabelTextColor();
    setNeedsDisplay();
    // Without a snapshot there is nothing to fade, and the new look simply appears at the next
    // redraw.
    if (!animated || !snapshot) return;
    removeAllAnimations();
    snapshot->setFrame(bounds());
    // Lies above the label too, so the old fill and the old text fade out together over the new
    // ones.
    addSubview(snapshot);
    UXView::animateWithDurationDelayOptions(kAnimationDuration, 0, kq::detail::kFadeOptions,
                                            [snapshot] { snapshot->setAlpha(0); },
                                            [snapshot](bool finished) {
                                                if (finished) snapshot->removeFromSuperview();
                                            });
}
