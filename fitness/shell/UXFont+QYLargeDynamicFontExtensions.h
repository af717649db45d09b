#pragma once

// Fonts of the fitness rows that keep the default text size.

#include <string>

#include "platform/ui/UXFont.h"

// The style's font at the large text-size category whatever the user chose,
// made once per style; none off the main thread.
UXFontRef qy_largeFontForTextStyle(const std::string& textStyle);
