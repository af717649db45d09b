#pragma once

// The migration key's fixture: an in-memory keychain, an unlock assertion
// manager and keymaster on the engine queue, and a watch-side peer that seals
// and opens with the pads swapped.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/security/KQCrypto.h"
#include "platform/security/KQKeychainTesting.h"
#include "registry/bluetooth/KWKeychain.h"
#include "registry/bluetooth/KWKeymaster.h"
#include "registry/bluetooth/KWUnlockAssertionManager.h"
#include "registry/bluetooth/tests/KWEngineTest.h"
#include "registry/devicelink/wire/VXPBMessages.h"

// The watch: it seals with this phone's opening pad and opens with its sealing pad.
struct KWTestPeer {
    KQData key;

    std::optional<KQData> seal(const KQData& payload, KQDate date) const {
        KQData salt(KWKey::kSaltLength, 0x5a);
        auto padded = KWKey::paddedSaltForEncryption(salt, false);
        auto ciphertext = KWKey::encryptPayloadRawWithKeyBytes(payload, *padded, key, date);
        if (!ciphertext) return std::nullopt;
        auto record = VXPBBTMigrationCiphertext::init();
        record->setSalt(salt);
        record->setCiphertext(ciphertext);
        return record->data();
    }
    std::optional<KQData> open(const KQData& serialised, KQDate date) const {
        auto record = VXPBBTMigrationCiphertext::initWithData(serialised);
        if (!record || !record->ciphertext()) return std::nullopt;
        auto padded = KWKey::paddedSaltForEncryption(record->salt(), true);
        if (!padded) return std::nullopt;
        return KWKey::decryptPayloadRawWithKeyBytes(*record->ciphertext(), *padded, key, date);
    }
};

class KWMigrationKeyTest : public KWEngineTest {
protected:
    static constexpr const char* kName = "migration2";

    void SetUp() override {
        KWEngineTest::SetUp();
        KQKeychainTesting::useMemoryStore();
        // Opens the store now, so a forced random failure reaches the code under test.
        KWKeychain::retrieveKeyWithName(kName, KWKeychainGroupCurrent);
        unlockManager = onEngine([&] { return KWUnlockAssertionManager::initWithQueue(queue); });
    }
    void TearDown() override {
        onEngine([&] {
            keys.clear();
            keymaster.reset();
            unlockManager.reset();
        });
        KWEngineTest::TearDown();
    }

    void makeKeymaster(bool shouldExport, KWKeymaster::OkayToCreateKeyBlock okay = nullptr) {
        keymaster = onEngine(
            [&] { return KWKeymaster::initWithKeyName(kName, shouldExport, unlockManager, std::move(okay), queue); });
    }
    std::shared_ptr<KWKey> takeKey() {
        auto key = onEngine([&] { return keymaster->newKeyWithDelegate(owner->owner()); });
        keys.push_back(key);
        runUntilIdle();
        return key;
    }
    // Items as "account@group" lines, for the layout checks.
    static std::optional<KQData> item(const std::string& account, const char* group) {
        auto query = KWKeychain::keyAttributesWithName(account, group);
        query.account = account;
        KQKeychainGenericPassword found;
        if (KQKeychain::copyGenericPassword(query, &found) != KQKeychainStatusSuccess) return std::nullopt;
        return KQCrypto::base64Decode(std::string(found.valueData.begin(), found.valueData.end()));
    }
    static std::shared_ptr<VXPBMigrationKeyForKeychain> record(const std::string& account, const char* group) {
        auto bytes = item(account, group);
        return bytes ? VXPBMigrationKeyForKeychain::initWithData(*bytes) : nullptr;
    }

    std::shared_ptr<KWTestOwner> owner = KWTestOwner::make("key");
    std::shared_ptr<KWUnlockAssertionManager> unlockManager;
    std::shared_ptr<KWKeymaster> keymaster;
    std::vector<std::shared_ptr<KWKey>> keys;
};
