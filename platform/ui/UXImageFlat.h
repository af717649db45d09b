#pragma once

// An image's shape in one colour: the colour wherever the image is drawn,
// with the image's own alpha (a tinted template image).

#include "platform/ui/UXColor.h"
#include "platform/ui/UXGraphics.h"

// Nullptr for no image; a placeholder comes back as it is (it shows what is missing).
UXImageRef UXImageFlatImageWithColor(const UXImageRef& image, const UXColorRef& color);
