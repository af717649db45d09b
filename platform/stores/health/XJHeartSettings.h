#pragma once

// The health framework's heart-rate notification settings: the phone's
// heart-rate notifications domain with its detection and threshold keys,
// the option range per kind and the switches of heart-rate measurement.
// Heart rate itself is the watch's privacy switch (below: the companion's
// privacy settings write it, a restored backup moves it); the other switches
// are scripted through XJHealthStoreTesting, reset between tests to all on.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/KQObject.h"

inline constexpr const char kXJHeartRateNotificationsPreferencesDomain[] = "com.orvane.Cardiora.notifications";
inline constexpr const char kXJHeartRateKeyEnableStationaryDiscordanceDetection[] = "EnableStationaryDiscordanceDetection";
inline constexpr const char kXJHeartRateKeyStationaryDiscordanceMinimumBPM[] = "StationaryDiscordanceMinimumBPM";
inline constexpr const char kXJHeartRateKeyEnableBradycardiaDetection[] = "EnableBradycardiaDetection";
inline constexpr const char kXJHeartRateKeyBradycardiaThresholdBPM[] = "BradycardiaThresholdBPM";

// The watch's fitness privacy switches, in its synced domain (absent: on).
inline constexpr const char kXJFitnessPrivacyPreferencesDomain[] = "com.orvane.veskalifestyle.privacy";
inline constexpr const char kXJFitnessPrivacyKeyEnableHeartRate[] = "EnableHeartRate";
inline constexpr const char kXJFitnessPrivacyKeyEnableFitnessTracking[] = "EnableFitnessTracking";

inline constexpr int64_t XJHeartSettingsTachycardiaThresholdHeartRateMin = 100;
inline constexpr int64_t XJHeartSettingsTachycardiaThresholdHeartRateMax = 150;
inline constexpr int64_t XJHeartSettingsTachycardiaThresholdHeartRateIncrement = 10;
inline constexpr int64_t XJHeartSettingsTachycardiaThresholdHeartRateDefault = 120;
inline constexpr int64_t XJHeartSettingsBradycardiaThresholdHeartRateMin = 40;
inline constexpr int64_t XJHeartSettingsBradycardiaThresholdHeartRateMax = 50;
inline constexpr int64_t XJHeartSettingsBradycardiaThresholdHeartRateIncrement = 5;
inline constexpr int64_t XJHeartSettingsBradycardiaThresholdHeartRateDefault = 40;

class XJHeartSettingsUtilities {
public:
    // The active watch's privacy switch; on without a watch.
    static bool isHeartRateEnabled();
    static bool isWristDetectionEnabled();
    static bool isBackgroundHeartRateEnabled();
    // From the notifications domain: off, and the kind's default threshold, until written.
    static bool isTachycardiaDetectionEnabled();
    static bool isBradycardiaDetectionEnabled();
    static int64_t tachycardiaThresholdHeartRate();
    static int64_t bradycardiaThresholdHeartRate();
    static bool isBradycardiaDetectionSupportedOnActiveWatch();
    static bool isBradycardiaDetectionSupportedOnAllWatches();
};

struct XJHeartSwitches {
    // Written to the active watch's privacy switch.
    bool heartRateEnabled = true;
    bool wristDetectionEnabled = true;
    bool backgroundHeartRateEnabled = true;
    bool bradycardiaSupportedOnActiveWatch = true;
    bool bradycardiaSupportedOnAllWatches = true;
};

namespace XJHealthStoreTesting {
void setHeartSwitches(const XJHeartSwitches& switches);
// The active watch's heart-rate privacy switch, as the companion's privacy settings write it.
void setWatchHeartRateEnabled(bool enabled);
}
