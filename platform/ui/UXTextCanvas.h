#pragma once

// A transparent (or opaque) canvas of pixels that draws styled text with
// cairo, for images that outlive the process (a bitmap store). Text is
// measured with the toolkit's fixed metrics (UXFont.h) and painted in
// cairo's sans face at each run's size and colour; a line sits with its
// baseline one ascender below the top of its rectangle.

#include <memory>

#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXGraphics.h"

class UXTextCanvas {
public:
    // `size` in points, `scale` pixels a point (0: the main screen's).
    UXTextCanvas(GRSize size, bool opaque, double scale);
    ~UXTextCanvas();
    UXTextCanvas(const UXTextCanvas&) = delete;
    UXTextCanvas& operator=(const UXTextCanvas&) = delete;

    GRSize size() const { return size_; }
    double scale() const { return scale_; }

    // Draws the text's first line in `rect`, cut at the tail with "…" when
    // wider. Answers the baseline's offset from the rectangle's bottom.
    double drawTextInRect(const UXAttributedStringRef& text, GRRect rect);

    // The pixels and the drawing record as one image.
    UXImageRef image() const;

private:
    struct Surface;
    std::unique_ptr<Surface> surface_;
    GRSize size_;
    bool opaque_;
    double scale_;
    std::vector<UXDrawOperation> operations_;
};
