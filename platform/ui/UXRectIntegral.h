#pragma once

// A rectangle moved out to whole pixels of a screen scale: the origin down,
// the far edges up.

#include <cmath>

#include "platform/ui/GRGeometry.h"

inline GRRect UXRectIntegralWithScale(GRRect rect, double scale) {
    if (scale <= 0) scale = 1;
    const double x = std::floor(rect.minX() * scale) / scale, y = std::floor(rect.minY() * scale) / scale;
    const double maxX = std::ceil(rect.maxX() * scale) / scale, maxY = std::ceil(rect.maxY() * scale) / scale;
    return {x, y, maxX - x, maxY - y};
}

// A fitted size moved up to whole pixels, so a frame placed on the pixel grid never cuts what was measured.
inline GRSize UXSizeCeiledToScale(GRSize size, double scale) {
    if (scale <= 0) scale = 1;
    return {std::ceil(size.width * scale) / scale, std::ceil(size.height * scale) / scale};
}
