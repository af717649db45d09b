#pragma once

#include "platform/ui/UXAccessibility.h"

class UXAccessibilityTesting {
public:
    // Posts UXAccessibilityScreenReaderStatusDidChangeNotification when the status changes.
    static void setScreenReaderRunning(bool running);
    // Posts the reduce-motion notification on a change.
    static void setReduceMotionEnabled(bool enabled);
    // Posts the darker-system-colours notification on a change.
    static void setDarkerSystemColorsEnabled(bool enabled);
    // Posts the reduce-transparency notification on a change.
    static void setReduceTransparencyEnabled(bool enabled);
};
