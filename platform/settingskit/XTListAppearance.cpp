#include "platform/settingskit/XTListAppearance.h"

#include "platform/settingskit/XTListController.h"
#include "platform/ui/UXAppearance.h"

// Both are appearance values of the list controller's class, which every list takes.
bool XTListAppearanceUsesDarkTheme() { return XTListController::appearance().usesDarkTheme; }

void XTListAppearanceSetUsesDarkTheme(bool dark) { UXAppearance::setValueForKey(XTListController::kqClass(), {}, "usesDarkTheme", dark); }

void XTListAppearanceSetTextColor(UXColorRef color) {
    UXAppearance::setValueForKey(XTListController::kqClass(), {}, "textColor", KQValue(std::static_pointer_cast<const KQObject>(color)));
}
