#pragma once

// Test face of the keychain.

#include <cstdint>

#include "platform/core/KQError.h"
#include "platform/security/KQKeychain.h"

namespace KQKeychainTesting {

// Keeps items in memory from now to the end of the test.
void useMemoryStore();
// Closes the open store; the next call opens its file again.
void closeStore();
// The item arrives from another device by keychain sync: stored whatever the
// lock state (an item of the same identity is replaced), and the change posted.
int32_t simulateSyncedItem(const KQKeychainGenericPassword& item);
// What the next secure-backup requests answer, and how many were made.
void setSecureBackupError(KQErrorRef error);
int secureBackupRequests();

}  // namespace KQKeychainTesting
