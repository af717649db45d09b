#include "platform/ui/UXDeviceClass.h"

#include <atomic>

#include "platform/core/KQShared.h"
#include "platform/ui/UXScreen.h"

namespace {

std::atomic<int> chosen{-1};

const bool kResetRegistered = [] {
    kq::detail::addTestResetHook([] { chosen = -1; });
    return true;
}();

}  // namespace

bool UXDeviceHas4InchScreen() {
    if (int value = chosen.load(); value >= 0) return value == 1;
    const GRSize size = UXScreen::mainScreen()->bounds().size;
    return std::max(size.width, size.height) <= 568;
}

void UXDeviceClassTesting::setHas4InchScreen(std::optional<bool> small) {
    (void)kResetRegistered;
    chosen = small ? (*small ? 1 : 0) : -1;
}
