/*
 * Forwards a button, its title and width unchanged to the kit.
 */
#include "companion/shell/ZEBPillButton.h"

#include "platform/settingskit/XKTPillButton.h"

void zeb_setTitlePillButtonWidth(UXButton& button, const std::string& title, double width) {
    XKTSetTitlePillButtonWidth(button, title, width);
}
