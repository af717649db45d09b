/*
 * Turns each request into keychain calls on items found by access group and label. A key pair is
 * two items under one tag, and encryption and decryption share one routine that picks the half by
 * direction. Passcode blobs are separate generic passwords, replaced only while the device is
 * unlocked. Storing under a label in use means deleting the old item and then adding the new one.
 */
#include "twinunlock/core/XQKeyStore.h"

#include "platform/device/KQLockState.h"
#include "platform/security/KQCrypto.h"

// Without a class the attributes stand for both halves of a pair, which lets one delete clear a
// label. Lookups and stores pass the class they mean.
KQKeychainKey XQKeyStore::keyAttributes(const std::string& label, std::optional<KQKeychainKeyClass> keyClass) {
    KQKeychainKey key;
    key.accessGroup = XQKeychainAccessGroup;
    key.applicationTag = label;
    key.keyType = KQKeychainKeyType::RSA;
    key.keyClass = keyClass;
    return key;
}

std::optional<KQData> XQKeyStore::newKeyWithLabel(const std::string& label, bool allowAccessWhenLocked) {
    // Both old halves go first, so a new private key does not end up beside an old public one.
    // From here on a failure returns nothing and the earlier pair is gone.
    KQKeychain::deleteKeys(keyAttributes(label, std::nullopt));
    KQKeychainKey privateAttributes = keyAttributes(label, KQKeychainKeyClass::Private);
    privateAttributes.permanent = true;
    if (allowAccessWhenLocked) privateAttributes.accessibility = KQKeychainAccessibility::AlwaysThisDeviceOnly;
    KQData publicKey;
    if (KQKeychain::generateRSAKeyPair(XQKeySizeInBits, privateAttributes, &publicKey) != KQKeychainStatusSuccess)
        return std::nullopt;
    // The permanent flag makes key generation store the private half; the public half comes back
    // as bytes and needs its own item for later lookups to find it.
    KQKeychainKey publicItem = keyAttributes(label, KQKeychainKeyClass::Public);
    publicItem.sizeInBits = XQKeySizeInBits;
    publicItem.keyData = publicKey;
    if (KQKeychain::addKey(publicItem) != KQKeychainStatusSuccess) return std::nullopt;
    // Reads the public key back, so the caller gets the bytes as the keychain holds them.
    KQKeychainKey stored;
    if (KQKeychain::copyKey(keyAttributes(label, KQKeychainKeyClass::Public), &stored) != KQKeychainStatusSuccess)
        return std::nullopt;
    return stored.keyData;
}

void XQKeyStore::storeEncryptionKey(const KQData& publicKey, const std::string& label, bool allowAccessWhenLocked) {
    // The Public class limits the deletion below to that half; a private key under the same label
    // stays.
    KQKeychainKey item = keyAttributes(label, KQKeychainKeyClass::Public);
    if (allowAccessWhenLocked) item.accessibility = KQKeychainAccessibility::AlwaysThisDeviceOnly;
    KQKeychain::deleteKeys(item);
    item.keyData = publicKey;
    KQKeychain::addKey(item);
}

bool XQKeyStore::hasKeyWithLabel(const std::string& label, bool isPublic) {
    return KQKeychain::copyKey(keyAttributes(label, isPublic ? KQKeychainKeyClass::Public : KQKeychainKeyClass::Private),
                               nullptr) == KQKeychainStatusSuccess;
}

void XQKeyStore::deleteKeyWithLabel(const std::string& label) { KQKeychain::deleteKeys(keyAttributes(label, std::nullopt)); }

std::optional<KQData> XQKeyStore::getEncryptionKeyWithLabel(const std::string& label) {
    KQKeychainKey found;
    if (KQKeychain::copyKey(keyAttributes(label, KQKeychainKeyClass::Public), &found) != KQKeychainStatusSuccess)
        return std::nullopt;
    return found.keyData;
}

// Encrypting takes the public half and decrypting the private one, so a label that holds only a
// stored public key can encrypt but not decrypt.
std::optional<KQData> XQKeyStore::runCipher(const KQData& blob, const std::string& label, bool encrypt) {
    KQKeychainKey key;
    if (blob.empty() ||
        KQKeychain::copyKey(keyAttributes(label, encrypt ? KQKeychainKeyClass::Public : KQKeychainKeyClass::Private),
                            &key) != KQKeychainStatusSuccess)
        return std::nullopt;
    size_t blockSize = KQCrypto::rsaBlockSize(key.keyData, !encrypt);
    // One RSA block is the limit: 2048 bits make 256 bytes, so a 300-byte blob is refused. PKCS#1
    // v1.5 padding needs 11 of them, so plaintexts of 246 to 256 bytes pass here and depend on the
    // result check below.
    if (blockSize < blob.size()) return std::nullopt;
    // Ciphertext fills a whole block and plaintext is shorter than its ciphertext, so these sizes
    // suffice. The resize then trims the rest, for example from 256 bytes to a 64-byte plaintext.
    KQData output(encrypt ? blockSize : blob.size());
    auto produced = encrypt ? KQCrypto::rsaEncryptPKCS1(key.keyData, blob, output.data(), output.size())
                            : KQCrypto::rsaDecryptPKCS1(key.keyData, blob, output.data(), output.size());
    if (!produced) return std::nullopt;
    output.resize(*produced);
    return output;
}

std::optional<KQData> XQKeyStore::encryptBlob(const KQData& blob, const std::string& label) {
    return runCipher(blob, label, true);
}

std::optional<KQData> XQKeyStore::decryptBlob(const KQData& blob, const std::string& label) {
    return runCipher(blob, label, false);
}

KQKeychainGenericPassword XQKeyStore::attributesForPasscodeBlobWithLabel(const std::string& label) {
    KQKeychainGenericPassword item;
    item.label = label;
    // The keychain's generic passwords name their service through the account.
    item.account = XQPasscodeBlobService;
    item.accessGroup = XQKeychainAccessGroup;
    return item;
}

bool XQKeyStore::storePasscodeBlob(const KQData& blob, const std::string& label) {
    // The new item could not be added while locked: keep the old one rather than lose both.
    if (!KQLockState::isUnlockedState(KQLockState::deviceLockState({{KQLockStateExtendedOptionKey, true}})))
        return false;
    KQKeychainGenericPassword item = attributesForPasscodeBlobWithLabel(label);
    // Runs before the value and accessibility are set, so the old item is matched by label,
    // account and access group alone.
    KQKeychain::deleteGenericPasswords(item);
    item.valueData = blob;
    item.accessibility = KQKeychainAccessibility::WhenUnlockedThisDeviceOnly;
    return KQKeychain::addGenericPassword(item) == KQKeychainStatusSuccess;
}

// A missing blob and a keychain refusal, such as on a locked device, both come back as no value,
// so the caller cannot tell them apart.
std::optional<KQData> XQKeyStore::getPasscodeBlobWithLabel(const std::string& label) {
    KQKeychainGenericPassword found;
    if (KQKeychain::copyGenericPassword(attributesForPasscodeBlobWithLabel(label), &found) != KQKeychainStatusSuccess)
        return std::nullopt;
    return found.valueData;
}

void XQKeyStore::deletePasscodeBlobWithLabel(const std::string& label) {
    KQKeychain::deleteGenericPasswords(attributesForPasscodeBlobWithLabel(label));
}
