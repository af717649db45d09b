#pragma once

// Geometry of the fitness screens that depends on the screen width.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/UXView.h"

// Linear between a 320- and a 414-point screen, unclamped, on the pixel grid.
double scaledValueForSmallWidthBigWidth(const UXView& view, double small, double big);
double valueForSmallWidthMediumWidthLargeWidth(const UXView& view, double small, double medium, double large);
// Where an element of `width` starts in column `index` of the seven day
// columns, moving towards the compact week strip as `percent` goes to 1.
double centerXForElementAtWidthPercent(const UXView& view, int64_t index, double width, double percent);
// Mirrors each view horizontally inside its superview.
void qy_transformViewsForRightToLeftLanguages(const std::vector<std::shared_ptr<UXView>>& views);
