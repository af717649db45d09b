#pragma once

// Text measured by line fragments from the font table (UXFont.h): lines end
// at explicit breaks and wrap at spaces when they would pass the width (a
// word wider than the width is broken between characters). The size is the
// widest line by the number of lines times the font's line height.

#include <string>

#include "platform/ui/GRGeometry.h"
#include "platform/ui/UXFont.h"

GRSize UXTextBoundingSizeWithLineFragments(const std::string& text, const UXFontRef& font, GRSize maximumSize);
