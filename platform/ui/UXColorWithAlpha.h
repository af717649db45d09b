#pragma once

#include "platform/ui/UXColor.h"

// The same colour at another opacity; none for none.
inline UXColorRef UXColorWithAlpha(const UXColorRef& color, double alpha) {
    if (!color) return nullptr;
    return UXColor::colorWithRedGreenBlueAlpha(color->red(), color->green(), color->blue(), alpha);
}
