#pragma once

// What the friend detail's cells share: their greys and the views' own
// reading direction.

#include <string>

#include "platform/ui/UXColor.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXView.h"

namespace qy::sharing {
// Grey 26/255, the cells' background.
UXColorRef darkGrayColor();
// Grey 62/255, the separators.
UXColorRef separatorGrayColor();
// White at alpha 0.3, a highlighted or selected row.
UXColorRef highlightWhiteColor();
// Right to left for the view: forced by its content attribute, else the application's direction.
bool isRightToLeft(const UXView& view);
// The app's image drawn as a template, or a rounded shape of our own size when the app carries none.
UXImageRef templateImageNamed(const std::string& name, GRSize fallbackSize, double cornerRadius);
// `value` on the main screen's pixel grid.
double roundToScale(double value);
}  // namespace qy::sharing
