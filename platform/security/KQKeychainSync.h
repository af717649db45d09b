#pragma once

// Keychain-sync views: named groups of keychain items that this device syncs
// with the user's other devices when it is a member of the view. Only the
// status query is offered so far. A change of any view's membership is
// announced by the system-wide notification below.

#include <cstdint>
#include <string>

#include "platform/core/KQError.h"

extern const char* const KQKeychainSyncViewMembershipChangedNotification;
extern const char* const KQKeychainSyncErrorDomain;  // "KQKeychainSyncErrorDomain"

enum KQKeychainSyncViewAction : int32_t {
    KQKeychainSyncViewActionQuery = 3,
};

enum KQKeychainSyncViewStatus : int32_t {
    KQKeychainSyncViewStatusMember = 1,
    KQKeychainSyncViewStatusNotMember = 2,
    KQKeychainSyncViewStatusNotInSyncCircle = 3,  // keychain syncing is off on this device
    KQKeychainSyncViewStatusError = 4,
};

// Codes of KQKeychainSyncErrorDomain.
inline constexpr int64_t KQKeychainSyncErrorUnsupportedAction = 1;
inline constexpr int64_t KQKeychainSyncErrorNoView = 2;
inline constexpr int64_t KQKeychainSyncErrorServiceUnavailable = 3;

class KQKeychainSync {
public:
    // Performs `action` on the view and answers the view's status. On failure
    // answers KQKeychainSyncViewStatusError and sets `error` (when given).
    // May take a while: call it from a queue that can wait.
    static int32_t viewStatus(const std::string& view, int32_t action, KQErrorRef* error);
};
