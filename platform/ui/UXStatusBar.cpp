/*
 * Holds the double-height flag in one process-wide atomic and announces changes to it.
 */
#include "platform/ui/UXStatusBar.h"

#include <atomic>

#include "platform/core/KQShared.h"
#include "platform/notify/KQNotificationCenter.h"

namespace {
std::atomic<bool> gDoubleHeight{false};
const bool kResets = [] {
    // The hook clears the flag directly, so a reset posts no notification.
    kq::detail::addTestResetHook([] { gDoubleHeight = false; });
    return true;
}();
}  // namespace

bool UXStatusBarIsDoubleHeight() { return gDoubleHeight.load(); }

void UXStatusBarTesting::setDoubleHeight(bool doubleHeight) {
    // exchange returns the old value, so repeating the current one stops here.
    if (gDoubleHeight.exchange(doubleHeight) == doubleHeight) return;
    KQNotificationCenter::defaultCenter().postNotificationName(UXApplicationStatusBarHeightChangedNotification, nullptr);
}
