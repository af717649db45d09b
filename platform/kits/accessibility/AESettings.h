#pragma once

// The accessibility settings library, the slice the accessibility pane
// calls: the watch-side accessibility domain and its constants, the
// side-click speeds, and whether the phone is a tablet.

#include <string>
#include <vector>

inline constexpr const char kAESAccessibilityPreferenceDomain[] = "com.orvane.Accessibility";
inline constexpr const char kAESLeftRightBalancePreference[] = "LeftRightBalance";

// Seconds between the two presses of a side-button double click.
inline constexpr double AESideClickSpeedDefault = 0.35;
inline constexpr double AESideClickSpeedSlow = 0.6;
inline constexpr double AESideClickSpeedSlowest = 0.8;

// Lower-case hardware-model prefixes of watches without an adjustable side-click speed.
const std::vector<std::string>& AESideClickSpeedUnsupportedModelPrefixes();

// True when the phone's device class is "Tablet".
bool AEDeviceIsPad();
