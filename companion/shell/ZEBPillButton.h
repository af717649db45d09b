#pragma once

// The pill-shaped buttons of the app.

#include <string>

class UXButton;
// A pill button of that width, as the kit makes it (XKTSetTitlePillButtonWidth).
void zeb_setTitlePillButtonWidth(UXButton& button, const std::string& title, double width);
