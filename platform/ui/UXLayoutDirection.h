#pragma once

// The application's reading direction. Left to right unless set; a test or
// session sets right to left to see the mirrored layouts.

enum class UXUserInterfaceLayoutDirection : int { LeftToRight = 0, RightToLeft = 1 };

UXUserInterfaceLayoutDirection UXApplicationLayoutDirection();
void UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection direction);
inline bool UXIsRightToLeft() { return UXApplicationLayoutDirection() == UXUserInterfaceLayoutDirection::RightToLeft; }

#include "platform/graphics/GRGeometry.h"

// A frame laid out left to right, placed as far from the container's right edge as it was from its left one.
inline GRRect UXRectMirroredInWidth(const GRRect& rect, double width) {
    return GRRect(width - rect.x() - rect.width(), rect.y(), rect.width(), rect.height());
}
