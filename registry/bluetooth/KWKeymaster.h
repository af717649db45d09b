#pragma once

// The shared migration key. The keymaster, a resource manager for one named
// key, finds it (moving older item layouts to the current one), creates it
// when it is missing and creation is allowed, and reports it available only
// while the phone is unlocked. Its resources, KWKey, seal payloads into
// salted, time-bound records and open the peer's.
//
// This phone seals with one pad and opens with the other, so it never opens
// its own records. Logs name a key only by its fingerprint and version.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQDate.h"
#include "registry/bluetooth/KWResource.h"
#include "registry/bluetooth/KWUnlockAssertionManager.h"
#include "registry/devicelink/wire/VXPBMessages.h"

class KWKeymaster;

inline constexpr const char* KWKeymasterErrorDomain = "com.orvane.veskaregistry";
inline constexpr int64_t KWKeymasterCannotCreateKeyError = 555;

class KWKey : public KWResource {
    KQ_CLASS(KWKey, KWResource)

public:
    static constexpr size_t kSaltLength = 8;
    static constexpr size_t kPadLength = 16;
    static constexpr uint32_t kDerivationRounds = 10000;
    static constexpr int64_t kSlotSeconds = 300;

    std::shared_ptr<KWKeymaster> keymaster() const;
    // Read from the keychain at every call.
    std::optional<KQData> legacyKey() const;
    // A record without key bytes when there is no item.
    std::shared_ptr<VXPBMigrationKeyForKeychain> key() const;

    // The serialised sealed record, or nil.
    std::optional<KQData> encryptPayload(const KQData& payload) const;
    // The payload, or nil.
    std::optional<KQData> decryptPayload(const KQData& record) const;
    std::optional<KQData> encryptPayloadRawWithSaltDate(const KQData& payload, const KQData& paddedSalt,
                                                       KQDate date) const;
    std::optional<KQData> decryptPayloadRawWithSaltDate(const KQData& ciphertext, const KQData& paddedSalt,
                                                       KQDate date) const;
    bool storeKey(const KQData& keyBytes) const;

    // The same with the key bytes given: what a peer holding the key does.
    static std::optional<KQData> encryptPayloadRawWithKeyBytes(const KQData& payload, const KQData& paddedSalt,
                                                               const KQData& keyBytes, KQDate date);
    // Tries the slots of the date, the one before and the one after.
    static std::optional<KQData> decryptPayloadRawWithKeyBytes(const KQData& ciphertext, const KQData& paddedSalt,
                                                               const KQData& keyBytes, KQDate date);
    // With a derived key; the salt is not used.
    static std::optional<KQData> encryptPayloadRawWithSaltKey(const KQData& payload, const KQData& paddedSalt,
                                                              const std::optional<KQData>& derivedKey);
    static std::optional<KQData> decryptPayloadRawWithSaltKey(const KQData& ciphertext, const KQData& paddedSalt,
                                                              const std::optional<KQData>& derivedKey);

    static std::optional<KQData> randomData(size_t length);
    // The salt and the sealing pad (YES) or the opening pad (NO).
    static std::optional<KQData> paddedSaltForEncryption(const std::optional<KQData>& salt, bool forEncryption);
    // A record of the bytes with a fresh positive version; nil when no random
    // bytes can be drawn.
    static std::shared_ptr<VXPBMigrationKeyForKeychain> keyFromData(const KQData& keyBytes);
    static std::optional<KQData> derivedKeyFromSalt(const KQData& password, const KQData& salt);
    static std::optional<KQData> timeDerivedKeyFrom(const KQData& keyBytes, int64_t keyIndex, const KQData& salt);
    static std::optional<KQData> timeDerivedKeyFrom(const KQData& keyBytes, int64_t keyIndex, const KQData& salt,
                                                    KQDate date);

protected:
    using KWResource::KWResource;
    friend class KWResourceManager;

private:
    // The record's key bytes, else the legacy raw key.
    std::optional<KQData> keyBytes(const char* operation) const;
};

class KWKeymaster : public KWResourceManagerOf<KWKey>, public KWResourceOwnerDelegate {
    KQ_CLASS(KWKeymaster, KWResourceManager)

public:
    using OkayToCreateKeyBlock = std::function<bool()>;

    static std::shared_ptr<KWKeymaster> initWithKeyName(std::string name, bool shouldExport,
                                                        std::shared_ptr<KWUnlockAssertionManager> unlockManager,
                                                        OkayToCreateKeyBlock okayToCreateKey, KQQueueRef queue);

    std::shared_ptr<KWKey> newKeyWithDelegate(std::weak_ptr<KWResourceOwnerDelegate> owner) {
        return newTypedResource(std::move(owner));
    }

    // Finds the key; with `allowed` older layouts move to the current one.
    std::shared_ptr<VXPBMigrationKeyForKeychain> getAndMigrateKey(bool allowed);
    // The decision step.
    void update();
    void resourceAvailabilityDidChange(const std::shared_ptr<KWResource>& resource) override;

    const std::string& name() const { return name_; }
    bool triedToCreateKey() const { return triedToCreateKey_; }
    bool noKey() const { return noKey_; }
    int keychainNotifyToken() const { return keychainNotifyToken_; }
    bool holdsKeyDistributionAssertion() const { return keyDistributionUnlockAssertion_ != nullptr; }

protected:
    KWKeymaster(KQQueueRef queue, std::string name, bool shouldExport,
                std::shared_ptr<KWUnlockAssertionManager> unlockManager, OkayToCreateKeyBlock okayToCreateKey);
    void createResource() override;
    void destroyResource() override;

private:
    void registerForKeychainNotifications();
    void unregisterForKeychainNotifications();
    void takeKeyDistributionAssertion();
    void dropKeyDistributionAssertion();
    void dropClientAssertion();

    std::string name_;
    bool shouldExportKey_;
    std::shared_ptr<KWUnlockAssertionManager> unlockManager_;
    OkayToCreateKeyBlock okayToCreateKeyBlock_;
    std::shared_ptr<KWUnlockAssertion> clientUnlockAssertion_;
    std::shared_ptr<KWUnlockAssertion> keyDistributionUnlockAssertion_;
    bool triedToCreateKey_ = false;
    bool noKey_ = false;
    int keychainNotifyToken_ = -1;
};
