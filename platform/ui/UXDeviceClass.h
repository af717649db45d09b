#pragma once

// The device's screen class as layouts ask for it: whether the phone has the
// small 4-inch screen (568 points tall or less in portrait). Read from the
// main screen unless a test or session sets it.

#include <optional>

bool UXDeviceHas4InchScreen();
// The medium class: the 4.7-inch screen (taller than 568, at most 667 points).
bool UXDeviceHas4Point7InchScreen();

class UXDeviceClassTesting {
public:
    // None goes back to the main screen's answer; reset between tests.
    static void setHas4InchScreen(std::optional<bool> small);
    static void setHas4Point7InchScreen(std::optional<bool> medium);
};
