#pragma once

// The paired-unlock daemon's secrets in the keychain, all in the access group
// "com.orvane.twin-unlock": RSA key pairs under a label, and passcode blobs
// (the daemon keeps one, the 64 random bytes behind the only-remote-unlock
// passcode). No state of its own; every keychain failure is nil, NO or no
// effect, and nothing secret is logged.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQValue.h"
#include "platform/security/KQKeychain.h"

inline constexpr const char* XQKeychainAccessGroup = "com.orvane.twin-unlock";
inline constexpr const char* XQPasscodeBlobService = "TwinUnlock";
inline constexpr int XQKeySizeInBits = 2048;

class XQKeyStore {
public:
    static std::shared_ptr<XQKeyStore> init() { return std::shared_ptr<XQKeyStore>(new XQKeyStore()); }

    // Replaces both halves under the label; the new public key's bytes.
    std::optional<KQData> newKeyWithLabel(const std::string& label, bool allowAccessWhenLocked);
    void storeEncryptionKey(const KQData& publicKey, const std::string& label, bool allowAccessWhenLocked);
    bool hasKeyWithLabel(const std::string& label, bool isPublic);
    void deleteKeyWithLabel(const std::string& label);
    std::optional<KQData> getEncryptionKeyWithLabel(const std::string& label);
    std::optional<KQData> encryptBlob(const KQData& blob, const std::string& label);
    std::optional<KQData> decryptBlob(const KQData& blob, const std::string& label);

    bool storePasscodeBlob(const KQData& blob, const std::string& label);
    std::optional<KQData> getPasscodeBlobWithLabel(const std::string& label);
    void deletePasscodeBlobWithLabel(const std::string& label);
    // The blob item's attributes without value and accessibility.
    static KQKeychainGenericPassword attributesForPasscodeBlobWithLabel(const std::string& label);
    static KQKeychainKey keyAttributes(const std::string& label, std::optional<KQKeychainKeyClass> keyClass);

private:
    XQKeyStore() = default;
    std::optional<KQData> runCipher(const KQData& blob, const std::string& label, bool encrypt);
};
