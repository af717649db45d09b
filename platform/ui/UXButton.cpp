#include "platform/ui/UXButton.h"

KQ_REGISTER_CLASS(UXButton)

std::shared_ptr<UXButton> UXButton::initWithFrame(GRRect frame)
{
    auto button = std::shared_ptr<UXButton>(new UXButton());
    button->_initWithFrame(frame);
    return button;
}

UXImageRef UXButton::imageForState(UXControlState state) const
{
    if (auto it = images_.find(state); it != images_.end()) return it->second;
    auto normal = images_.find(UXControlState::Normal);
    return normal == images_.end() ? nullptr : normal->second;
}

void UXButton::setImageForState(UXImageRef image, UXControlState state)
{
    if (image) images_[state] = std::move(image);
    else images_.erase(state);
    setNeedsDisplay();
}

void UXButton::touchesBeganWithEvent(const UXTouchSet&, const UXEvent*)
{
    highlighted_ = isEnabled();
}

void UXButton::touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent* event)
{
    bool wasHighlighted = highlighted_;
    highlighted_ = false;
    if (!wasHighlighted || touches.empty()) return;
    if (pointInsideWithEvent(touches.front()->locationInView(this), event))
        sendActionsForControlEvents(UXControlEvents::TouchUpInside);
}

void UXButton::touchesCancelledWithEvent(const UXTouchSet&, const UXEvent*)
{
    highlighted_ = false;
}
