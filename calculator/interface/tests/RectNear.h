#pragma once

// Frames compared as the views keep them: a view holds its centre and size,
// so a frame set from a measured (fractional) text rect reads back a rounding
// step away from it.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/GRGeometry.h"

inline ::testing::AssertionResult RectNear(GRRect actual, GRRect expected)
{
    constexpr double kTolerance = 1e-9;
    const double a[] = {actual.x(), actual.y(), actual.width(), actual.height()};
    const double e[] = {expected.x(), expected.y(), expected.width(), expected.height()};
    for (int i = 0; i < 4; ++i)
        if (std::fabs(a[i] - e[i]) > kTolerance)
            return ::testing::AssertionFailure() << ::testing::PrintToString(actual) << " is not "
                                                 << ::testing::PrintToString(expected);
    return ::testing::AssertionSuccess();
}
