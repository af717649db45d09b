#pragma once

// The toolkit's colours for car displays.

#include "platform/ui/UXColor.h"

// Screen and label backgrounds.
inline UXColorRef UXCarExtraDarkGrayColor() { return UXColor::colorWithWhiteAlpha(0.11, 1); }
// Bars.
inline UXColorRef UXCarSuperDarkGrayColor() { return UXColor::colorWithWhiteAlpha(0.06, 1); }
// The focused or selected look and unread marks.
inline UXColorRef UXCarTealColor() { return UXColor::colorWithRedGreenBlueAlpha(0.35, 0.78, 0.81, 1); }
// Ending a call.
inline UXColorRef UXCarRedColor() { return UXColor::colorWithRedGreenBlueAlpha(1, 0.23, 0.19, 1); }
// Placing a call.
inline UXColorRef UXCarGreenColor() { return UXColor::colorWithRedGreenBlueAlpha(0.3, 0.85, 0.39, 1); }
