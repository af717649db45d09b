/*
 * Answers screen size questions from the main screen's longer side, unless a value set through
 * UXDeviceClassTesting overrides it. The two overrides are independent atomics that a test reset
 * hook clears.
 */
#include "platform/ui/UXDeviceClass.h"

#include <algorithm>
#include <atomic>

#include "platform/core/KQShared.h"
#include "platform/ui/UXScreen.h"

namespace {

// -1 means not set; 0 and 1 are a forced no and yes.
std::atomic<int> chosen{-1};
std::atomic<int> chosenMedium{-1};

const bool kResetRegistered = [] {
    kq::detail::addTestResetHook([] {
        chosen = -1;
        chosenMedium = -1;
    });
    return true;
}();

double mainScreenLongSide() {
    const GRSize size = UXScreen::mainScreen()->bounds().size;
    // The longer side gives the same answer in portrait and landscape.
    return std::max(size.width, size.height);
}

int chosenValue(std::optional<bool> value) { return value ? (*value ? 1 : 0) : -1; }

}  // namespace

bool UXDeviceHas4InchScreen() {
    if (int value = chosen.load(); value >= 0) return value == 1;
    return mainScreenLongSide() <= 568;
}

bool UXDeviceHas4Point7InchScreen() {
    if (int value = chosenMedium.load(); value >= 0) return value == 1;
    const double side = mainScreenLongSide();
    // 568 belongs to the small class only, so 568 gives false here and 667 true.
    return side > 568 && side <= 667;
}

void UXDeviceClassTesting::setHas4InchScreen(std::optional<bool> small) {
    (void)kResetRegistered;
    chosen = chosenValue(small);
}

void UXDeviceClassTesting::setHas4Point7InchScreen(std::optional<bool> medium) {
    (void)kResetRegistered;
    chosenMedium = chosenValue(medium);
}
