/*
 * Sizes labels to a width and places them by origin or by last baseline; baseline placement reads
 * the label's current size, so size it first.
 */
#include "health/Views/UXLabel+SizingAndPositioning.h"

#include <algorithm>
#include <limits>

void sizeToFitWidth(UXLabel& label, GRFloat width) {
    const GRSize fitting = label.sizeThatFits({width, std::numeric_limits<double>::max()});
    GRRect bounds = label.bounds();
    bounds.size = fitting;
    label.setBounds(bounds);
}

void sizeToStrictlyFitWidth(UXLabel& label, GRFloat width) {
    sizeToFitWidth(label, width);
    GRRect bounds = label.bounds();
    // The fitted width can exceed the limit; only the width is cut, and the height stays as
    // measured.
    if (bounds.size.width > width) {
        bounds.size.width = width;
        label.setBounds(bounds);
    }
}

GRFloat _baselineOffsetFromBottom(const UXLabel& label) {
    return std::max<GRFloat>(0, label.bounds().size.height - label.lastLineBaseline());
}

// With height 20 and last baseline at 16, y = 100 puts the top at 84.
void moveToXBaselineOffset(UXLabel& label, GRFloat x, GRFloat y) {
    GRRect frame = label.frame();
    frame.origin = {x, y - (frame.size.height - _baselineOffsetFromBottom(label))};
    label.setFrame(frame);
}

void moveToOriginOf(UXLabel& label, const UXView& view) {
    GRRect frame = label.frame();
    frame.origin = view.frame().origin;
    label.setFrame(frame);
}
