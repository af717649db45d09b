#pragma once

// The keychain: small secrets kept for this device's users, readable only as
// each item's accessibility allows. Generic-password items so far. Calls
// answer the platform's status codes below.
//
// Items live in an SQLite file under the root with every value encrypted
// (AES-256-GCM under a per-root device key kept in its own 0600 file, folder
// 0700); tests may keep them in memory. Every change posts the system-wide
// notification KQKeychainChangedNotification.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

extern const char* const KQKeychainChangedNotification;  // "com.orvane.security.keychainchanged"
extern const char* const KQKeychainErrorDomain;          // "KQKeychainErrorDomain"

enum KQKeychainStatus : int32_t {
    KQKeychainStatusSuccess = 0,
    KQKeychainStatusIO = -36,
    KQKeychainStatusParam = -50,
    KQKeychainStatusDuplicateItem = -25299,
    KQKeychainStatusItemNotFound = -25300,
    KQKeychainStatusInteractionNotAllowed = -25308,
    KQKeychainStatusDecode = -26275,
};

enum class KQKeychainAccessibility : uint8_t {
    // Readable and writable only while the device is unlocked.
    WhenUnlocked = 1,
};

// One generic-password item; as a query, the attributes to match.
struct KQKeychainGenericPassword {
    std::string label;
    std::string accessGroup;
    std::string syncViewHint;
    bool synchronizable = false;
    KQKeychainAccessibility accessibility = KQKeychainAccessibility::WhenUnlocked;
    // An item without one has the empty account; a query without one matches every account.
    std::optional<std::string> account;
    KQData valueData;
};

class KQKeychain {
public:
    // DuplicateItem when an item of the same access group, account and
    // synchronisable flag exists (the old one stays); Param without an access group.
    static int32_t addGenericPassword(const KQKeychainGenericPassword& item);
    // The oldest item matching the query (access group, synchronisable flag,
    // and label, account and sync-view hint where given), with its data.
    static int32_t copyGenericPassword(const KQKeychainGenericPassword& query, KQKeychainGenericPassword* item);
    // Deletes every matching item; ItemNotFound when none matched.
    static int32_t deleteGenericPasswords(const KQKeychainGenericPassword& query);

    // Asks the keychain to make a secure backup; `completion` runs on `queue`
    // with nil or the error.
    static void requestSecureBackup(KQQueueRef queue, std::function<void(const KQErrorRef&)> completion);
};
