#include <gtest/gtest.h>

#include <string>

#include "platform/core/KQUUID.h"

#include "platform/device/KQDeviceTesting.h"
#include "platform/security/KQCryptoTesting.h"
#include "registry/bluetooth/KWCryptStream.h"
#include "registry/bluetooth/KWMigrationKeyConstants.h"
#include "registry/bluetooth/tests/KWMigrationTestSupport.h"

namespace {

KQData patterned(size_t length) {
    KQData out(length);
    for (size_t i = 0; i < length; ++i) out[i] = uint8_t(i * 31 + 7);
    return out;
}

TEST(KWCryptStreamTests, LongPayloadsRunAcrossChunksAndPartialWritesAndRoundTrip) {
    const KQData key(32, 0x42);
    const KQData plain = patterned(2 * KWCryptStreamChunkLength + 1234);

    KQDataInputStream in(plain);
    KQDataOutputStream partial(1000);
    ASSERT_EQ(KWCryptStream(in, partial, key.data()), 0);
    ASSERT_EQ(partial.data().size(), plain.size());

    // One continued key stream under the fixed counter block.
    const auto& counter = KWMigrationKeyConstants::kInitialCounterBlock;
    KQData expected = plain;
    KQAES256CounterMode::make(key.data(), key.size(), counter.data(), counter.size())
        ->transform(expected.data(), expected.size());
    EXPECT_EQ(partial.data(), expected);

    KQDataInputStream back(partial.data());
    KQDataOutputStream out;
    ASSERT_EQ(KWCryptStream(back, out, key.data()), 0);
    EXPECT_EQ(out.data(), plain);

    KQDataInputStream again(plain);
    KQDataOutputStream refusing(0);
    EXPECT_EQ(KWCryptStream(again, refusing, key.data()), KWCryptStreamIOError);
}

class KWTimeSlotKeyTest : public KWEngineTest {};

TEST_F(KWTimeSlotKeyTest, DerivesFromTheSlotAndKeyOverThePaddedSalt) {
    const KQData key = patterned(32);
    const KQData salt = *KWKey::paddedSaltForEncryption(KQData(8, 1), true);
    ASSERT_EQ(salt.size(), 24u);
    const auto pad = KQUUID::initWithUUIDString(KWMigrationKeyConstants::kSealingPad)->bytes();
    EXPECT_EQ(KQData(salt.begin() + 8, salt.end()), KQData(pad.begin(), pad.end()));
    const double seconds = 788918400 + 299.9;  // slot 2629728
    KQDate date = KQDate::dateWithTimeIntervalSinceReferenceDate(seconds);

    for (int64_t index : {-1, 0, 1}) {
        uint64_t slot = 2629728 + uint64_t(index);
        KQData password(8);
        for (int i = 0; i < 8; ++i) password[i] = uint8_t(slot >> (8 * i));
        password.insert(password.end(), key.begin(), key.end());
        auto expected = KQCrypto::pbkdf2HMACSHA256(password, salt, 10000, 32);
        EXPECT_EQ(KWKey::timeDerivedKeyFrom(key, index, salt, date), expected) << index;
    }

    struct Case {
        int64_t index;
        double seconds;
        size_t keyLength;
        bool derives;
    } const cases[] = {
        {2, seconds, 32, false},  {-2, seconds, 32, false}, {0, 0.999, 32, false}, {0, -5000, 32, false},
        {0, 1.0, 32, true},       {0, seconds, 23, false},  {0, seconds, 24, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KWKey::timeDerivedKeyFrom(patterned(c.keyLength), c.index, salt,
                                            KQDate::dateWithTimeIntervalSinceReferenceDate(c.seconds))
                      .has_value(),
                  c.derives)
            << c.index << " " << c.seconds << " " << c.keyLength;
    EXPECT_TRUE(log().containsLine("Key index out-of-range"));
}

TEST_F(KWMigrationKeyTest, APeerOpensWhatThisPhoneSealsWithinOneSlotAndThePhoneNotItsOwn) {
    makeKeymaster(true);
    auto key = takeKey();
    ASSERT_EQ(key->availability(), KWResourceAvailability::ResourceIsAvailable);
    KWTestPeer peer{*key->key()->key()};
    const KQData payload = KQDataWithString("the watch's pairing record");
    const double now = KQDate::now().timeIntervalSinceReferenceDate();  // the start of a slot

    auto sealed = key->encryptPayload(payload);
    ASSERT_TRUE(sealed);
    // Offsets from the start of slot s: s - 1, s + 1, s + 2 and s - 2.
    const std::pair<double, bool> opens[] = {{-300, true}, {599, true}, {600, false}, {-301, false}};
    for (const auto& [offset, expected] : opens)
        EXPECT_EQ(peer.open(*sealed, KQDate::dateWithTimeIntervalSinceReferenceDate(now + offset)).has_value(), expected)
            << offset;
    EXPECT_EQ(peer.open(*sealed, KQDate::now()), payload);

    // What the peer sealed two slots away does not open here.
    for (const auto& [offset, expected] : opens) {
        auto fromPeer = peer.seal(payload, KQDate::dateWithTimeIntervalSinceReferenceDate(now + offset));
        EXPECT_EQ(key->decryptPayload(*fromPeer).has_value(), expected) << offset;
    }
    EXPECT_FALSE(key->decryptPayload(*sealed));
    EXPECT_TRUE(log().contains("Could not decrypt and verify payload"));
}

TEST_F(KWMigrationKeyTest, AnyChangedByteTheEmptyPayloadAndAFailedDrawGiveNil) {
    makeKeymaster(true);
    auto key = takeKey();
    KWTestPeer peer{*key->key()->key()};
    auto sealed = key->encryptPayload(patterned(40));
    auto record = VXPBBTMigrationCiphertext::initWithData(*sealed);
    ASSERT_EQ(record->salt()->size(), 8u);
    ASSERT_EQ(record->ciphertext()->size(), 72u);
    // Salt bytes, payload bytes and digest bytes.
    for (auto [salt, index] : {std::pair{true, 0}, {true, 7}, {false, 0}, {false, 39}, {false, 40}, {false, 71}}) {
        auto changed = VXPBBTMigrationCiphertext::initWithData(*sealed);
        KQData bytes = salt ? *changed->salt() : *changed->ciphertext();
        bytes[size_t(index)] ^= 0x01;
        salt ? changed->setSalt(bytes) : changed->setCiphertext(bytes);
        EXPECT_FALSE(peer.open(changed->data(), KQDate::now())) << salt << " " << index;
    }

    auto empty = VXPBBTMigrationCiphertext::initWithData(*key->encryptPayload({}));
    EXPECT_EQ(empty->ciphertext()->size(), 32u);
    EXPECT_FALSE(peer.open(empty->data(), KQDate::now()));

    KQCryptoTesting::failNextRandomDraw();
    EXPECT_FALSE(key->encryptPayload(patterned(4)));
}

TEST_F(KWMigrationKeyTest, WithoutAnyKeyNothingSealsAndTheLegacyKeyServesAlone) {
    makeKeymaster(false);
    auto key = takeKey();
    EXPECT_FALSE(key->encryptPayload(patterned(4)));
    EXPECT_FALSE(key->key()->key());

    const KQData legacy = patterned(32);
    ASSERT_TRUE(KWKeychain::storeKeyWithData(legacy, KWKeychainLegacyKeyName, KWKeychainGroupLegacy));
    auto sealed = key->encryptPayload(patterned(4));
    ASSERT_TRUE(sealed);
    EXPECT_EQ(KWTestPeer{legacy}.open(*sealed, KQDate::now()), patterned(4));
}

TEST_F(KWMigrationKeyTest, KeychainLayoutsMoveToTheCurrentGroup) {
    makeKeymaster(true);
    // An existing item is kept.
    ASSERT_TRUE(KWKeychain::storeKeyWithData(patterned(3), kName, KWKeychainGroupCurrent));
    EXPECT_FALSE(KWKeychain::storeKeyWithData(patterned(5), kName, KWKeychainGroupCurrent));
    EXPECT_EQ(KWKeychain::retrieveKeyWithName(kName, KWKeychainGroupCurrent), patterned(3));
    KWKeychain::removeKeyWithName(kName, KWKeychainGroupCurrent);

    // The legacy raw key becomes a versioned record under the name.
    const KQData legacy = patterned(32);
    ASSERT_TRUE(KWKeychain::storeKeyWithData(legacy, KWKeychainLegacyKeyName, KWKeychainGroupLegacy));
    auto found = onEngine([&] { return keymaster->getAndMigrateKey(true); });
    ASSERT_TRUE(found);
    EXPECT_EQ(found->key(), legacy);
    EXPECT_GT(found->keyVersion(), 0);
    auto stored = record(kName, KWKeychainGroupCurrent);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->key(), legacy);
    EXPECT_EQ(stored->keyVersion(), found->keyVersion());

    // A record in the old group moves, and the old copy and the current raw key go.
    KWKeychain::removeKeyWithName(KWKeychainLegacyKeyName, KWKeychainGroupCurrent);
    auto old = KWKey::keyFromData(patterned(32));
    ASSERT_TRUE(KWKeychain::storeKeyWithData(old->data(), kName, KWKeychainGroupLegacy));
    ASSERT_TRUE(KWKeychain::storeKeyWithData(patterned(32), "", KWKeychainGroupCurrent));
    EXPECT_EQ(onEngine([&] { return keymaster->getAndMigrateKey(true); })->keyVersion(), old->keyVersion());
    EXPECT_EQ(record(kName, KWKeychainGroupCurrent)->keyVersion(), old->keyVersion());
    EXPECT_FALSE(item(kName, KWKeychainGroupLegacy));
    EXPECT_FALSE(item("", KWKeychainGroupCurrent));

    // Not allowed: found, but nothing changes.
    KWKeychain::removeKeyWithName(KWKeychainLegacyKeyName, KWKeychainGroupCurrent);
    ASSERT_TRUE(KWKeychain::storeKeyWithData(old->data(), kName, KWKeychainGroupLegacy));
    EXPECT_TRUE(onEngine([&] { return keymaster->getAndMigrateKey(false); }));
    EXPECT_FALSE(item(kName, KWKeychainGroupCurrent));
    EXPECT_TRUE(item(kName, KWKeychainGroupLegacy));
}

TEST_F(KWMigrationKeyTest, NewKeysReplaceTheThreeItemSetsAndStoreKeyWritesBothItems) {
    for (auto [account, group] : {std::pair{kName, KWKeychainGroupLegacy}, {"other", KWKeychainGroupLegacy},
                                  {"", KWKeychainGroupLegacy}, {kName, KWKeychainGroupCurrent},
                                  {"other", KWKeychainGroupCurrent}})
        ASSERT_TRUE(KWKeychain::storeKeyWithData(patterned(9), account, group)) << account << group;
    ASSERT_TRUE(KWKeychain::newKeysWithName(kName));
    for (const char* account : {kName, "other", ""}) EXPECT_FALSE(item(account, KWKeychainGroupLegacy)) << account;
    EXPECT_EQ(item("other", KWKeychainGroupCurrent), patterned(9));
    auto fresh = record(kName, KWKeychainGroupCurrent);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->key()->size(), 32u);
    EXPECT_EQ(item("", KWKeychainGroupCurrent), fresh->key());
    // Only the fingerprint and version reach the log.
    EXPECT_TRUE(log().contains(KWKeychain::fingerprint(*fresh->key())));
    EXPECT_FALSE(log().contains(KQCrypto::base64Encode(*fresh->key())));

    makeKeymaster(false);
    auto key = takeKey();
    ASSERT_TRUE(key->storeKey(patterned(32)));
    EXPECT_EQ(item("", KWKeychainGroupLegacy), patterned(32));
    EXPECT_EQ(record(kName, KWKeychainGroupCurrent)->key(), patterned(32));
}

TEST_F(KWMigrationKeyTest, TheKeymasterIdlesUntilTheFirstKeyThenCreatesTheMissingKey) {
    makeKeymaster(true);
    runUntilIdle();
    EXPECT_EQ(keymaster->availability(), KWResourceAvailability::ResourceIsBecomingAvailable);
    EXPECT_FALSE(record(kName, KWKeychainGroupCurrent));
    EXPECT_EQ(KQDeviceTesting::grantedLockAssertions(), 0);

    auto key = takeKey();
    EXPECT_EQ(key->availability(), KWResourceAvailability::ResourceIsAvailable);
    EXPECT_EQ(owner->take(), (KWEvents{"key availability 1"}));
    EXPECT_TRUE(record(kName, KWKeychainGroupCurrent));
    EXPECT_TRUE(keymaster->triedToCreateKey());
    EXPECT_FALSE(keymaster->holdsKeyDistributionAssertion());
    EXPECT_EQ(keymaster->keychainNotifyToken(), -1);

    // Locking follows through the client assertion.
    KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);
    runUntilIdle();
    EXPECT_EQ(key->availability(), KWResourceAvailability::ResourceIsBecomingAvailable);
}

TEST_F(KWMigrationKeyTest, AKeyWantedWhileLockedIsLookedForAtTheUnlock) {
    KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);
    makeKeymaster(true);
    auto key = takeKey();
    EXPECT_EQ(key->availability(), KWResourceAvailability::ResourceIsBecomingAvailable);
    EXPECT_TRUE(keymaster->holdsKeyDistributionAssertion());
    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    runUntilIdle();
    EXPECT_EQ(key->availability(), KWResourceAvailability::ResourceIsAvailable);
    EXPECT_TRUE(record(kName, KWKeychainGroupCurrent));
}

TEST_F(KWMigrationKeyTest, NotAllowedToCreateItWaitsForTheKeyToArriveBySync) {
    makeKeymaster(true, [] { return false; });
    auto key = takeKey();
    EXPECT_EQ(key->availability(), KWResourceAvailability::ResourceIsBecomingAvailable);
    EXPECT_TRUE(log().contains("Not allowed to create key"));
    EXPECT_NE(keymaster->keychainNotifyToken(), -1);
    EXPECT_FALSE(record(kName, KWKeychainGroupCurrent));

    // An unrelated change: tried again, still nothing.
    KQKeychainTesting::simulateSyncedItem(KWKeychain::keyAttributesWithName("other", KWKeychainGroupCurrent));
    runUntilIdle();
    EXPECT_EQ(log().count("Not allowed to create key"), 2u);
    EXPECT_EQ(key->availability(), KWResourceAvailability::ResourceIsBecomingAvailable);

    auto synced = KWKeychain::keyAttributesWithName(kName, KWKeychainGroupCurrent);
    std::string text = KQCrypto::base64Encode(KWKey::keyFromData(patterned(32))->data());
    synced.valueData.assign(text.begin(), text.end());
    KQKeychainTesting::simulateSyncedItem(synced);
    runUntilIdle();
    EXPECT_EQ(key->availability(), KWResourceAvailability::ResourceIsAvailable);
    EXPECT_EQ(keymaster->keychainNotifyToken(), -1);
}

TEST_F(KWMigrationKeyTest, AFailedCreationIsStickyWithCode555) {
    makeKeymaster(true);
    KQCryptoTesting::failNextRandomDraw();
    auto key = takeKey();
    ASSERT_EQ(key->availability(), KWResourceAvailability::ResourceWillNotBecomeAvailable);
    ASSERT_TRUE(key->error());
    EXPECT_TRUE(key->error()->is("com.orvane.veskaregistry", 555));
    EXPECT_EQ(key->error()->localizedDescription(), "Can't create key");
    KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);
    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    runUntilIdle();
    EXPECT_EQ(key->availability(), KWResourceAvailability::ResourceWillNotBecomeAvailable);
}

TEST_F(KWMigrationKeyTest, WithExportOffItOnlyFollowsTheLockState) {
    makeKeymaster(false);
    auto key = takeKey();
    EXPECT_EQ(key->availability(), KWResourceAvailability::ResourceIsAvailable);
    EXPECT_FALSE(record(kName, KWKeychainGroupCurrent));
    KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);
    runUntilIdle();
    EXPECT_EQ(key->availability(), KWResourceAvailability::ResourceIsBecomingAvailable);
    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlockedExtended);
    runUntilIdle();
    EXPECT_EQ(key->availability(), KWResourceAvailability::ResourceIsAvailable);
    EXPECT_EQ(owner->take(), (KWEvents{"key availability 1", "key availability 0", "key availability 1"}));
    EXPECT_FALSE(record(kName, KWKeychainGroupCurrent));
}

}  // namespace
