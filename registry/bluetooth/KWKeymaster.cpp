#include "registry/bluetooth/KWKeymaster.h"

#include <algorithm>

#include "platform/core/KQUUID.h"
#include "platform/notify/KQKelpra.h"
#include "platform/security/KQCrypto.h"
#include "platform/security/KQKeychain.h"
#include "registry/bluetooth/KWCryptStream.h"
#include "registry/bluetooth/KWKeychain.h"
#include "registry/bluetooth/KWMigrationKeyConstants.h"
#include "registry/devicelink/wire/VXPBMessages.h"

namespace {

const KQData& padBytes(bool forEncryption) {
    auto bytesOf = [](const char* uuid) {
        const auto bytes = KQUUID::initWithUUIDString(uuid)->bytes();
        return KQData(bytes.begin(), bytes.end());
    };
    static const KQData sealing = bytesOf(KWMigrationKeyConstants::kSealingPad);
    static const KQData opening = bytesOf(KWMigrationKeyConstants::kOpeningPad);
    return forEncryption ? sealing : opening;
}

// The key stream over the bytes, or nullopt with the status.
std::optional<KQData> runCryptStream(const KQData& input, const KQData& key, int* status) {
    KQDataInputStream in(input);
    KQDataOutputStream out;
    *status = KWCryptStream(in, out, key.data());
    if (*status != 0) return std::nullopt;
    return out.data();
}

}  // namespace

// --- KWKey -------------------------------------------------------------------

std::shared_ptr<KWKeymaster> KWKey::keymaster() const {
    return std::static_pointer_cast<KWKeymaster>(resourceManager());
}

std::optional<KQData> KWKey::legacyKey() const {
    return KWKeychain::retrieveKeyWithName(KWKeychainLegacyKeyName, KWKeychainGroupLegacy);
}

std::shared_ptr<VXPBMigrationKeyForKeychain> KWKey::key() const {
    auto bytes = KWKeychain::retrieveKeyWithName(keymaster()->name(), KWKeychainGroupCurrent);
    auto record = bytes ? VXPBMigrationKeyForKeychain::initWithData(*bytes) : nullptr;
    return record ? record : VXPBMigrationKeyForKeychain::init();
}

std::optional<KQData> KWKey::keyBytes(const char* operation) const {
    auto record = key();
    if (record->key() && !record->key()->empty()) return record->key();
    if (auto legacy = legacyKey()) return legacy;
    KQLogError(VXLogKWLibrary(), "%{public}@: no key", operation);
    return std::nullopt;
}

std::optional<KQData> KWKey::encryptPayload(const KQData& payload) const {
    auto keyData = keyBytes("encryptPayload:");
    if (!keyData) return std::nullopt;
    auto salt = randomData(kSaltLength);
    auto padded = paddedSaltForEncryption(salt, true);
    if (!padded) {
        KQLogError(VXLogKWLibrary(), "encryptPayload: no salt");
        return std::nullopt;
    }
    auto ciphertext = encryptPayloadRawWithKeyBytes(payload, *padded, *keyData, KQDate::now());
    if (!ciphertext) {
        KQLogError(VXLogKWLibrary(), "encryptPayload: no ciphertext");
        return std::nullopt;
    }
    auto record = VXPBBTMigrationCiphertext::init();
    record->setSalt(salt);
    record->setCiphertext(ciphertext);
    return record->data();
}

std::optional<KQData> KWKey::decryptPayload(const KQData& serialised) const {
    auto keyData = keyBytes("decryptPayload:");
    if (!keyData) return std::nullopt;
    auto record = VXPBBTMigrationCiphertext::initWithData(serialised);
    if (!record || !record->ciphertext()) {
        KQLogError(VXLogKWLibrary(), "decryptPayload: not a sealed record");
        return std::nullopt;
    }
    auto padded = paddedSaltForEncryption(record->salt(), false);
    if (!padded) {
        KQLogError(VXLogKWLibrary(), "decryptPayload: no salt");
        return std::nullopt;
    }
    return decryptPayloadRawWithKeyBytes(*record->ciphertext(), *padded, *keyData, KQDate::now());
}

std::optional<KQData> KWKey::encryptPayloadRawWithSaltDate(const KQData& payload, const KQData& paddedSalt,
                                                           KQDate date) const {
    auto keyData = keyBytes("encryptPayloadRaw:withSalt:date:");
    if (!keyData) return std::nullopt;
    return encryptPayloadRawWithKeyBytes(payload, paddedSalt, *keyData, date);
}

std::optional<KQData> KWKey::decryptPayloadRawWithSaltDate(const KQData& ciphertext, const KQData& paddedSalt,
                                                           KQDate date) const {
    auto keyData = keyBytes("decryptPayloadRaw:withSalt:date:");
    if (!keyData) return std::nullopt;
    return decryptPayloadRawWithKeyBytes(ciphertext, paddedSalt, *keyData, date);
}

std::optional<KQData> KWKey::encryptPayloadRawWithKeyBytes(const KQData& payload, const KQData& paddedSalt,
                                                           const KQData& keyData, KQDate date) {
    auto derived = timeDerivedKeyFrom(keyData, 0, paddedSalt, date);
    if (!derived) {
        KQLogError(VXLogKWLibrary(), "encryptPayloadRaw:withSalt:date: no derived key");
        return std::nullopt;
    }
    return encryptPayloadRawWithSaltKey(payload, paddedSalt, derived);
}

std::optional<KQData> KWKey::decryptPayloadRawWithKeyBytes(const KQData& ciphertext, const KQData& paddedSalt,
                                                           const KQData& keyData, KQDate date) {
    for (int64_t index : {0, -1, 1}) {
        auto derived = timeDerivedKeyFrom(keyData, index, paddedSalt, date);
        if (!derived) continue;
        if (auto payload = decryptPayloadRawWithSaltKey(ciphertext, paddedSalt, derived)) return payload;
    }
    KQLogError(VXLogKWLibrary(), "Could not decrypt and verify payload");
    return std::nullopt;
}

std::optional<KQData> KWKey::encryptPayloadRawWithSaltKey(const KQData& payload, const KQData&,
                                                          const std::optional<KQData>& derivedKey) {
    if (!derivedKey || derivedKey->size() != KQCrypto::kAES256KeyLength) {
        KQLogError(VXLogKWLibrary(), "encryptPayloadRaw:withSalt:key: no key");
        return std::nullopt;
    }
    KQData plain = payload;
    KQData digest = KQCrypto::sha256(payload);
    plain.insert(plain.end(), digest.begin(), digest.end());
    int status = 0;
    auto out = runCryptStream(plain, *derivedKey, &status);
    if (!out) KQLogError(VXLogKWLibrary(), "encryptPayloadRaw:withSalt:key: stream status %d", status);
    return out;
}

std::optional<KQData> KWKey::decryptPayloadRawWithSaltKey(const KQData& ciphertext, const KQData&,
                                                          const std::optional<KQData>& derivedKey) {
    if (!derivedKey || derivedKey->size() != KQCrypto::kAES256KeyLength) {
        KQLogError(VXLogKWLibrary(), "decryptPayloadRaw:withSalt:key: no key");
        return std::nullopt;
    }
    int status = 0;
    auto out = runCryptStream(ciphertext, *derivedKey, &status);
    if (!out || out->size() < KQCrypto::kSHA256DigestLength + 1) return std::nullopt;
    KQData payload(out->begin(), out->end() - KQCrypto::kSHA256DigestLength);
    KQData digest(out->end() - KQCrypto::kSHA256DigestLength, out->end());
    if (KQCrypto::sha256(payload) != digest) return std::nullopt;
    return payload;
}

bool KWKey::storeKey(const KQData& keyData) const {
    auto record = keyFromData(keyData);
    if (!record) {
        KQLogError(VXLogKWLibrary(), "Unable to store key: no version");
        return false;
    }
    const std::string& name = keymaster()->name();
    KWKeychain::removeKeyWithName(KWKeychainLegacyKeyName, KWKeychainGroupLegacy);
    KWKeychain::removeKeyWithName(name, KWKeychainGroupLegacy);
    KWKeychain::removeKeyWithName(name, KWKeychainGroupCurrent);
    bool raw = KWKeychain::storeKeyWithData(keyData, KWKeychainLegacyKeyName, KWKeychainGroupLegacy);
    bool stored = KWKeychain::storeKeyWithData(record->data(), name, KWKeychainGroupCurrent);
    if (!raw) KQLogError(VXLogKWLibrary(), "Unable to store key: raw key");
    if (!stored) KQLogError(VXLogKWLibrary(), "Unable to store key: key record");
    return raw && stored;
}

std::optional<KQData> KWKey::randomData(size_t length) {
    auto bytes = KQCrypto::secureRandomBytes(length);
    if (!bytes) KQLogError(VXLogKWLibrary(), "randomData: the random generator failed");
    return bytes;
}

std::optional<KQData> KWKey::paddedSaltForEncryption(const std::optional<KQData>& salt, bool forEncryption) {
    if (!salt) {
        KQLogError(VXLogKWLibrary(), "paddedSalt:forEncryption: no salt");
        return std::nullopt;
    }
    KQData padded = *salt;
    const KQData& pad = padBytes(forEncryption);
    padded.insert(padded.end(), pad.begin(), pad.end());
    if (padded.size() != salt->size() + kPadLength) return std::nullopt;
    return padded;
}

std::shared_ptr<VXPBMigrationKeyForKeychain> KWKey::keyFromData(const KQData& keyData) {
    int32_t version = 0;
    while (version <= 0) {
        auto bytes = randomData(4);
        if (!bytes) return nullptr;
        version = int32_t(uint32_t((*bytes)[0]) | uint32_t((*bytes)[1]) << 8 | uint32_t((*bytes)[2]) << 16 |
                          uint32_t((*bytes)[3]) << 24);
    }
    auto record = VXPBMigrationKeyForKeychain::init();
    record->setKey(keyData);
    record->setKeyVersion(version);
    return record;
}

std::optional<KQData> KWKey::derivedKeyFromSalt(const KQData& password, const KQData& salt) {
    if (password.size() < KQCrypto::kAES256KeyLength) {
        KQLogError(VXLogKWLibrary(), "derivedKeyFrom:salt: password too short");
        return std::nullopt;
    }
    auto derived = KQCrypto::pbkdf2HMACSHA256(password, salt, kDerivationRounds, KQCrypto::kAES256KeyLength);
    if (!derived) KQLogError(VXLogKWLibrary(), "derivedKeyFrom:salt: derivation failed");
    return derived;
}

std::optional<KQData> KWKey::timeDerivedKeyFrom(const KQData& keyData, int64_t keyIndex, const KQData& salt) {
    return timeDerivedKeyFrom(keyData, keyIndex, salt, KQDate::now());
}

std::optional<KQData> KWKey::timeDerivedKeyFrom(const KQData& keyData, int64_t keyIndex, const KQData& salt,
                                                KQDate date) {
    if (keyIndex < -1 || keyIndex > 1) {
        KQLogError(VXLogKWLibrary(), "Key index out-of-range");
        return std::nullopt;
    }
    double interval = date.timeIntervalSinceReferenceDate();
    // Earlier than one second after the reference date truncates to zero.
    uint64_t seconds = interval >= 1.0 && interval < 1.8e19 ? uint64_t(interval) : 0;
    if (seconds == 0) {
        KQLogError(VXLogKWLibrary(), "timeDerivedKeyFrom: date out of range");
        return std::nullopt;
    }
    uint64_t slot = seconds / uint64_t(kSlotSeconds) + uint64_t(keyIndex);
    KQData password(8 + keyData.size());
    for (size_t i = 0; i < 8; ++i) password[i] = uint8_t(slot >> (8 * i));
    std::copy(keyData.begin(), keyData.end(), password.begin() + 8);
    return derivedKeyFromSalt(password, salt);
}

// --- KWKeymaster ---------------------------------------------------------------

KWKeymaster::KWKeymaster(KQQueueRef queue, std::string name, bool shouldExport,
                         std::shared_ptr<KWUnlockAssertionManager> unlockManager, OkayToCreateKeyBlock okayToCreateKey)
    : KWResourceManagerOf(std::move(queue)),
      name_(std::move(name)),
      shouldExportKey_(shouldExport),
      unlockManager_(std::move(unlockManager)),
      okayToCreateKeyBlock_(std::move(okayToCreateKey)) {}

std::shared_ptr<KWKeymaster> KWKeymaster::initWithKeyName(std::string name, bool shouldExport,
                                                          std::shared_ptr<KWUnlockAssertionManager> unlockManager,
                                                          OkayToCreateKeyBlock okayToCreateKey, KQQueueRef queue) {
    std::shared_ptr<KWKeymaster> keymaster(
        new KWKeymaster(queue, std::move(name), shouldExport, std::move(unlockManager), std::move(okayToCreateKey)));
    std::weak_ptr<KWKeymaster> weak = keymaster;
    queue->async([weak] {
        if (auto self = weak.lock()) self->update();
    });
    return keymaster;
}

void KWKeymaster::createResource() {
    KWResourceManager::createResource();
    dropClientAssertion();
    clientUnlockAssertion_ = unlockManager_->newUnlockAssertionWithDelegate(kq::weakAs<KWResourceOwnerDelegate>(this));
    if (shouldExportKey_) {
        triedToCreateKey_ = false;
        if (!keyDistributionUnlockAssertion_) takeKeyDistributionAssertion();
    } else {
        triedToCreateKey_ = true;
    }
    update();
}

void KWKeymaster::destroyResource() {
    KWResourceManager::destroyResource();
    dropClientAssertion();
}

void KWKeymaster::takeKeyDistributionAssertion() {
    keyDistributionUnlockAssertion_ =
        unlockManager_->newUnlockAssertionWithDelegate(kq::weakAs<KWResourceOwnerDelegate>(this));
}

void KWKeymaster::dropKeyDistributionAssertion() {
    if (auto assertion = std::exchange(keyDistributionUnlockAssertion_, nullptr)) assertion->invalidate();
}

void KWKeymaster::dropClientAssertion() {
    if (auto assertion = std::exchange(clientUnlockAssertion_, nullptr)) assertion->invalidate();
}

void KWKeymaster::registerForKeychainNotifications() {
    if (keychainNotifyToken_ != KQKelpra::kInvalidToken) return;
    std::weak_ptr<KWKeymaster> weak = std::static_pointer_cast<KWKeymaster>(shared_from_this());
    keychainNotifyToken_ = KQKelpra::registerDispatch(KQKeychainChangedNotification, queue(), [weak](int) {
        auto self = weak.lock();
        if (!self) return;
        KQLogDefault(VXLogKWLibrary(), "Keychain changed");
        if (!self->keyDistributionUnlockAssertion_) self->takeKeyDistributionAssertion();
        self->update();
    });
    if (keychainNotifyToken_ == KQKelpra::kInvalidToken)
        KQLogError(VXLogKWLibrary(), "Failed to register for keychain change notifications");
}

void KWKeymaster::unregisterForKeychainNotifications() {
    if (keychainNotifyToken_ != KQKelpra::kInvalidToken) KQKelpra::cancel(keychainNotifyToken_);
    keychainNotifyToken_ = KQKelpra::kInvalidToken;
}

std::shared_ptr<VXPBMigrationKeyForKeychain> KWKeymaster::getAndMigrateKey(bool allowed) {
    std::shared_ptr<VXPBMigrationKeyForKeychain> record;
    if (auto current = KWKeychain::retrieveKeyWithName(name_, KWKeychainGroupCurrent)) {
        record = VXPBMigrationKeyForKeychain::initWithData(*current);
    } else if (auto old = KWKeychain::retrieveKeyWithName(name_, KWKeychainGroupLegacy)) {
        if (allowed) KWKeychain::storeKeyWithData(*old, name_, KWKeychainGroupCurrent);
        record = VXPBMigrationKeyForKeychain::initWithData(*old);
    }
    if (allowed) {
        KWKeychain::removeKeyWithName(name_, KWKeychainGroupLegacy);
        // Only the raw key newKeysWithName writes has the empty account; the
        // name would match every account of the group.
        auto raw = KWKeychain::keyAttributesWithName(KWKeychainLegacyKeyName, KWKeychainGroupCurrent);
        raw.account = "";
        KQKeychain::deleteGenericPasswords(raw);
    }
    if (!record) {
        if (auto legacy = KWKeychain::retrieveKeyWithName(KWKeychainLegacyKeyName, KWKeychainGroupLegacy)) {
            record = KWKey::keyFromData(*legacy);
            if (record && allowed && !KWKeychain::storeKeyWithData(record->data(), name_, KWKeychainGroupCurrent))
                KQLogError(VXLogKWLibrary(), "Found old key; unable to store key with version");
        }
    }
    return record;
}

void KWKeymaster::update() {
    if (triedToCreateKey_) {
        dropKeyDistributionAssertion();
    } else if (keyDistributionUnlockAssertion_ &&
               keyDistributionUnlockAssertion_->availability() == KWResourceAvailability::ResourceIsAvailable) {
        registerForKeychainNotifications();
        bool allowed = okayToCreateKeyBlock_ ? okayToCreateKeyBlock_() : true;
        auto record = getAndMigrateKey(allowed);
        bool hasKey = record && record->key() && !record->key()->empty();
        if (hasKey)
            KQLogDefault(VXLogKWLibrary(), "Key %{public}@ version %x", KWKeychain::fingerprint(*record->key()),
                         static_cast<uint32_t>(record->keyVersion()));
        else
            KQLogDefault(VXLogKWLibrary(), "Could not retrieve key");
        if (hasKey) {
            unregisterForKeychainNotifications();
            triedToCreateKey_ = true;
        } else if (allowed) {
            if (!KWKeychain::newKeysWithName(name_)) {
                KQLogError(VXLogKWLibrary(), "Failed to create key %{public}@", name_);
                noKey_ = true;
            }
            triedToCreateKey_ = true;
            unregisterForKeychainNotifications();
        } else {
            KQLogDefault(VXLogKWLibrary(), "Not allowed to create key");
        }
        dropKeyDistributionAssertion();
    }

    if (noKey_) {
        setAvailabilityWithError(KWResourceAvailability::ResourceWillNotBecomeAvailable,
                                 KQError::make(KWKeymasterErrorDomain, KWKeymasterCannotCreateKeyError,
                                               {{KQLocalizedDescriptionKey, "Can't create key"}}));
        dropClientAssertion();
        return;
    }
    if (keyDistributionUnlockAssertion_ || !triedToCreateKey_) return;
    if (!clientUnlockAssertion_) {
        setAvailabilityWithError(KWResourceAvailability::ResourceIsBecomingAvailable, nullptr);
        return;
    }
    switch (clientUnlockAssertion_->availability()) {
    case KWResourceAvailability::ResourceIsAvailable:
        setAvailabilityWithError(KWResourceAvailability::ResourceIsAvailable, nullptr);
        break;
    case KWResourceAvailability::ResourceWillNotBecomeAvailable:
        setAvailabilityWithError(KWResourceAvailability::ResourceWillNotBecomeAvailable,
                                 clientUnlockAssertion_->error());
        break;
    default:
        setAvailabilityWithError(KWResourceAvailability::ResourceIsBecomingAvailable, nullptr);
        break;
    }
}

void KWKeymaster::resourceAvailabilityDidChange(const std::shared_ptr<KWResource>&) { update(); }
