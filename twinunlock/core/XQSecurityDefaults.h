#pragma once

// The preference domain "com.orvane.twinunlock" holding the passcode lockout
// values, as bound properties and as key-based access. A key never written
// reads as nil, which callers take as 0 or NO.

#include <memory>
#include <string>
#include <vector>

#include "platform/devicelink/QLXDevice.h"
#include "platform/prefs/KQDefaultsDomain.h"

class QLXService;

inline constexpr const char* XQSecurityDefaultsDomain = "com.orvane.twinunlock";
inline constexpr const char* XQDefaultKeyDeviceLockPendingWipe = "XQDefaultKeyDeviceLockPendingWipe";
inline constexpr const char* XQDefaultKeyBlockedForPasscode = "XQDefaultKeyBlockedForPasscode";
inline constexpr const char* XQDefaultKeyNumberOfFailedPasscodeAttempts = "XQDefaultKeyNumberOfFailedPasscodeAttempts";
inline constexpr const char* XQDefaultKeyUnblockTimeIntervalSinceReferenceDate =
    "XQDefaultKeyUnblockTimeIntervalSinceReferenceDate";
inline constexpr const char* XQDefaultKeyDeviceLockBlockStateGeneration = "XQDefaultKeyDeviceLockBlockStateGeneration";

class XQSecurityDefaults : public KQDefaultsDomain {
    KQ_CLASS(XQSecurityDefaults, KQDefaultsDomain)

public:
    static std::shared_ptr<XQSecurityDefaults> init();

    KQValue pendingWipe() const { return valueForProperty("pendingWipe"); }
    void setPendingWipe(const KQValue& v) { setValueForProperty(v, "pendingWipe"); }
    KQValue blockedForPasscode() const { return valueForProperty("blockedForPasscode"); }
    void setBlockedForPasscode(const KQValue& v) { setValueForProperty(v, "blockedForPasscode"); }
    KQValue numberOfFailedPasscodeAttempts() const { return valueForProperty("numberOfFailedPasscodeAttempts"); }
    void setNumberOfFailedPasscodeAttempts(const KQValue& v) { setValueForProperty(v, "numberOfFailedPasscodeAttempts"); }
    KQValue unblockTimeSinceReferenceDate() const { return valueForProperty("unblockTimeSinceReferenceDate"); }
    void setUnblockTimeSinceReferenceDate(const KQValue& v) { setValueForProperty(v, "unblockTimeSinceReferenceDate"); }
    KQValue blockStateGeneration() const { return valueForProperty("blockStateGeneration"); }
    void setBlockStateGeneration(const KQValue& v) { setValueForProperty(v, "blockStateGeneration"); }

    KQValue deviceLockDefaultForKey(const std::string& key) const { return valueForKey(key); }
    // Nil removes the key.
    void setDeviceLockDefaultForKey(const KQValue& value, const std::string& key) { setValueForKey(value, key); }

protected:
    XQSecurityDefaults();
    void bindAndRegisterDefaults() override;
};
