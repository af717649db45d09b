#pragma once

// One scale factor for a set of labels that wrap at words: the largest
// factor, at most 1, at which the widest word of any label's text fits the
// width in that label's font. Labels without text do not constrain it; a
// width of 0 or less answers 1.

#include <memory>
#include <vector>

#include "platform/ui/UXLabel.h"

double xj_fittingScaleFactorForUXLabelsConstrainingWidth(const std::vector<std::shared_ptr<UXLabel>>& labels, double width);
