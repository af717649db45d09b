#pragma once

// Styled text wrapped at word boundaries (spaces; explicit line breaks
// too) into lines no wider than an area, measured with the deterministic
// font metrics.

#include <cstdint>
#include <vector>

#include "platform/graphics/GRGeometry.h"
#include "platform/ui/UXAttributedString.h"

// One wrapped line: its characters (UTF-16 units, without the spaces or the
// break it ends on), its width, and its largest font's line height and ascender.
struct UXWrappedTextLine {
    UXRange range;
    double width = 0;
    double lineHeight = 0;
    double ascender = 0;
};

// How a word wider than the area is set: on a line of its own, whole, or
// broken between characters (at least one a line), as a label wraps it.
enum class UXLongWords { KeepWhole, BreakBetweenCharacters };

// The lines of `text` at `width`; a width of 0 or less (or infinite) breaks
// at explicit breaks only. An empty text is one empty line.
std::vector<UXWrappedTextLine> UXWrapTextIntoLines(const UXAttributedString& text, double width,
                                                  UXLongWords longWords = UXLongWords::KeepWhole);

struct UXWrappedTextMetrics {
    // Width of the widest line; height the lines' summed heights, each as
    // tall as the largest line height of the fonts on it.
    GRSize size;
    // The first line's baseline below the top (its largest ascender).
    double firstBaseline = 0;
    int64_t lineCount = 0;
};

// A word wider than the area stands on a line of its own.
UXWrappedTextMetrics UXMeasureWrappedText(const UXAttributedString& text, double width);
