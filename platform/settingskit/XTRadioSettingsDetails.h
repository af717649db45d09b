#pragma once

// What the settings app knows of the phone's radios: whether Bluetooth and
// Wi-Fi are turned on, and turning them on or off. Bluetooth is the radio's
// own power; Wi-Fi's switch lives in the system domain "com.orvane.wifi"
// ("PowerEnabled", on when absent).

#include <string>

class XTBluetoothSettingsDetail {
public:
    static bool isEnabled();
    static void setEnabled(bool enabled);
};

class XTWiFiSettingsDetail {
public:
    static bool isEnabled();
    static void setEnabled(bool enabled);
};

// Airplane mode: "AirplaneMode" of the system domain "com.orvane.radios" (off when absent).
class XTAirplaneModeSettingsDetail {
public:
    static bool isEnabled();
    static void setEnabled(bool enabled);
};

inline constexpr const char XTWiFiPreferencesDomain[] = "com.orvane.wifi";
inline constexpr const char XTRadiosPreferencesDomain[] = "com.orvane.radios";
inline constexpr const char XTAirplaneModeKey[] = "AirplaneMode";
inline constexpr const char XTWiFiPowerEnabledKey[] = "PowerEnabled";

// The regional variant of a string key: a key ending in "_WIFI" ends in
// "_WLAN" on a phone whose wireless networking is called WLAN (device answer
// "wapi"); other keys are returned as given.
std::string LocalizableGTStringKeyForKey(const std::string& key);
