#pragma once

// The health framework's heart-rate notification settings: the phone's
// heart-rate notifications domain with its detection and threshold keys,
// the option range per kind, the switches of heart-rate measurement, and
// the text of a heart rate (display type 6). The switches are scripted
// through XJHealthStoreTesting; reset between tests to all on.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/stores/health/XJQuantity.h"

inline constexpr const char kXJHeartRateNotificationsPreferencesDomain[] = "com.orvane.Cardiora.notifications";
inline constexpr const char kXJHeartRateKeyEnableStationaryDiscordanceDetection[] = "EnableStationaryDiscordanceDetection";
inline constexpr const char kXJHeartRateKeyStationaryDiscordanceMinimumBPM[] = "StationaryDiscordanceMinimumBPM";
inline constexpr const char kXJHeartRateKeyEnableBradycardiaDetection[] = "EnableBradycardiaDetection";
inline constexpr const char kXJHeartRateKeyBradycardiaThresholdBPM[] = "BradycardiaThresholdBPM";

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

class XJUnitPreferenceController;

// A kind of health data as the interface shows it; 6 is the heart rate.
class XJDisplayType : public KQObject {
    KQ_CLASS(XJDisplayType, KQObject)

public:
    int64_t displayTypeIdentifier() const { return identifier_; }
    // The name and list icon lists show (empty when there is none).
    const std::string& displayName() const { return displayName_; }
    const std::string& listIcon() const { return listIcon_; }
    const std::string& listIconImageName() const { return listIcon_; }
    // The display category it is listed under (11 the heart, 9 health records; 0 none).
    int64_t categoryIdentifier() const { return categoryIdentifier_; }
    // The current-value text of a quantity ("72 BPM"); empty for another dimension.
    std::string localizedStringForCurrentValue(const XJQuantity& quantity, const XJUnitPreferenceController& units) const;
    // Equal by identifier: the registry makes a new object for every answer.
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;

protected:
    explicit XJDisplayType(int64_t identifier) : identifier_(identifier) {}
    friend class XJDisplayTypeController;

    std::string displayName_;
    std::string listIcon_;
    int64_t categoryIdentifier_ = 0;

private:
    int64_t identifier_;
};

class XJDisplayTypeController : public KQObject {
    KQ_CLASS(XJDisplayTypeController, KQObject)

public:
    static std::shared_ptr<XJDisplayTypeController> sharedInstance();
    // Nil for an identifier the registry does not know (so far 6 to 11, 16 and 20 to 22).
    std::shared_ptr<const XJDisplayType> displayTypeWithIdentifier(int64_t identifier) const;
    std::shared_ptr<const XJDisplayType> displayTypeForIdentifier(int64_t identifier) const {
        return displayTypeWithIdentifier(identifier);
    }
    // The display type of an object type (XJAuthorization.h); the two blood
    // pressure types share one. None for a type without one.
    std::shared_ptr<const XJDisplayType> displayTypeForObjectTypeUnifyingBloodPressureTypes(
        const std::shared_ptr<const class XJObjectType>& type) const;
    // So far the same table: the two blood pressure types share one display type.
    std::shared_ptr<const XJDisplayType> displayTypeForObjectType(const std::shared_ptr<const class XJObjectType>& type) const {
        return displayTypeForObjectTypeUnifyingBloodPressureTypes(type);
    }

protected:
    XJDisplayTypeController() = default;
};

class XJHealthStore;

// The user's unit choice per display type; heart rates are counts per minute.
class XJUnitPreferenceController : public KQObject {
    KQ_CLASS(XJUnitPreferenceController, KQObject)

public:
    static std::shared_ptr<XJUnitPreferenceController> initWithHealthStore(const std::shared_ptr<XJHealthStore>& store);
    XJUnitRef unitForDisplayType(const XJDisplayType& type) const;

protected:
    XJUnitPreferenceController() = default;
};

struct XJHeartSwitches {
    bool heartRateEnabled = true;
    bool wristDetectionEnabled = true;
    bool backgroundHeartRateEnabled = true;
    bool bradycardiaSupportedOnActiveWatch = true;
    bool bradycardiaSupportedOnAllWatches = true;
};

namespace XJHealthStoreTesting {
void setHeartSwitches(const XJHeartSwitches& switches);
}
