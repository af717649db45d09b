/*
 * Draws a round in-call button with its title below the circle and changes its look as it is
 * enabled, highlighted or selected. A configuration supplies icon, colour and title at creation,
 * and refreshForCallState fetches a new one for the stored action and diameter. The three state
 * setters call UXButton first and run their _perform method only on a real change; the action
 * number decides the enabled colour and the overlay's shape. The layout methods compute image and
 * title rects from the content size, the image rect also from the orientation.
 */
#include "phone/incall/PHBottomBarButton.h"

#include <cfloat>
#include <cmath>

#include "phone/incall/PHInCallGeometry.h"
#include "phone/shared/PHUIConfiguration.h"
#include "platform/core/KQShared.h"
#include "platform/ui/UXImageFlat.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXTextMeasurement.h"

KQ_REGISTER_CLASS(PHBottomBarButton)

namespace {
constexpr double kMaximumTitleHeight = 45;

bool takesEnabledLook(int64_t action) { return action == 1 || action == 5 || action == 9 || action == 10; }

// A refused action shows the empty look.
std::shared_ptr<PHBottomBarButtonConfiguration> orEmpty(std::shared_ptr<PHBottomBarButtonConfiguration> configuration,
                                                        int64_t action, double diameter, int64_t callState) {
    return configuration ? configuration : PHBottomBarButtonConfiguration::_emptyConfiguration(action, diameter, callState);
}
}  // namespace

namespace {
// Each decided once per process, on the screen then in force; held as shared
// instances so the test reset drops them.
struct DefaultFontSize {
    double points = 0;
};
struct TitleRectYOffset {
    double offset = 0;
};
}  // namespace

UXFontRef PHBottomBarButton::defaultFont() {
    // The mode height is rounded so that it can be compared exactly. A height of 1334 or 2208
    // gives 16 points; anything else, such as 1136, gives 13.
    const double size = KQShared<DefaultFontSize>::get([] {
                            const double height = std::round(UXScreen::mainScreen()->currentModeSize().height);
                            return std::make_shared<DefaultFontSize>(DefaultFontSize{height == 1334 || height == 2208 ? 16.0 : 13.0});
                        })->points;
    return UXFont::systemFontOfSizeWeight(size, UXFontWeight::Regular);
}

double PHBottomBarButton::titleRectYOffset() {
    return KQShared<TitleRectYOffset>::get([] {
               return std::make_shared<TitleRectYOffset>(
                   TitleRectYOffset{PHUIConfiguration::inCallBottomBarSpacing() == 6 ? 11.0 : 8.0});
           })->offset;
}

std::shared_ptr<PHBottomBarButton> PHBottomBarButton::initWithConfiguration(
    const std::shared_ptr<PHBottomBarButtonConfiguration>& given) {
    auto configuration = orEmpty(given, 0, 0, PHBottomBarCallStateTelephony);
    auto button = std::shared_ptr<PHBottomBarButton>(new PHBottomBarButton());
    button->_initWithFrame({});
    // The diameter does not size the button, whose frame starts empty. It sets the corner radius
    // below, so 75 gives 37.5, and is kept for refreshForCallState.
    button->diameter_ = configuration->diameter();

    const auto& label = button->titleLabel();
    label->setAdjustsFontSizeToFitWidth(false);
    label->setTextAlignment(UXTextAlignment::Center);
    label->setFont(defaultFont());
    label->setLineBreakMode(UXLineBreakMode::ByTruncatingTail);
    label->setPreferredMaxLayoutWidth(PHUIConfiguration::inCallBottomBarMaxTitleSize() == 1 ? 100 : 105);
    label->setNumberOfLines(0);

    button->layer()->setCornerRadius(button->diameter_ * 0.5);
    // The title lies below the button's bounds, so clipping would hide it.
    button->setClipsToBounds(false);
    button->setAdjustsImageWhenHighlighted(false);

    button->setTitleForState(configuration->title(), UXControlState::Normal);
    button->setImageForState(configuration->icon(), UXControlState::Normal);
    button->setBackgroundColor(configuration->backgroundColor());
    if (configuration->selectedIcon()) button->setImageForState(configuration->selectedIcon(), UXControlState::Selected);
    UXViewBottomBarAdditions::setAction(*button, configuration->action());
    return button;
}

void PHBottomBarButton::setOrientation(int64_t orientation) {
    if (orientation == orientation_) return;
    orientation_ = orientation;
    // Starting from identity puts the icon upright for orientations other than 2, 3 and 4.
    // Orientation 2 is a half turn, 3 and 4 are quarter turns in opposite directions. Only the
    // image view turns; the title stays level.
    GRAffineTransform turn = GRAffineTransform::identity();
    if (orientation == 2) turn = PHRotation(3.141592);
    if (orientation == 4) turn = PHRotation(-M_PI / 2);
    if (orientation == 3) turn = PHRotation(M_PI / 2);
    imageView()->setTransform(turn);
}

void PHBottomBarButton::setUsesSmallerFontSize(bool smaller) {
    usesSmallerFontSize_ = smaller;
    titleLabel()->setFont(smaller ? UXFont::systemFontOfSize(10) : defaultFont());
}

GRRect PHBottomBarButton::imageRectForContentRect(GRRect contentRect) const {
    GRSize size = UXButton::imageRectForContentRect(contentRect).size;
    // A quarter turn exchanges the icon's width and height. For 75 by 75 content and a 30 by 20
    // icon in orientation 3, the rect is 20 by 30 at x = ceil(37.5 - 10) = 28 and y = ceil(37.5 -
    // 15) = 23.
    if (orientation_ == 3 || orientation_ == 4) std::swap(size.width, size.height);
    GRRect rect{std::ceil(contentRect.width() * 0.5 - size.width * 0.5), std::ceil(contentRect.height() * 0.5 - size.height * 0.5),
                size.width, size.height};
    // At scale 1 a point is a pixel, so fractional sizes are widened to whole ones: x 28 with
    // width 20.5 ends at 48.5, which becomes 49, giving width 21.
    if (UXScreen::mainScreen()->scale() == 1) {
        const double x0 = std::floor(rect.minX()), y0 = std::floor(rect.minY());
        rect = {x0, y0, std::ceil(rect.maxX()) - x0, std::ceil(rect.maxY()) - y0};
    }
    return rect;
}

GRRect PHBottomBarButton::titleRectForContentRect(GRRect contentRect) const {
    auto title = titleForState(UXControlState::Normal);
    if (!title || title->empty()) return {};
    auto label = const_cast<PHBottomBarButton*>(this)->titleLabel();
    const double maxWidth = label->preferredMaxLayoutWidth();
    const UXFontRef font = label->font() ? label->font() : defaultFont();
    const GRSize unbounded = UXTextBoundingSizeWithLineFragments(*title, font, {FLT_MAX, FLT_MAX});
    const double width = std::min(maxWidth, std::ceil(unbounded.width));
    double height;
    // std::min returns maxWidth itself for a title that is too wide, so the exact comparison
    // holds. With a maximum of 100, a title 80.2 wide gets width 81 and its unwrapped height; one
    // 130 wide gets 100, is measured again wrapped, and has its height capped at 45.
    if (width == maxWidth) {
        const GRSize bounded = UXTextBoundingSizeWithLineFragments(*title, font, {maxWidth, FLT_MAX});
        height = std::min(std::ceil(bounded.height), kMaximumTitleHeight);
    } else {
        height = std::ceil(unbounded.height);
    }
    // A title that fills the whole box may not fit at full size, so the font is allowed to shrink
    // before text is cut off.
    if (width == maxWidth && height == kMaximumTitleHeight) label->setAdjustsFontSizeToFitWidth(true);
    return {std::ceil(contentRect.width() * 0.5 - width * 0.5), std::ceil(contentRect.height() + titleRectYOffset()), width,
            height};
}

std::shared_ptr<UXView> PHBottomBarButton::newOverlayView() {
    std::shared_ptr<UXView> overlay;
    const int64_t a = action();
    // For these actions only the icon's shape is darkened; the others get a black disc over the
    // whole button.
    if (a == 2 || a == 3 || a == 4) {
        auto image = UXImageView::initWithImage(UXImageFlatImageWithColor(currentImage(), UXColor::blackColor()));
        image->setBackgroundColor(UXColor::clearColor());
        // Passing frame() works although its origin belongs to the superview, because
        // imageRectForContentRect places the image by width and height alone.
        image->setFrame(imageRectForContentRect(frame()));
        overlay = image;
    } else {
        overlay = UXView::initWithFrame({0, 0, bounds().width(), bounds().height()});
        overlay->setBackgroundColor(UXColor::blackColor());
        overlay->setCornerRadius(frame().width() / 2);
    }
    overlay->setAlpha(0.4);
    overlay->setUserInteractionEnabled(false);
    return overlay;
}

void PHBottomBarButton::setEnabled(bool enabled) {
    const bool was = isEnabled();
    UXButton::setEnabled(enabled);
    if (was != enabled) _performSetEnabled(enabled);
}

void PHBottomBarButton::_performSetEnabled(bool enabled) {
    const int64_t a = action();
    if (!takesEnabledLook(a)) return;
    if (enabled) {
        setAlpha(1);
        setBackgroundColor(a == 1 ? UXColor::systemGreenColor() : UXColor::systemRedColor());
        layer()->setCompositingFilter(std::nullopt);
        // After a disable, currentImage is the black ghost. Only its shape matters here, since it
        // is recoloured white.
        setImageForState(UXImageFlatImageWithColor(currentImage(), UXColor::whiteColor()), UXControlState::Normal);
    } else {
        setBackgroundColor(UXColor::whiteColor());
        setAlpha(0.05);
        auto ghost = UXImageFlatImageWithColor(currentImage(), UXColor::blackColor());
        setImageForState(ghost, UXControlState::Normal);
        setImageForState(ghost, UXControlState::Disabled);
        layer()->setAllowsGroupBlending(false);
        layer()->setAllowsGroupOpacity(false);
        layer()->setCompositingFilter(std::string(UXCompositingFilterOverlayBlendMode));
    }
}

void PHBottomBarButton::setHighlighted(bool highlighted) {
    const bool was = isHighlighted();
    UXButton::setHighlighted(highlighted);
    if (was != highlighted) _performSetHighlighted(highlighted);
}

void PHBottomBarButton::_performSetHighlighted(bool highlighted) {
    if (highlighted) {
        overlayView_ = newOverlayView();
        addSubview(overlayView_);
        return;
    }
    if (!overlayView_) return;
    // A selected button drops the overlay at once, so its selected look shows without a fade.
    if (isSelected()) {
        overlayView_->removeFromSuperview();
        overlayView_.reset();
        return;
    }
    // The completion block keeps its own reference, because a new press during the fade replaces
    // overlayView_. It then removes the old overlay and not the new one.
    auto fading = overlayView_;
    UXTransaction::begin();
    fading->layer()->addAnimationForKey({"opacity", 0, 0.5, "default", "forwards", false}, "opacityAnimation");
    UXTransaction::setCompletionBlock([fading] { fading->removeFromSuperview(); });
    UXTransaction::commit();
}

void PHBottomBarButton::setSelected(bool selected) {
    const bool was = isSelected();
    UXButton::setSelected(selected);
    // Acting only on a change protects the saved colour: a second select would store the already
    // opaque colour over the original, and deselecting could no longer bring it back.
    if (was != selected) _performSetSelected(selected);
}

void PHBottomBarButton::_performSetSelected(bool selected) {
    if (selected) {
        // A background with alpha 0.2 becomes fully opaque while selected and returns to 0.2
        // afterwards. A button without a background gets none.
        originalBackgroundColor_ = backgroundColor();
        if (auto c = originalBackgroundColor_)
            setBackgroundColor(UXColor::colorWithRedGreenBlueAlpha(c->red(), c->green(), c->blue(), 1));
    } else {
        setBackgroundColor(originalBackgroundColor_);
    }
}

void PHBottomBarButton::refreshForCallState(int64_t callState) {
    // Renews the icons and background for the call state; title, font, corner radius and action
    // stay as they were.
    auto configuration = orEmpty(PHBottomBarButtonConfiguration::initWithActionDiameterCallState(action(), diameter_, callState),
                                 action(), diameter_, callState);
    setImageForState(configuration->icon(), UXControlState::Normal);
    setBackgroundColor(configuration->backgroundColor());
    if (configuration->selectedIcon()) setImageForState(configuration->selectedIcon(), UXControlState::Selected);
    imageView()->setTransform(GRAffineTransform::identity());
}
