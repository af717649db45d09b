#pragma once

// Margins, columns and separators shared by every row of the workout
// detail table. A screen wider than 320 points is wide; the screen is read
// on every call, so rotation and test screens are followed.

#include <array>
#include <memory>
#include <vector>

#include "platform/ui/UXLayoutConstraint.h"

class UXView;

bool WorkoutDetailIsWideScreen();
double WorkoutDetailLeadingMargin();
double WorkoutDetailSecondColumnOffset();
// Each offset is from the previous column's leading edge (the first from the content's).
std::array<double, 4> WorkoutDetailSegmentColumnOffsets();
// From the content's leading edge.
std::array<double, 3> WorkoutDetailSplitColumnOffsets();
// Leading, top or bottom (by `top`), trailing, then a one-pixel height; not activated.
std::vector<UXLayoutConstraintRef> WorkoutDetailSeparatorConstraints(UXView& separator, UXView& container, bool top,
                                                                     double offset);
