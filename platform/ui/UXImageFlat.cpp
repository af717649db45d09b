/*
 * Fills an offscreen context of the image's size and scale with one colour, then cuts that fill to
 * the image's shape.
 */
#include "platform/ui/UXImageFlat.h"

UXImageRef UXImageFlatImageWithColor(const UXImageRef& image, const UXColorRef& color) {
    if (!image) return nullptr;
    // A placeholder stays itself, so the picture check still finds the image that is missing.
    if (image->isPlaceholder()) return image;
    const GRSize size = image->size();
    UXGraphicsBeginImageContextWithOptions(size, false, image->scale());
    UXImageRef result;
    if (UXGraphicsContext* context = UXGraphicsGetCurrentContext()) {
        context->setFillColor(color);
        context->fillPath(UXBezierPath::bezierPathWithRect({0, 0, size.width, size.height}));
        // DestinationIn keeps the fill already there, scaled by the image's alpha, so the fill
        // must come first. A half-transparent pixel leaves the colour at half strength.
        context->drawImageBlendModeAlpha(image, {0, 0, size.width, size.height}, UXBlendMode::DestinationIn, 1);
        result = UXGraphicsGetImageFromCurrentImageContext();
    }
    // Stands outside the condition so that the begin call is matched even without a context.
    UXGraphicsEndImageContext();
    return result;
}
