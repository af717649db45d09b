#pragma once

// The status bar's double-height style (shown during a call or another
// ongoing activity): whether it is on, and the notification of a change of
// the status bar's height, posted on the default centre. Set by the system,
// here by the test face and sessions.

inline constexpr const char UXApplicationStatusBarHeightChangedNotification[] =
    "UXApplicationStatusBarHeightChangedNotification";

bool UXStatusBarIsDoubleHeight();

struct UXStatusBarTesting {
    // Posts the notification when the value changes.
    static void setDoubleHeight(bool doubleHeight);
};
