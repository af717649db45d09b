#pragma once

// Two settings of the list appearance (XTListController::appearance(), the
// appearance values of the list controller's class): whether the lists draw
// their dark theme (off until set) and their text colour, which pages that
// cover the lists with a light sheet change and put back.

#include "platform/ui/UXColor.h"

bool XTListAppearanceUsesDarkTheme();
void XTListAppearanceSetUsesDarkTheme(bool dark);
void XTListAppearanceSetTextColor(UXColorRef color);
