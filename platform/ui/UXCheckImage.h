#pragma once

// Round check marks drawn with cairo into a bitmap image: a circle filled or
// outlined, with an optional tick stroked over it (round caps).

#include <vector>

#include "platform/ui/GRGeometry.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXGraphics.h"

struct UXCheckImageStyle {
    GRSize size;
    GRRect circle;
    UXColorRef fill;     // none: not filled
    UXColorRef outline;  // none: no outline
    double outlineWidth = 1;
    std::vector<GRPoint> tick;  // none: no tick
    UXColorRef tickColor;
    double tickWidth = 1;
};

// Transparent around the circle; `scale` pixels a point (0: the main screen's).
UXImageRef UXCheckImageDraw(const UXCheckImageStyle& style, double scale = 0);
