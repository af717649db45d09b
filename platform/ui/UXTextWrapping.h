#pragma once

// Styled text wrapped at word boundaries (spaces; explicit line breaks
// too) into lines no wider than an area, measured with the deterministic
// font metrics. A word wider than the area stands on a line of its own.

#include <cstdint>

#include "platform/graphics/GRGeometry.h"
#include "platform/ui/UXAttributedString.h"

struct UXWrappedTextMetrics {
    // Width of the widest line; height the lines' summed heights, each as
    // tall as the largest line height of the fonts on it.
    GRSize size;
    // The first line's baseline below the top (its largest ascender).
    double firstBaseline = 0;
    int64_t lineCount = 0;
};

UXWrappedTextMetrics UXMeasureWrappedText(const UXAttributedString& text, double width);
