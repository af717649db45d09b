#pragma once

// The device-management profile connection: effective restriction values of
// named settings. Seeded from the "Restrictions" dictionary of
// "/etc/device.plist" under the state root; the test face changes them, and
// each change posts the effective-settings-changed notification (object: the
// shared connection) on the default notification centre.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQError.h"

#include "platform/core/KQObject.h"

extern const char* const KQDeviceManagementEffectiveSettingsChangedNotification;
// "KQDeviceManagementEffectiveSettingsChangedNotification"
extern const char* const KQDeviceManagementSettingAllowPairedWatch;  // "allowPairedWatch"
extern const char* const KQDeviceManagementRestrictionsKey;          // "Restrictions"
extern const char* const KQDeviceManagementSettingAllowEraseContentAndSettings;  // "allowEraseContentAndSettings"
// Allowed (1) means the paired watch must keep wrist detection on.
extern const char* const KQDeviceManagementSettingForceWristDetection;  // "forceWristDetection"
// The "Passcode" dictionary of "/etc/device.plist" seeds the passcode answers:
// "PasscodeSet" (boolean), "UnlockScreenType" (number) and
// "MaximumFailedPasscodeAttempts" (number; absent: none configured).
extern const char* const KQDeviceManagementPasscodeKey;  // "Passcode"
// The passcode state every process shares, once a passcode has been set or changed:
// {"PasscodeSet", "Salt", "Rounds", "Verifier"}, the verifier a salted PBKDF2 (HMAC-SHA-256) of
// the passcode, never the passcode itself; owner-only (path ours). It overrides the seeded "PasscodeSet".
extern const char* const KQDeviceManagementPasscodeStatePath;  // "/var/db/DeviceManagement/Passcode.plist"
// The user's values of settings (setBoolValueForSetting, the wheelchair choice), which every
// process reads: {setting: 1 allowed or 2 forbidden}; they stand over the seeded value unless a
// profile locks the setting (path ours).
extern const char* const KQDeviceManagementUserSettingsPath;  // "/var/db/DeviceManagement/UserSettings.plist"
// Forbidden (2) stops passcode changes.
extern const char* const KQDeviceManagementSettingAllowPasscodeModification;  // "allowPasscodeModification"
// Forbidden (2) stops all diagnostic submission.
extern const char* const KQDeviceManagementSettingAllowDiagnosticSubmission;  // "allowDiagnosticSubmission"
// NotSet until the user answers whether wheelchair data may go with diagnostics.
extern const char* const KQDeviceManagementSettingAllowWheelchairDataSubmission;  // "allowWheelchairDataSubmission"
// Forbidden (2) stops installing apps on the device itself (ours).
extern const char* const KQDeviceManagementSettingAllowOnDeviceAppInstallation;  // "allowOnDeviceAppInstallation"
// Forbidden (2) means the assistant is explicitly not allowed.
extern const char* const KQDeviceManagementSettingAllowAssistant;  // "allowAssistant"
extern const char* const KQDeviceManagementErrorDomain;  // "KQDeviceManagementErrorDomain"
enum : int64_t {
    KQDeviceManagementErrorPasscodeIncorrect = 1,
    KQDeviceManagementErrorPasscodeModificationNotAllowed = 2,
};

// Passcode features of the profile (names ours): two Boolean restrictions and
// a value restriction, read from the same "Restrictions" dictionary.
extern const char* const KQDeviceManagementFeaturePasscodeRequired;              // "forcePasscode"
extern const char* const KQDeviceManagementFeatureAlphanumericPasscodeRequired;  // "requireAlphanumericPasscode"
extern const char* const KQDeviceManagementFeatureMinimumPasscodeLength;         // "minimumPasscodeLength"
// Forbidden (2) stops installing apps from the phone's store (ours).
extern const char* const KQDeviceManagementSettingAllowAppInstallation;  // "allowAppInstallation"
// Forbidden (2) stops removing apps (ours).
extern const char* const KQDeviceManagementSettingAllowAppRemoval;  // "allowAppRemoval"

enum class KQRestrictionValue : int32_t {
    NotSet = 0,
    Allowed = 1,
    Forbidden = 2,
};

class KQDeviceManagement : public KQObject {
    KQ_CLASS(KQDeviceManagement, KQObject)

public:
    static std::shared_ptr<KQDeviceManagement> sharedConnection();

    // NotSet for unknown settings and for values outside 0-2.
    KQRestrictionValue effectiveBoolValueForSetting(const std::string& setting) const;

    // 0 no preference, 1 explicitly on, 2 explicitly off (0 for an unknown feature).
    int32_t boolRestrictionForFeature(const std::string& feature) const {
        return static_cast<int32_t>(effectiveBoolValueForSetting(feature));
    }
    // The feature's number; none when the profile gives none.
    std::optional<int32_t> valueRestrictionForFeature(const std::string& feature) const;

    bool isPasscodeSet() const;
    // 2: only remote unlock (the passcode is a random one); 0 otherwise by default.
    int32_t unlockScreenType() const;
    // The configured maximum of failed passcode attempts, if one is set.
    std::optional<int32_t> maximumFailedPasscodeAttempts() const;
    // The erase setting's effective value (Forbidden: erasing is explicitly off).
    KQRestrictionValue effectiveEraseContentAndSettings() const {
        return effectiveBoolValueForSetting(KQDeviceManagementSettingAllowEraseContentAndSettings);
    }
    // The passcode itself is never written anywhere: other processes check against the shared verifier.
    // True when `passcode` is the device's passcode (any passcode, or none, unlocks a device without one).
    bool unlockDeviceWithPasscode(const std::string& passcode, KQErrorRef* outError) const;
    // An empty `to` removes the passcode.
    bool changePasscodeFromTo(const std::string& from, const std::string& to, KQErrorRef* outError);
    bool isPasscodeModificationAllowed() const {
        return effectiveBoolValueForSetting(KQDeviceManagementSettingAllowPasscodeModification) !=
               KQRestrictionValue::Forbidden;
    }
    bool isWristDetectionRequired() const {
        return effectiveBoolValueForSetting(KQDeviceManagementSettingForceWristDetection) == KQRestrictionValue::Allowed;
    }
    // Diagnostics may be submitted unless the setting forbids it.
    bool isDiagnosticSubmissionAllowed() const {
        return effectiveBoolValueForSetting(KQDeviceManagementSettingAllowDiagnosticSubmission) !=
               KQRestrictionValue::Forbidden;
    }
    // The user's wheelchair-data choice, once made, is the setting's value.
    bool hasWheelchairDataSubmissionAllowedBeenSet() const {
        return effectiveBoolValueForSetting(KQDeviceManagementSettingAllowWheelchairDataSubmission) !=
               KQRestrictionValue::NotSet;
    }
    bool isWheelchairDataSubmissionAllowed() const {
        return effectiveBoolValueForSetting(KQDeviceManagementSettingAllowWheelchairDataSubmission) ==
               KQRestrictionValue::Allowed;
    }
    void setWheelchairDataSubmissionAllowed(bool allowed);
    // A profile fixes the setting: the user's value cannot change it.
    bool isBoolSettingLockedDownByRestrictions(const std::string& setting) const;
    // The user's value (Allowed or Forbidden); ignored for a locked setting.
    void setBoolValueForSetting(bool value, const std::string& setting);
    // Apps may be installed on the device unless the setting forbids it.
    bool isOnDeviceAppInstallationAllowed() const {
        return effectiveBoolValueForSetting(KQDeviceManagementSettingAllowOnDeviceAppInstallation) !=
               KQRestrictionValue::Forbidden;
    }

protected:
    KQDeviceManagement() = default;
};
