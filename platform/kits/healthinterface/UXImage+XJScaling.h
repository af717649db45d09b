#pragma once

// The height at which an image shown `width` points wide keeps its aspect
// ratio; 0 for no image or an image without width.

#include "platform/ui/UXGraphics.h"

double xj_scaledImageViewHeightWithScaledWidth(const UXImageRef& image, double width);
