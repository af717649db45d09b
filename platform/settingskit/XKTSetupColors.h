#pragma once

// The set-up pages' background colour (near black, as the kit's foreground).

#include "platform/ui/UXColor.h"

UXColorRef XKTSetupBackgroundColor();
