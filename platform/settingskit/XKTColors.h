#pragma once

// The companion settings kit's colours, and the text a web page's style
// takes for one.

#include <string>

#include "platform/ui/UXColor.h"

UXColorRef XKTTintColor();
UXColorRef XKTSetupTintColor();
UXColorRef XKTSeparatorColor();
UXColorRef XKTTextColor();
// "rgba(<r>, <g>, <b>, <alpha>)" with 0–255 components.
std::string XKTColorStyleString(const UXColorRef& color);
