/*
 * Supplies the friend detail's cells with shared colours, pixel rounding, reading direction and
 * template images. Each colour is built on its first call, and later calls hand out the same
 * object.
 */
#include "fitness/sharing/QYFriendDetailCellLooks.h"

#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXScreen.h"

namespace qy::sharing {

UXColorRef darkGrayColor() {
    static const UXColorRef color = UXColor::colorWithWhiteAlpha(26.0 / 255, 1);
    return color;
}

UXColorRef separatorGrayColor() {
    static const UXColorRef color = UXColor::colorWithWhiteAlpha(62.0 / 255, 1);
    return color;
}

UXColorRef highlightWhiteColor() {
    static const UXColorRef color = UXColor::colorWithWhiteAlpha(1, 0.3);
    return color;
}

bool isRightToLeft(const UXView& view) {
    switch (view.semanticContentAttribute()) {
    case UXSemanticContentAttribute::ForceLeftToRight: return false;
    case UXSemanticContentAttribute::ForceRightToLeft: return true;
    default: return UXIsRightToLeft();
    }
}

double roundToScale(double value) { return UXRoundToMainScreenScale(value); }

// A missing image is replaced by a rounded rectangle of fallbackSize, drawn at the main screen's
// scale. The loaded and the drawn image go through the same last line, so both come back with the
// same rendering mode.
UXImageRef templateImageNamed(const std::string& name, GRSize fallbackSize, double cornerRadius) {
    auto image = UXImage::imageFileNamedInBundleScale(name, nullptr, UXScreen::mainScreen()->scale());
    if (!image) {
        UXDrawOperation shape;
        shape.path = UXBezierPath::bezierPathWithRoundedRectCornerRadius({0, 0, fallbackSize.width, fallbackSize.height}, cornerRadius);
        image = UXImage::imageWithOperations(fallbackSize, UXScreen::mainScreen()->scale(), false, {shape});
    }
    return UXImage::imageWithRenderingMode(image, 2);
}

}  // namespace qy::sharing
