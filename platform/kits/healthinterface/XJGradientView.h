#pragma once

// The dashboard cards' look: a view filled top to bottom with a colour
// gradient, a category's card gradient, the card title font and the default
// leading layout margin. Main thread only.

#include <memory>
#include <utility>

#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXView.h"

// Pictures: `view`'s bounds filled from `top` to `bottom` inside its rounded corners.
void XJDrawRoundedGradient(const UXView& view, UXGraphicsContext& context, const UXColorRef& top, const UXColorRef& bottom);

class XJGradientView : public UXView {
    KQ_CLASS(XJGradientView, UXView)

public:
    static std::shared_ptr<XJGradientView> initWithFrame(GRRect frame);
    const UXColorRef& topColor() const { return top_; }
    const UXColorRef& bottomColor() const { return bottom_; }
    void setTopColorBottomColor(UXColorRef top, UXColorRef bottom);
    // Pictures: the gradient from top to bottom inside the view's rounded corners; nothing
    // until both colours are set.
    void _drawAppearanceInContext(UXGraphicsContext& context) override;

protected:
    XJGradientView() = default;

private:
    UXColorRef top_, bottom_;
};

// The category's "#RRGGBB" colour at the bottom and a lighter one at the top;
// a neutral grey pair without a category or colour.
std::pair<UXColorRef, UXColorRef> XJCardGradientForDisplayCategory(const XJDisplayCategoryRef& category);
// The card title font (semibold 16) at `scale` times its size.
UXFontRef XJTitleLabelFontScaledBy(double scale);
// How far views inset their content from the leading edge by default.
inline constexpr double XJDefaultLeadingLayoutMargin = 16;
