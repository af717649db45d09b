/*
 * Draws the indicator as a still picture of twelve spokes, scaled to the bounds and coloured by
 * style, whether or not it is animating.
 */
#include "platform/ui/UXActivityIndicatorView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/ui/UXAppearanceDrawing.h"

KQ_REGISTER_CLASS(UXActivityIndicatorView)

std::shared_ptr<UXActivityIndicatorView> UXActivityIndicatorView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<UXActivityIndicatorView>(new UXActivityIndicatorView());
    view->_initWithFrame(frame);
    return view;
}

void UXActivityIndicatorView::_drawAppearanceInContext(UXGraphicsContext& context)
{
    const GRSize size = bounds().size;
    const double radius = std::min(size.width, size.height) / 2;
    if (radius <= 0) return;
    const bool large = style_ == UXActivityIndicatorViewStyle::WhiteLarge;
    const UXColorRef color = style_ == UXActivityIndicatorViewStyle::Gray ? UXColor::systemGrayColor() : UXColor::whiteColor();
    // Small bounds shrink the spokes: a 12 by 30 view has radius 6, so they run from 3 to 6 points
    // off centre. Larger bounds stop at 10, or 18 for the large style.
    const double outer = std::min(radius, large ? 18.0 : 10.0), inner = outer * 0.5, width = large ? 3.0 : 2.0;
    const GRPoint c{size.width / 2, size.height / 2};
    for (int spoke = 0; spoke < 12; ++spoke) {
        // Spoke 0 points up and each next one turns 30 degrees clockwise, so spoke 3 points right.
        // Alpha falls from 1 to 0.23 at spoke 11.
        const double angle = -std::numbers::pi / 2 + spoke * std::numbers::pi / 6;
        kq::detail::strokeLine(context, {c.x + inner * std::cos(angle), c.y + inner * std::sin(angle)},
                               {c.x + outer * std::cos(angle), c.y + outer * std::sin(angle)},
                               kq::detail::withAlpha(color, 1 - spoke * 0.07), width);
    }
}
