/*
 * Sorts the main screen into five classes by height and picks layout values by the class's number.
 * A class given to XKTSetScreenClass wins over the measured height, and -1 in the shared atomic
 * means that none is set. A separate zoom flag can replace the picked value with one given by the
 * caller. Test reset hooks put both back to their defaults.
 */
#include "platform/settingskit/XKTScreenValues.h"

#include <atomic>

#include "platform/core/KQShared.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXScreen.h"

namespace {

std::atomic<int> chosen{-1};

const bool kResetRegistered = [] {
    kq::detail::addTestResetHook([] { chosen = -1; });
    return true;
}();

}  // namespace

XKTScreenClass XKTCurrentScreenClass() {
    if (int value = chosen.load(); value >= 0) return static_cast<XKTScreenClass>(value);
    const double height = UXScreen::mainScreen()->bounds().size.height;
    // Limits are inclusive and tested in rising order, so 667 is Regular and 668 is already Plus.
    if (height <= 568) return XKTScreenClass::Compact;
    if (height <= 667) return XKTScreenClass::Regular;
    if (height <= 736) return XKTScreenClass::Plus;
    if (height <= 812) return XKTScreenClass::Tall;
    return XKTScreenClass::TallPlus;
}

void XKTSetScreenClass(std::optional<XKTScreenClass> screenClass) {
    (void)kResetRegistered;
    chosen = screenClass ? static_cast<int>(*screenClass) : -1;
}

double XKTScreenValueGetRelevantValue(const std::array<double, 5>& values) {
    return values[static_cast<size_t>(XKTCurrentScreenClass())];
}

int XTLocaleLanguageDirection() { return UXIsRightToLeft() ? 2 : 1; }

int64_t XKTCurrentScreenType() { return int64_t(XKTCurrentScreenClass()) + 1; }

namespace {
std::atomic<bool>& displayZoomed() {
    // Made once, on first use, and not freed, so the pointer held by the reset hook stays valid.
    static std::atomic<bool>* zoomed = [] {
        auto* made = new std::atomic<bool>(false);
        kq::detail::addTestResetHook([made] { made->store(false); });
        return made;
    }();
    return *zoomed;
}
}  // namespace

double XKTScreenValueGetRelevantZoomValue(const std::array<double, 5>& values, double zoomed) {
    return displayZoomed().load() ? zoomed : XKTScreenValueGetRelevantValue(values);
}

void XKTSetDisplayZoomed(bool zoomed) { displayZoomed().store(zoomed); }
