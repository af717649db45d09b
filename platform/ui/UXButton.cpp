/*
 * Chooses a button's image, background, title and colour from per-state tables, measures them for
 * layout, draws them and turns touches into control events. The state is worked out on each call
 * from the enabled, highlighted and selected flags, and the tables fall back to the normal entry.
 * Sizes and baselines measure the title label, while the picture takes its words from the title
 * table, so setting the normal title keeps the two in step. The label and image view are made on
 * demand and lend frame and visibility, but the button paints their content.
 */
#include "platform/ui/UXButton.h"

#include <algorithm>

#include "platform/ui/UXAppearanceDrawing.h"
#include "platform/ui/UXLabel.h"

KQ_REGISTER_CLASS(UXButton)

std::shared_ptr<UXButton> UXButton::initWithFrame(GRRect frame)
{
    auto button = std::shared_ptr<UXButton>(new UXButton());
    button->_initWithFrame(frame);
    return button;
}

std::shared_ptr<UXButton> UXButton::buttonWithType(UXButtonType type)
{
    auto button = initWithFrame({});
    button->type_ = type;
    return button;
}


void UXButton::setImageForState(UXImageRef image, UXControlState state)
{
    // Clearing erases the entry; a stored null would be found by the lookup and block the fallback
    // to the normal image.
    if (image) images_[state] = std::move(image);
    else images_.erase(state);
    setNeedsDisplay();
}

namespace {
template <class T>
const T* stateValue(const std::map<UXControlState, T>& values, UXControlState state)
{
    // With images for Normal and Disabled only, Highlighted gets the normal one. The pointer leads
    // into the map, so callers copy the value before the map can change.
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
    // The order sets the priority: a button both held and selected is Highlighted, and with
    // nothing set for that it shows the Normal entry, not the Selected one.
    if (!isEnabled()) return UXControlState::Disabled;
    if (highlighted_) return UXControlState::Highlighted;
    return isSelected() ? UXControlState::Selected : UXControlState::Normal;
}

namespace {
// Centred down; across, where the control's horizontal alignment puts it.
GRRect aligned(GRRect content, GRSize size, UXControlContentHorizontalAlignment alignment)
{
    // For content 100 wide at x 0 and a size 40 wide, x is 30 centred, 0 left and 60 right; other
    // alignments stay centred.
    double x = content.x() + (content.width() - size.width) / 2;
    if (alignment == UXControlContentHorizontalAlignment::Left) x = content.x();
    if (alignment == UXControlContentHorizontalAlignment::Right) x = content.maxX() - size.width;
    return {x, content.y() + (content.height() - size.height) / 2, size.width, size.height};
}
}  // namespace

GRRect UXButton::imageRectForContentRect(GRRect contentRect) const
{
    auto image = currentImage();
    return aligned(contentRect, image ? image->size() : GRSize{}, contentHorizontalAlignment());
}

GRRect UXButton::titleRectForContentRect(GRRect contentRect) const
{
    if (!titleLabel_) return aligned(contentRect, {}, contentHorizontalAlignment());
    return aligned(contentRect, titleLabel_->sizeThatFits(contentRect.size), contentHorizontalAlignment());
}

GRSize UXButton::sizeThatFits(GRSize size) const
{
    if (_drawsGlyph()) return {22, 22};
    const auto image = currentImage();
    const bool titled = _showsTitle();
    // A background image is at least as large as the button it fills (a setup page's full-width pill).
    const auto background = backgroundImageForState(state());
    const GRSize least = background ? background->size() : GRSize{};
    if (!image && !titled) return background ? least : UXControl::sizeThatFits(size);
    const GRSize imageSize = image ? image->size() : GRSize{};
    GRSize title;
    if (titled) {
        const double insets = titleInsets_.left + titleInsets_.right;
        // A width of 0 or less leaves the title on its own lines.
        const double room = size.width > 0 ? std::max(size.width - imageSize.width - insets, 1.0) : 0;
        // Offered 60 with an image 20 wide and side insets of 8 and 4, the title gets 60 - 20 - 12
        // = 28. The floor of 1 keeps a narrow offer from becoming 0, which would lift the limit.
        title = titleLabel_->sizeThatFits({room, 0});
        title = {title.width + insets, title.height + titleInsets_.top + titleInsets_.bottom};
    }
    // Widths add up and heights take the largest: a 20 by 20 image and a title of 62 by 18 with
    // its insets give 82 by 20, unless the background is larger.
    return {std::max(least.width, imageSize.width + title.width), std::max({least.height, imageSize.height, title.height})};
}

bool UXButton::_drawsGlyph() const { return type_ == UXButtonType::ContactAdd || type_ == UXButtonType::InfoDark; }

bool UXButton::_showsTitle() const { return titleLabel_ && !titleLabel_->text().value_or("").empty(); }

std::optional<GRSize> UXButton::_layoutContentSize() const
{
    // A background alone gives no content size here, though sizeThatFits would report the image's.
    if (!_showsTitle() && !currentImage() && !_drawsGlyph()) return std::nullopt;
    return sizeThatFits({0, 0});
}

std::optional<double> UXButton::_layoutContentHeightAtWidth(double width) const
{
    if (!_showsTitle() || width <= 0 || titleLabel_->numberOfLines() == 1) return std::nullopt;
    return sizeThatFits({width, 0}).height;
}

UXView::Baselines UXButton::_baselinesBelowTopAtHeight(double height) const
{
    if (!_showsTitle()) return UXControl::_baselinesBelowTopAtHeight(height);
    const double room = height - titleInsets_.top - titleInsets_.bottom;
    const double title = titleLabel_->sizeThatFits({bounds().width() - titleInsets_.left - titleInsets_.right, 0}).height;
    // The title is centred in the height the insets leave, and its baselines shift by that top:
    // height 44, no insets and a 20-point title give 12, so a baseline at 15 lands at 27.
    const double top = titleInsets_.top + (room - title) / 2;
    const auto inside = titleLabel_->_baselinesBelowTopAtHeight(title);
    return {top + inside.first, top + inside.last};
}

std::optional<std::string> UXButton::titleForState(UXControlState state) const
{
    const std::string* title = stateValue(titles_, state);
    return title ? std::optional<std::string>(*title) : std::nullopt;
}

void UXButton::setTitleForState(std::optional<std::string> title, UXControlState state)
{
    // An empty string is kept as an entry and blanks that state, while no value restores the
    // fallback.
    if (title) titles_[state] = std::move(*title);
    else titles_.erase(state);
    // Asking for the label creates it, which is what lets _showsTitle see a title. Clearing the
    // normal title leaves empty text, so the button no longer counts as titled.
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
    // A touch on a disabled button clears the highlight instead of setting it, so no press is
    // reported.
    setHighlighted(isEnabled());
    // A key that repeats or types while held acts on the press, not on the release.
    if (highlighted_) sendActionsForControlEvents(UXControlEvents::TouchDown);
}

void UXButton::touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent* event)
{
    // The flag is read before it is cleared, and cleared before the event goes out, so an action
    // already sees the button released. A cancelled press sends nothing.
    bool wasHighlighted = highlighted_;
    if (wasHighlighted) setHighlighted(false);
    if (!wasHighlighted || touches.empty()) return;
    sendActionsForControlEvents(pointInsideWithEvent(touches.front()->locationInView(this), event)
                                    ? UXControlEvents::TouchUpInside
                                    : UXControlEvents::TouchUpOutside);
}

void UXButton::touchesCancelledWithEvent(const UXTouchSet&, const UXEvent*)
{
    if (highlighted_) setHighlighted(false);
}

namespace {
// A subview's frame when it lies inside the bounds, else the rectangle the button gives it.
GRRect placed(const std::shared_ptr<UXView>& view, GRRect bounds, GRRect fallback)
{
    if (!view) return fallback;
    const GRRect f = view->frame();
    // A frame may overhang by half a point; an empty one, as of a label made while the button had
    // no size, takes the fallback.
    const bool inside = f.width() > 0 && f.height() > 0 && f.minX() >= bounds.minX() - 0.5 && f.minY() >= bounds.minY() - 0.5 &&
                        f.maxX() <= bounds.maxX() + 0.5 && f.maxY() <= bounds.maxY() + 0.5;
    return inside ? f : fallback;
}
}  // namespace

bool UXButton::_drawsSubviewItself(const UXView& subview) const
{
    return &subview == titleLabel_.get() || &subview == imageView_.get();
}

GRRect UXButton::_titleRectForPicture()
{
    const GRRect box{{0, 0}, bounds().size};
    // Insets shrink the content on each side: 100 wide with 10 on the left centres the title in x
    // 10 to 100.
    const GRRect content{box.x() + titleInsets_.left, box.y() + titleInsets_.top, box.width() - titleInsets_.left - titleInsets_.right,
                         box.height() - titleInsets_.top - titleInsets_.bottom};
    return placed(titleLabel(), box, titleRectForContentRect(content));
}

void UXButton::_drawAppearanceInContext(UXGraphicsContext& context)
{
    const GRRect box{{0, 0}, bounds().size};
    const UXControlState shown = state();
    // Every type but Custom counts as system here, the glyph buttons included.
    const bool system = type_ != UXButtonType::Custom;
    const UXColorRef tint = kq::detail::effectiveTintColor(*this);
    // Held, a button's content dims; disabled, a system button greys and a custom one fades.
    const double dim = shown == UXControlState::Highlighted ? 0.35 : shown == UXControlState::Disabled && !system ? 0.5 : 1;
    const UXColorRef ink = shown == UXControlState::Disabled && system ? UXColor::systemGrayColor() : tint;
    if (auto background = backgroundImageForState(shown)) kq::detail::drawImage(context, background, box, nullptr);
    if (_drawsGlyph()) {
        const GRPoint c{box.midX(), box.midY()};
        // In a 22-point square the radius is 10, so the 1.5-point stroke reaches 10.75 and stays
        // inside.
        const double r = std::min(box.width(), box.height()) / 2 - 1;
        const auto color = kq::detail::withAlpha(ink, dim);
        kq::detail::strokeCircle(context, c, r, color, 1.5);
        if (type_ == UXButtonType::ContactAdd) {
            kq::detail::strokeLine(context, {c.x - r / 2, c.y}, {c.x + r / 2, c.y}, color, 1.5);
            kq::detail::strokeLine(context, {c.x, c.y - r / 2}, {c.x, c.y + r / 2}, color, 1.5);
        } else {
            kq::detail::drawTextInRect(context, "i", UXFont::systemFontOfSizeWeight(r * 1.3, UXFontWeight::Semibold), color,
                                       {c.x - r, c.y - r, 2 * r, 2 * r}, UXTextAlignment::Center);
        }
    }
    // A hidden image view suppresses the image; one that was never made does not.
    if (auto image = currentImage(); image && !(imageView_ && imageView_->isHidden())) {
        if (system) image = UXImage::imageWithRenderingMode(image, 2);
        const GRRect rect = placed(imageView_, box, imageRectForContentRect(box));
        // The alpha must not leak into the title, which brings its own dimming through its colour.
        context.saveGState();
        context.setAlpha(dim);
        kq::detail::drawImage(context, image, rect, kq::detail::withAlpha(ink, dim));
        context.restoreGState();
    }
    const auto title = titleForState(shown);
    if (!title || title->empty() || (titleLabel_ && (titleLabel_->isHidden() || titleLabel_->alpha() < 0.01))) return;
    // This may create the label while drawing, when only a state other than Normal was given a
    // title.
    const auto& label = titleLabel();
    // A custom button's title is white unless a colour was given for it, as on the platform.
    UXColorRef color = titleColors_.count(shown) || titleColors_.count(UXControlState::Normal) ? titleColorForState(shown)
                       : system                                                          ? ink
                       : label->_isAppearanceKeySetDirectly(UXAppearanceKey::TextColor)  ? label->textColor()
                                                                                         : UXColor::whiteColor();
    const GRRect rect = _titleRectForPicture();
    const UXTextAlignment alignment = label->textAlignment() == UXTextAlignment::Natural ? UXTextAlignment::Center : label->textAlignment();
    kq::detail::drawTextInRect(context, *title, label->font(), kq::detail::withAlpha(color, dim * label->alpha()), rect, alignment);
}
