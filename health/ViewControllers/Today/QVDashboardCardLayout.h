#pragma once

// Where a dashboard card lies in its cell: inset by the leading margin at
// both sides, with a 4-point gap below (gap below) or above (gap above);
// any other mode keeps the card where it is.

#include "platform/kits/healthinterface/XJGradientView.h"
#include "platform/ui/GRGeometry.h"

enum class QVDashboardCardGap { Below, Above, None };

inline GRRect QVDashboardCardFrame(GRRect cellBounds, QVDashboardCardGap gap, GRRect current) {
    if (gap == QVDashboardCardGap::None) return current;
    const double l = XJDefaultLeadingLayoutMargin;
    return {{l, gap == QVDashboardCardGap::Above ? 4.0 : 0.0}, {cellBounds.size.width - 2 * l, cellBounds.size.height - 4}};
}
