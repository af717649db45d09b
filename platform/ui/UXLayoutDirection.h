#pragma once

// The application's reading direction. Left to right unless set; a test or
// session sets right to left to see the mirrored layouts.

enum class UXUserInterfaceLayoutDirection : int { LeftToRight = 0, RightToLeft = 1 };

UXUserInterfaceLayoutDirection UXApplicationLayoutDirection();
void UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection direction);
inline bool UXIsRightToLeft() { return UXApplicationLayoutDirection() == UXUserInterfaceLayoutDirection::RightToLeft; }
