#include "platform/kits/healthinterface/XJGradientView.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ui/UXGraphicsPath.h"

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

void XJGradientView::_drawAppearanceInContext(UXGraphicsContext& context) {
    const GRSize size = bounds().size;
    if (!top_ || !bottom_ || size.width <= 0 || size.height <= 0) return;
    context.saveGState();
    UXGraphicsPath card;
    card.addRoundedRectByRoundingCornersCornerRadii({{0, 0}, size}, ~0u, {cornerRadius(), cornerRadius()});
    context.beginPath();
    context.addPath(card);
    context.clip();
    context.drawLinearGradient(top_, bottom_, {0, 0}, {0, size.height});
    context.restoreGState();
}

std::pair<UXColorRef, UXColorRef> XJCardGradientForDisplayCategory(const XJDisplayCategoryRef& category) {
    const std::string hex = category ? category->color() : std::string();
    char* end = nullptr;
    const unsigned long rgb = hex.size() == 7 && hex[0] == '#' ? std::strtoul(hex.c_str() + 1, &end, 16) : 0;
    if (!end || *end) return {UXColor::colorWithWhiteAlpha(0.6, 1), UXColor::colorWithWhiteAlpha(0.5, 1)};
    const double r = double((rgb >> 16) & 0xFF) / 255, g = double((rgb >> 8) & 0xFF) / 255, b = double(rgb & 0xFF) / 255;
    auto lighter = [](double c) { return std::min(1.0, c + 0.12); };
    return {UXColor::colorWithRedGreenBlueAlpha(lighter(r), lighter(g), lighter(b), 1), UXColor::colorWithRedGreenBlueAlpha(r, g, b, 1)};
}

UXFontRef XJTitleLabelFontScaledBy(double scale) { return UXFont::systemFontOfSizeWeight(16 * scale, UXFontWeight::Semibold); }
