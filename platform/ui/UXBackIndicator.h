#pragma once

// The navigation bar's back chevron as an image the toolkit carries
// ("UXNavigationBarBackIndicatorDefault.png"), for pages that build a back
// button of their own.

#include "platform/ui/UXGraphics.h"

inline constexpr const char UXNavigationBarBackIndicatorImageName[] = "UXNavigationBarBackIndicatorDefault.png";

// 13 by 21 points; drawn as a template (rendering mode 2) wherever it is tinted.
UXImageRef UXNavigationBarBackIndicatorImage();
