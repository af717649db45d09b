#pragma once

// The device's screen class as layouts ask for it: whether the phone has the
// small 4-inch screen (568 points tall or less in portrait). Read from the
// main screen unless a test or session sets it.

#include <optional>

bool UXDeviceHas4InchScreen();

class UXDeviceClassTesting {
public:
    // None goes back to the main screen's answer; reset between tests.
    static void setHas4InchScreen(std::optional<bool> small);
};
