#include "platform/settingskit/XKTPillButton.h"

#include "platform/settingskit/XKTColors.h"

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
    UXGraphicsEndImageContext();
    return image;
}

UXFontRef XKTFontWithSize(double pointSize) { return UXFont::systemFontOfSize(pointSize); }
