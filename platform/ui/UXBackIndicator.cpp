/*
 * Draws the back chevron row by row into a bitmap and returns it as a template image.
 */
#include "platform/ui/UXBackIndicator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/fs/KQBitmapStore.h"

UXImageRef UXNavigationBarBackIndicatorImage() {
    // A chevron pointing left, 3 points thick, at scale 2 (ARGB32, opaque where drawn).
    constexpr uint32_t scale = 2, width = 13 * scale, height = 21 * scale, thickness = 3 * scale;
    auto bitmap = std::make_shared<KQBitmap>();
    bitmap->width = width, bitmap->height = height, bitmap->scale = scale;
    bitmap->pixels.assign(size_t(width) * height * 4, 0);
    const double middle = height / 2.0, slope = (width - thickness) / middle;
    for (uint32_t y = 0; y < height; ++y) {
        // Row 0 gives 20.5 * 20 / 21 = 19.5, so pixels 19 to 24; rows 20 and 21 give 0.48, so
        // pixels 0 to 5, the tip.
        const double left = std::abs(middle - (y + 0.5)) * slope;
        for (uint32_t x = uint32_t(left); x < std::min<uint32_t>(width, uint32_t(left) + thickness); ++x)
            bitmap->pixels[(size_t(y) * width + x) * 4 + 3] = 0xFF;
    }
    return UXImage::imageWithRenderingMode(UXImage::imageWithBitmap(bitmap), 2);
}
