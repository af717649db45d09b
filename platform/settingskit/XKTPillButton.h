#pragma once

// The companion settings kit's pill-shaped button background and its
// control font.

#include "platform/ui/UXFont.h"
#include "platform/ui/UXGraphics.h"

inline constexpr double XKTPillButtonHeight = 30;

// A pill of that width (and XKTPillButtonHeight) in the kit's tint colour.
UXImageRef XKTPillButtonImageForWidth(double width);
// The kit's font for bar-button and control titles.
UXFontRef XKTFontWithSize(double pointSize);
