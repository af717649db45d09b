#include "platform/settingskit/XTListAppearance.h"

#include <atomic>

#include "platform/settingskit/XTListController.h"

namespace {

std::atomic<bool>& darkTheme() {
    static std::atomic<bool> dark{false};
    return dark;
}

}  // namespace

bool XTListAppearanceUsesDarkTheme() { return darkTheme().load(); }

void XTListAppearanceSetUsesDarkTheme(bool dark) { darkTheme().store(dark); }

void XTListAppearanceSetTextColor(UXColorRef color) { XTListController::appearance().textColor = std::move(color); }
