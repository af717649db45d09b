#pragma once

// Device classes the layouts branch on, and where a label's text really lies.

#include "platform/ui/UXLabel.h"

// From the main screen's portrait size in points, each read once on first use.
bool isCompactDevice();   // height <= 568
bool isWideDevice();      // width > 375
bool isPlusSizeDevice();  // height > 812

// The label's font at the size it draws with after shrinking to fit.
UXFontRef scaledFont(const UXLabel& label);
// The box of the drawn text in the label's own coordinates; not snapped to pixels.
GRRect effectiveTextBounds(const UXLabel& label);
// The same box in the label's superview's coordinates.
GRRect effectiveTextFrame(const UXLabel& label);
