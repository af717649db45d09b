/*
 * Draws rounded bars in an off-screen image context and returns them as images, and dresses a
 * button with such an image as its background. There are two kinds: a blank bar, over which a
 * button lays its own title, and a bar with the title painted into the picture. Painted titles are
 * measured and drawn in one shared font choice, so a width taken from
 * XKTPillButtonImageDesiredSize fits what XKTPillButtonImageWithColor draws in the same style.
 */
#include "platform/settingskit/XKTPillButton.h"
#include "platform/settingskit/XKTTitleFont.h"

#include <cmath>

#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXTextMeasurement.h"

UXImageRef XKTPillButtonImageForWidth(double width) {
    const GRSize size{width, XKTPillButtonHeight};
    UXGraphicsBeginImageContextWithOptions(size, false, 0);
    UXImageRef image;
    if (UXGraphicsContext* context = UXGraphicsGetCurrentContext()) {
        context->setFillColor(XKTTintColor());
        context->fillPath(UXBezierPath::bezierPathWithRoundedRectCornerRadius({0, 0, width, XKTPillButtonHeight},
                                                                              XKTPillButtonHeight / 2));
        image = UXGraphicsGetImageFromCurrentImageContext();
    }
    // Stands outside the context check so that each begin has its end, even when no context was
    // current and the image stays null.
    UXGraphicsEndImageContext();
    return image;
}

// The background is drawn for one exact width, so a button whose width changes needs this call
// again; the opt-in page repeats it in its layout.
void XKTSetTitlePillButtonWidth(UXButton& button, const std::string& title, double width) {
    UXImageRef pill = XKTPillButtonImageForWidth(width);
    button.setBackgroundImageForState(pill, UXControlState::Normal);
    button.setTitleForState(title, UXControlState::Normal);
    const auto& label = button.titleLabel();
    label->setAdjustsFontSizeToFitWidth(true);
    label->setTextAlignment(UXTextAlignment::Center);
    button.setTitleEdgeInsets({0, 4, 0, 4});
    label->setFont(UXFont::systemFontOfSizeWeight(XKTScreenValueGetRelevantValue({15, 16, 16, 16, 16}), UXFontWeight::Medium));
    const GRRect frame = button.frame();
    // Without an image the button keeps its origin but shrinks to zero size.
    button.setFrame({frame.origin, pill ? pill->size() : GRSize{}});
}

namespace {

UXFontRef pillTitleFont(int64_t style) {
    return style == 1 ? UXFont::systemFontOfSizeWeight(15, UXFontWeight::Semibold) : UXFont::systemFontOfSize(15);
}

}  // namespace

GRSize XKTPillButtonImageDesiredSize(const std::string& title, int64_t style) {
    // The huge bounds keep the width from limiting the title. A title 61.3 points wide is rounded
    // up to 62 and padded by 20 on both sides, giving 102 by 30.
    const GRSize text = UXTextBoundingSizeWithLineFragments(title, pillTitleFont(style), {1e6, 1e6});
    return {std::ceil(text.width) + 2 * XKTPillButtonTitlePadding, XKTPillButtonHeight};
}

UXImageRef XKTPillButtonImageWithColor(const std::string& title, int64_t style, UXColorRef color, double width,
                                       double height) {
    if (width <= 0 || height <= 0) return nullptr;
    UXGraphicsBeginImageContextWithOptions({width, height}, false, 0);
    UXImageRef image;
    if (UXGraphicsContext* context = UXGraphicsGetCurrentContext()) {
        context->setFillColor(color);
        context->fillPath(UXBezierPath::bezierPathWithRoundedRectCornerRadius({0, 0, width, height}, height / 2));
        if (!title.empty()) {
            const UXFontRef font = pillTitleFont(style);
            // Measured within the pill, then centred by halving what is left: text 61.3 wide in a
            // 102 point pill starts at x 20.35.
            const GRSize text = UXTextBoundingSizeWithLineFragments(title, font, {width, height});
            context->drawText(UXAttributedString::initWithString(title, {.font = font, .foregroundColor = UXColor::whiteColor()}),
                              {(width - text.width) / 2, (height - text.height) / 2, text.width, text.height});
        }
        image = UXGraphicsGetImageFromCurrentImageContext();
    }
    UXGraphicsEndImageContext();
    return image;
}

UXImageRef XKTPillButtonImage(const std::string& title, int64_t style, int64_t, double width) {
    return XKTPillButtonImageWithColor(title, style, XKTTintColor(), width, XKTPillButtonHeight);
}

UXFontRef XKTFontWithSize(double pointSize) { return UXFont::systemFontOfSize(pointSize); }

UXFontRef XKTTitleFont() { return UXFont::systemFontOfSizeWeight(28, UXFontWeight::Bold); }
