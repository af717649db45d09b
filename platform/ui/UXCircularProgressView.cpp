/*
 * Draws a faint full ring in the view's tint and lays a solid arc over it for the progress, both
 * with one centre, radius and width.
 */
#include "platform/ui/UXCircularProgressView.h"

#include <algorithm>
#include <numbers>

#include "platform/ui/UXAppearanceDrawing.h"

KQ_REGISTER_CLASS(UXCircularProgressView)

std::shared_ptr<UXCircularProgressView> UXCircularProgressView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<UXCircularProgressView>(new UXCircularProgressView());
    view->setFrame(frame);
    return view;
}

void UXCircularProgressView::_drawAppearanceInContext(UXGraphicsContext& context)
{
    const GRSize size = bounds().size;
    // A stroke is centred on its circle, so half the width comes off the radius to keep it inside
    // the bounds: 40 by 30 gives 15 - 1.5 = 13.5.
    const double width = 3, radius = std::min(size.width, size.height) / 2 - width / 2;
    if (radius <= 0) return;
    const GRPoint c{size.width / 2, size.height / 2};
    const UXColorRef tint = kq::detail::effectiveTintColor(*this);
    kq::detail::strokeCircle(context, c, radius, kq::detail::withAlpha(tint, 0.25), width);
    // Progress is stored as given and limited just here; 0.25 sweeps from -pi/2 to 0.
    const double fraction = std::clamp(progress_, 0.0, 1.0);
    if (fraction > 0)
        kq::detail::strokeArc(context, c, radius, -std::numbers::pi / 2, -std::numbers::pi / 2 + fraction * 2 * std::numbers::pi, tint,
                              width);
}
