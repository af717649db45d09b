#pragma once

// The keychain: small secrets kept for this device's users, readable only as
// each item's accessibility allows. Generic-password items and key items.
// Calls answer the platform's status codes below.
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
    // Likewise, and never synchronised to another device.
    WhenUnlockedThisDeviceOnly = 2,
    // Readable whatever the lock state; never synchronised.
    AlwaysThisDeviceOnly = 3,
};

enum class KQKeychainKeyType : uint8_t { RSA = 42 };
enum class KQKeychainKeyClass : uint8_t { Public = 0, Private = 1 };

// One key item (DER bytes as its value); as a query, the attributes to match.
struct KQKeychainKey {
    std::string accessGroup;
    std::string applicationTag;
    KQKeychainKeyType keyType = KQKeychainKeyType::RSA;
    // A query without one matches either class.
    std::optional<KQKeychainKeyClass> keyClass;
    int sizeInBits = 0;
    bool permanent = false;
    // None: the keychain's default, WhenUnlocked.
    std::optional<KQKeychainAccessibility> accessibility;
    KQData keyData;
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
    // Deletes every matching item; ItemNotFound when none matched. While the
    // device is locked, InteractionNotAllowed (and nothing deleted) when a
    // matching item is not accessible then.
    static int32_t deleteGenericPasswords(const KQKeychainGenericPassword& query);

    // DuplicateItem when a key of the same access group, tag and class exists;
    // Param without an access group, a class or data.
    static int32_t addKey(const KQKeychainKey& item);
    // The oldest key matching access group, type, tag and (when given) class,
    // with its bytes: the data, and the reference the ciphers take.
    static int32_t copyKey(const KQKeychainKey& query, KQKeychainKey* item);
    // Deletes every matching key, under the same rules as deleteGenericPasswords.
    static int32_t deleteKeys(const KQKeychainKey& query);
    // An RSA pair of `bits`: the private half kept as a key item when its
    // attributes say permanent; the public half's bytes handed back, not kept.
    static int32_t generateRSAKeyPair(int bits, const KQKeychainKey& privateAttributes, KQData* publicKeyData);

    // Asks the keychain to make a secure backup; `completion` runs on `queue`
    // with nil or the error.
    static void requestSecureBackup(KQQueueRef queue, std::function<void(const KQErrorRef&)> completion);
};
