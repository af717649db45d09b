#pragma once

// The health interface's colours that the app's screens share.

#include "platform/ui/UXColor.h"

// The health app's key colour: its tint for checkmarks, buttons and links.
inline UXColorRef XJHealthKeyColor() {
    static const UXColorRef color = UXColor::colorWithRedGreenBlueAlpha(1.0, 0.176, 0.333, 1);
    return color;
}
