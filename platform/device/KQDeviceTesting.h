#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"

// Test face of the device module.
namespace KQDeviceTesting {

// Overrides the internal-install answer; std::nullopt goes back to reading the file.
void setInternalInstall(std::optional<bool> value);

// Forgets cached and seeded answers, lock state and restrictions, so the next
// call reads the file again.
void reset();

// Replaces one answer (nil: no answer); observers hear of a real change.
void setAnswer(const std::string& key, KQValue value);
void setCapability(const std::string& capability, bool present);

// The device starts every test unlocked and unlocked since boot.
// Locked as right after a boot, before the first unlock; nothing is posted.
void setLockedSinceBoot();
// Reset to yes.
void setFormattedForContentProtection(bool formatted);
// Posts the lock-status notification; the first unlocked state since boot
// also sets unlocked-since-boot and posts the first-unlock notification.
void setDeviceLockState(int32_t extendedState);
// Sets the home screen's lock state (0: unlocked) and posts its notification.
void setHomeScreenLockState(uint64_t state);

// Lock assertions: the next `count` requests are refused with `error`; how
// many are held now and how many were granted since the last reset.
void refuseLockAssertions(int count, KQErrorRef error);
int heldLockAssertions();
int grantedLockAssertions();

// Replaces the system version information until the next reset.
void setSystemVersion(const KQDictionary& version);

// Sets one restriction and posts the effective-settings-changed notification.
void setRestriction(const std::string& setting, int32_t value);
// Removes it (absent again) and posts the same notification.
void clearRestriction(const std::string& setting);
// A profile locks (or frees) the setting.
void setSettingLockedDown(const std::string& setting, bool locked);

// The device-management passcode answers (nothing is posted).
void setPasscodeSet(bool set);
void setUnlockScreenType(int32_t type);
void setMaximumFailedPasscodeAttempts(std::optional<int32_t> maximum);
// Sets the device's passcode (and whether one is set); nothing is recorded.
void setPasscode(const std::string& passcode);
std::string currentPasscode();
// Every successful change, in order, as (from, to).
std::vector<std::pair<std::string, std::string>> passcodeChanges();
// The next `count` changes fail with `error` (and change nothing).
void failPasscodeChanges(int count, KQErrorRef error);

} // namespace KQDeviceTesting
