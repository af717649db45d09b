/*
 * Draws a vertical gradient clipped to a view's rounded corners, and derives a pair of gradient
 * colours from a category's hex colour. The gradient view stores its two colours and asks for a
 * redraw; its drawing method passes them to the free function, which works for any view.
 */
#include "platform/kits/healthinterface/XJGradientView.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ui/UXGraphicsPath.h"
#include "platform/ui/UXLayer.h"

KQ_REGISTER_CLASS(XJGradientView)

std::shared_ptr<XJGradientView> XJGradientView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<XJGradientView>(new XJGradientView());
    view->_initWithFrame(frame);
    return view;
}

void XJGradientView::setTopColorBottomColor(UXColorRef top, UXColorRef bottom) {
    top_ = std::move(top);
    bottom_ = std::move(bottom);
    setNeedsDisplay();
}

void XJDrawRoundedGradient(const UXView& view, UXGraphicsContext& context, const UXColorRef& top, const UXColorRef& bottom) {
    const GRSize size = view.bounds().size;
    // Returns before the graphics state is saved, so save and restore stay paired.
    if (!top || !bottom || size.width <= 0 || size.height <= 0) return;
    context.saveGState();
    UXGraphicsPath card;
    // Rounded on the corners the layer's mask names, as the card's background is.
    const auto& layer = view._layerIfMade();
    const auto corners = layer ? uint32_t(layer->maskedCorners()) : uint32_t(UXRectCornerAllCorners);
    card.addRoundedRectByRoundingCornersCornerRadii({{0, 0}, size}, corners, {view.cornerRadius(), view.cornerRadius()});
    context.beginPath();
    context.addPath(card);
    // The clip would also cut off later drawing; restoring the state below removes it.
    context.clip();
    context.drawLinearGradient(top, bottom, {0, 0}, {0, size.height});
    context.restoreGState();
}

void XJGradientView::_drawAppearanceInContext(UXGraphicsContext& context) { XJDrawRoundedGradient(*this, context, top_, bottom_); }

std::pair<UXColorRef, UXColorRef> XJCardGradientForDisplayCategory(const XJDisplayCategoryRef& category) {
    const std::string hex = category ? category->color() : std::string();
    char* end = nullptr;
    const unsigned long rgb = hex.size() == 7 && hex[0] == '#' ? std::strtoul(hex.c_str() + 1, &end, 16) : 0;
    // The pointer stays null when the length or the "#" is wrong and stops at the first character
    // that is no hex digit, so "#12" and "#12345G" both get the grey pair.
    if (!end || *end) return {UXColor::colorWithWhiteAlpha(0.6, 1), UXColor::colorWithWhiteAlpha(0.5, 1)};
    const double r = double((rgb >> 16) & 0xFF) / 255, g = double((rgb >> 8) & 0xFF) / 255, b = double(rgb & 0xFF) / 255;
    // For "#FF8000" green is 128 / 255, about 0.50, and becomes 0.62, while red is already 1 and
    // stays there.
    auto lighter = [](double c) { return std::min(1.0, c + 0.12); };
    return {UXColor::colorWithRedGreenBlueAlpha(lighter(r), lighter(g), lighter(b), 1), UXColor::colorWithRedGreenBlueAlpha(r, g, b, 1)};
}

UXFontRef XJTitleLabelFontScaledBy(double scale) { return UXFont::systemFontOfSizeWeight(16 * scale, UXFontWeight::Semibold); }
