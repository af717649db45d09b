#pragma once

// Frame-based placement of labels, for code that lays labels out by frames
// rather than constraints. Numbers in points.

#include "platform/ui/GRGeometry.h"
#include "platform/ui/UXLabel.h"

// The bounds keep their origin and take the size the label fits into at that width.
void sizeToFitWidth(UXLabel& label, GRFloat width);
// As sizeToFitWidth, never wider than `width` (the height kept).
void sizeToStrictlyFitWidth(UXLabel& label, GRFloat width);
// How far the last baseline lies above the label's bottom.
GRFloat _baselineOffsetFromBottom(const UXLabel& label);
// The frame keeps its size and moves so the text's baseline lies at y.
void moveToXBaselineOffset(UXLabel& label, GRFloat x, GRFloat y);
// The frame keeps its size and takes the origin of the other view's frame.
void moveToOriginOf(UXLabel& label, const UXView& view);
