#pragma once

// The pill-shaped buttons of the app.

#include <string>

class UXButton;
// A pill button of that width: the kit's pill image as background, the
// title shrinking to fit, centred, inset 4 points at each side, in the
// medium system font of the screen's size; the button keeps its origin and
// takes the image's size.
void ZEBSetTitlePillButtonWidth(UXButton& button, const std::string& title, double width);
