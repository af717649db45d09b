/*
 * Reads and writes the phone's radio switches and adapts string keys to the region. Bluetooth goes
 * straight to the radio functions, while Wi-Fi and airplane mode are stored preferences, whose
 * setters write the value and then synchronize its domain.
 */
#include "platform/settingskit/XTRadioSettingsDetails.h"

#include "platform/bluetooth/RVPower.h"
#include "platform/device/KQDeviceAnswerNames.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/prefs/KQPreferences.h"

bool XTBluetoothSettingsDetail::isEnabled() { return RVRadioIsPoweredOn(); }

void XTBluetoothSettingsDetail::setEnabled(bool enabled) { RVRadioSetPowered(enabled); }

bool XTWiFiSettingsDetail::isEnabled() {
    bool exists = false;
    const KQValue value = KQPreferences::sharedInstance()->valueForKey(XTWiFiPreferencesDomain, XTWiFiPowerEnabledKey, &exists);
    // A missing value must read as on, so its existence is asked for separately from its value.
    return !exists || value.boolValue();
}

void XTWiFiSettingsDetail::setEnabled(bool enabled) {
    auto preferences = KQPreferences::sharedInstance();
    preferences->setValueForKey(XTWiFiPreferencesDomain, XTWiFiPowerEnabledKey, enabled);
    preferences->synchronize(XTWiFiPreferencesDomain);
}

bool XTAirplaneModeSettingsDetail::isEnabled() {
    return KQPreferences::sharedInstance()->valueForKey(XTRadiosPreferencesDomain, XTAirplaneModeKey).boolValue();
}

void XTAirplaneModeSettingsDetail::setEnabled(bool enabled) {
    auto preferences = KQPreferences::sharedInstance();
    preferences->setValueForKey(XTRadiosPreferencesDomain, XTAirplaneModeKey, enabled);
    preferences->synchronize(XTRadiosPreferencesDomain);
}

std::string LocalizableGTStringKeyForKey(const std::string& key) {
    static constexpr std::string_view suffix = "_WIFI";
    // The length test comes first because the subtraction would wrap for a shorter key.
    // "ABOUT_WIFI" has 10 characters, so the last 5 are compared and "ABOUT" is kept for
    // "ABOUT_WLAN".
    if (key.size() < suffix.size() || key.compare(key.size() - suffix.size(), suffix.size(), suffix) != 0) return key;
    if (!KQDeviceAnswers::boolAnswer(KQDeviceAnswerWAPI)) return key;
    return key.substr(0, key.size() - suffix.size()) + "_WLAN";
}
