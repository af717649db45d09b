#pragma once

// The accessibility settings library, the slice the accessibility pane
// calls: the watch-side accessibility domain and its constants, the
// side-click speeds, whether the phone is a tablet, change blocks per
// setting and the time-by-taps player.

#include <cstdint>
#include <functional>
#include <memory>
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


// Change blocks per setting: a block runs (on the main queue) after the
// setting behind its retrieve selector changed; listeners are held weakly
// and their blocks stop once they are gone.
class AESettings {
public:
    static AESettings& sharedInstance();
    void registerUpdateBlockForRetrieveSelectorWithListener(std::function<void()> block, const std::string& selector,
                                                            const std::shared_ptr<const void>& listener);
    // The platform changed the setting (the test face and the watch's sync call this).
    void settingDidChange(const std::string& selector);

private:
    AESettings() = default;
};

// Plays the time as taps in an encoding (1 decimal, 2 terse, 3 Morse code).
class AETremloTimeManager {
public:
    static AETremloTimeManager& sharedInstance();
    void outputHoursAndMinutes(int64_t encoding);
};

namespace AETesting {
std::vector<int64_t> tremloTimeOutputs();
}
