#pragma once

// Lock state of the device. The extended state runs 0-7: 0, 3 (no passcode
// set) and 6 count as unlocked, every other value as locked. Without the
// extended option, states above 3 are reported as the basic state they
// refine (6 as 0, the others as 1). "Unlocked since boot" turns 1 at the
// first unlock after boot and stays so until the next boot.
//
// Changes are announced through the system-wide notifications below; the
// lock-status notification's 64-bit state carries the extended state.
// Between processes (KQ_TRANSPORT=sockets) every answer comes from the
// broker's states: the lock-status state is the extended state, and the
// first-unlock state is 1 while the device has not been unlocked since boot
// (the broker's initial 0 is a device in use).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"

extern const char* const KQLockStatusNotification;   // "com.orvane.mobile.cofferd.lock_status"
extern const char* const KQFirstUnlockNotification;  // "com.orvane.mobile.cofferd.first_unlock"
// The home screen's lock state (name ours): its 64-bit state is 0 while the home screen is unlocked.
extern const char* const KQHomeScreenLockStateNotification;  // "com.orvane.homescreen.lockstate"
extern const char* const KQLockStateExtendedOptionKey;  // "ExtendedDeviceLockState"
extern const char* const KQLockAssertionErrorDomain;    // "KQLockAssertionErrorDomain"
// The kind a remote peer's profile work asks for, and the only one known here.
extern const char* const KQLockAssertionKindRemoteProfile;  // "RemoteProfile"

class KQLockState {
public:
    static constexpr int32_t kUnlocked = 0;
    static constexpr int32_t kLocked = 1;
    static constexpr int32_t kNoPasscode = 3;
    static constexpr int32_t kUnlockedExtended = 6;

    static int32_t deviceLockState(const KQDictionary& options = {});
    // 1 once the device has been unlocked since it booted, else 0.
    static int32_t unlockedSinceBoot();
    static bool isUnlockedState(int32_t extendedState);
    // Class-protected data can be read: unlocked now, or unlocked since boot.
    static bool isProtectedDataAvailable();
    // The data volume uses per-file content protection (yes unless a test says otherwise).
    static bool isDeviceFormattedForContentProtection();
};

// A lock assertion keeps the data-protection keys available for up to its
// time-out after the device locks; it is released when the handle goes.
class KQLockAssertion {
public:
    // Nullptr and `error` (KQLockAssertionErrorDomain) for an unknown kind, a
    // time-out that is not positive, or when the device refuses.
    static std::unique_ptr<KQLockAssertion> create(const std::string& kind, double timeoutSeconds,
                                                   KQErrorRef* error = nullptr);
    ~KQLockAssertion();
    KQLockAssertion(const KQLockAssertion&) = delete;
    KQLockAssertion& operator=(const KQLockAssertion&) = delete;

    const std::string& kind() const { return kind_; }
    double timeoutSeconds() const { return timeout_; }

private:
    KQLockAssertion(std::string kind, double timeout) : kind_(std::move(kind)), timeout_(timeout) {}
    std::string kind_;
    double timeout_;
};
