#pragma once

// The companion settings kit's title font: the setup pages' bold title face.

#include "platform/ui/UXFont.h"

UXFontRef XKTTitleFont();
