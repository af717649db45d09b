#include "platform/ui/UXButton.h"

#include "platform/ui/UXLabel.h"

KQ_REGISTER_CLASS(UXButton)

std::shared_ptr<UXButton> UXButton::initWithFrame(GRRect frame)
{
    auto button = std::shared_ptr<UXButton>(new UXButton());
    button->_initWithFrame(frame);
    return button;
}


void UXButton::setImageForState(UXImageRef image, UXControlState state)
{
    if (image) images_[state] = std::move(image);
    else images_.erase(state);
    setNeedsDisplay();
}

namespace {
template <class T>
const T* stateValue(const std::map<UXControlState, T>& values, UXControlState state)
{
    if (auto it = values.find(state); it != values.end()) return &it->second;
    auto normal = values.find(UXControlState::Normal);
    return normal == values.end() ? nullptr : &normal->second;
}
}  // namespace

UXImageRef UXButton::imageForState(UXControlState state) const
{
    const UXImageRef* image = stateValue(images_, state);
    return image ? *image : nullptr;
}

const std::shared_ptr<UXImageView>& UXButton::imageView()
{
    if (!imageView_) {
        imageView_ = UXImageView::initWithImage(currentImage());
        addSubview(imageView_);
    }
    return imageView_;
}

UXControlState UXButton::state() const
{
    if (!isEnabled()) return UXControlState::Disabled;
    if (highlighted_) return UXControlState::Highlighted;
    return isSelected() ? UXControlState::Selected : UXControlState::Normal;
}

namespace {
GRRect centred(GRRect content, GRSize size)
{
    return {content.x() + (content.width() - size.width) / 2, content.y() + (content.height() - size.height) / 2,
            size.width, size.height};
}
}  // namespace

GRRect UXButton::imageRectForContentRect(GRRect contentRect) const
{
    auto image = currentImage();
    return centred(contentRect, image ? image->size() : GRSize{});
}

GRRect UXButton::titleRectForContentRect(GRRect contentRect) const
{
    if (!titleLabel_) return centred(contentRect, {});
    return centred(contentRect, titleLabel_->sizeThatFits(contentRect.size));
}

std::optional<std::string> UXButton::titleForState(UXControlState state) const
{
    const std::string* title = stateValue(titles_, state);
    return title ? std::optional<std::string>(*title) : std::nullopt;
}

void UXButton::setTitleForState(std::optional<std::string> title, UXControlState state)
{
    if (title) titles_[state] = std::move(*title);
    else titles_.erase(state);
    if (state == UXControlState::Normal) titleLabel()->setText(titleForState(state).value_or(""));
    setNeedsDisplay();
}

UXColorRef UXButton::titleColorForState(UXControlState state) const
{
    const UXColorRef* color = stateValue(titleColors_, state);
    return color ? *color : nullptr;
}

UXImageRef UXButton::backgroundImageForState(UXControlState state) const
{
    const UXImageRef* image = stateValue(backgrounds_, state);
    return image ? *image : nullptr;
}

void UXButton::setBackgroundImageForState(UXImageRef image, UXControlState state)
{
    if (image) backgrounds_[state] = std::move(image);
    else backgrounds_.erase(state);
    setNeedsDisplay();
}

const std::shared_ptr<UXLabel>& UXButton::titleLabel()
{
    if (!titleLabel_) {
        titleLabel_ = UXLabel::initWithFrame(bounds());
        addSubview(titleLabel_);
    }
    return titleLabel_;
}

void UXButton::touchesBeganWithEvent(const UXTouchSet&, const UXEvent*)
{
    setHighlighted(isEnabled());
}

void UXButton::touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent* event)
{
    bool wasHighlighted = highlighted_;
    if (wasHighlighted) setHighlighted(false);
    if (!wasHighlighted || touches.empty()) return;
    if (pointInsideWithEvent(touches.front()->locationInView(this), event))
        sendActionsForControlEvents(UXControlEvents::TouchUpInside);
}

void UXButton::touchesCancelledWithEvent(const UXTouchSet&, const UXEvent*)
{
    if (highlighted_) setHighlighted(false);
}
