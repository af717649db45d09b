#pragma once

// The migration key's keychain items: generic passwords, synchronisable,
// readable only while unlocked, holding the Base64 text of their bytes.
// "migration" (or no name) stands for the items without an account, so a
// deletion with it matches every key item of the group.

#include <optional>
#include <string>

#include "platform/core/KQValue.h"
#include "platform/security/KQKeychain.h"

inline constexpr const char* KWKeychainGroupLegacy = "com.orvane.veskaregistry.migration";
inline constexpr const char* KWKeychainGroupCurrent = "com.orvane.veskaregistry.migration2";
inline constexpr const char* KWKeychainLegacyKeyName = "migration";

class KWKeychain {
public:
    KWKeychain() = delete;

    static KQKeychainGenericPassword keyAttributesWithName(const std::string& name, const std::string& group);
    static void removeKeyWithName(const std::string& name, const std::string& group);
    // A fresh key: its record under the name and its raw bytes without
    // account, both in the current group, after clearing older items.
    static bool newKeysWithName(const std::string& name);
    // NO when the keychain refuses, as for an item that already exists.
    static bool storeKeyWithData(const KQData& data, const std::string& name, const std::string& group);
    // Nil when no item matches, on a keychain error or undecodable text.
    static std::optional<KQData> retrieveKeyWithName(const std::string& name, const std::string& group);

    // What logs may show of a key: the first 6 characters of the Base64 text
    // of its SHA-256 digest.
    static std::string fingerprint(const KQData& key);
};
