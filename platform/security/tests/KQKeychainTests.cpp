/*
 * Checks the crypto helpers, the byte streams and the keychain by calling them and comparing
 * results. The crypto cases compare with fixed vectors or make round trips, and then show which
 * inputs are refused. The keychain cases build items and queries with the same small helpers, so a
 * query is an item whose value does not matter. Most of them first switch to the memory store,
 * while the two that look at the database on disk stay with the file store. Device lock state,
 * posted notification names and backup answers are scripted through the testing classes, so a case
 * must set or clear them before the step it measures.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "platform/device/KQDeviceTesting.h"
#include "platform/device/KQLockState.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/notify/KQKelpraTesting.h"
#include "platform/security/KQByteStream.h"
#include "platform/security/KQCrypto.h"
#include "platform/security/KQCryptoTesting.h"
#include "platform/security/KQKeychain.h"
#include "platform/security/KQKeychainTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Reads two digits at a time, so "6bc1" gives the bytes 0x6b and 0xc1. A last odd digit is
// dropped, and std::stoi throws on a pair that does not start with a hex digit.
KQData hex(std::string_view text) {
    KQData out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(uint8_t(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    return out;
}

// Asking for 64 bytes takes two 32-byte SHA-256 blocks, so the vector also covers the block index
// and the joining of blocks, which a 32-byte key would not.
TEST(KQCryptoAdditionsTests, PBKDF2MatchesTheStandardVector) {
    auto derived = KQCrypto::pbkdf2HMACSHA256(KQDataWithString("passwd"), KQDataWithString("salt"), 1, 64);
    ASSERT_TRUE(derived);
    EXPECT_EQ(KQDataHexString(*derived),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
              "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
    // Zero iterations must give no key at all rather than an underived one.
    EXPECT_FALSE(KQCrypto::pbkdf2HMACSHA256(KQDataWithString("p"), KQDataWithString("s"), 0, 32));
}

// The plain text is 32 bytes, two AES blocks, so the counter has to step once. Its last byte is
// ff, so the step also carries: the block ending in fdfeff is followed by one ending in fdff00.
TEST(KQCryptoAdditionsTests, CounterModeMatchesTheStandardVectorAndContinuesAcrossChunks) {
    KQData key = hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    KQData counter = hex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    KQData plain = hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    auto whole = KQAES256CounterMode::make(key.data(), key.size(), counter.data(), counter.size());
    ASSERT_NE(whole, nullptr);
    KQData a = plain;
    ASSERT_TRUE(whole->transform(a.data(), a.size()));
    EXPECT_EQ(KQDataHexString(a), "601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c5");

    // Uneven chunks give the same key stream.
    auto chunked = KQAES256CounterMode::make(key.data(), key.size(), counter.data(), counter.size());
    // The chunks are 7, 20 and 5 bytes. The first stops inside block one, the second crosses the
    // boundary at byte 16 and stops inside block two. The result matches only if the unused part
    // of a key stream block is kept between calls.
    KQData b = plain;
    ASSERT_TRUE(chunked->transform(b.data(), 7));
    ASSERT_TRUE(chunked->transform(b.data() + 7, 20));
    ASSERT_TRUE(chunked->transform(b.data() + 27, b.size() - 27));
    EXPECT_EQ(a, b);

    // A key one byte short of 32 or a counter one byte short of 16 gives a null object, so callers
    // must check the result of make before using it.
    EXPECT_EQ(KQAES256CounterMode::make(key.data(), 31, counter.data(), counter.size()), nullptr);
    EXPECT_EQ(KQAES256CounterMode::make(key.data(), key.size(), counter.data(), 15), nullptr);
}

TEST(KQCryptoAdditionsTests, Base64HasNoLineBreaksAndRefusesMalformedText) {
    // The lengths 0 to 3 and 6 cover each padding case: one byte left over gives two signs, two
    // bytes give one, and full groups of three give none.
    const std::pair<std::string, std::string> pairs[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, text] : pairs) {
        EXPECT_EQ(KQCrypto::base64Encode(KQDataWithString(plain)), text);
        EXPECT_EQ(KQCrypto::base64Decode(text), KQDataWithString(plain)) << text;
    }
    // 200 bytes become 67 groups of four, 268 characters, which is long enough for an encoder that
    // wraps its lines to show a break.
    EXPECT_EQ(KQCrypto::base64Encode(KQData(200, 0xfb)).find('\n'), std::string::npos);
    // In order: a missing padding sign, a single digit, leftover bits that are not zero, a line
    // break, padding inside a group, text after the padding, and a character outside the alphabet.
    // "Zh==" is the subtle one: it would decode to "f" like "Zg==", so accepting it would give one
    // value two spellings.
    for (const char* bad : {"Zg=", "Z===", "Zh==", "Zm9v\n", "Zm=v", "Zg==Zg==", "Zm9*"})
        EXPECT_FALSE(KQCrypto::base64Decode(bad)) << bad;
}

TEST(KQCryptoAdditionsTests, GCMOpensOnlyWhatWasSealedUnderTheSameKeyAndBinding) {
    KQData key(32, 7);
    KQData plain = KQDataWithString("secret value");
    auto sealed = KQCrypto::sealAES256GCM(key, plain, KQDataWithString("id"));
    ASSERT_TRUE(sealed);
    // Sealing adds 28 bytes, so the 12-byte text becomes 40.
    EXPECT_EQ(sealed->size(), plain.size() + 28);
    EXPECT_EQ(KQCrypto::openAES256GCM(key, *sealed, KQDataWithString("id")), plain);
    EXPECT_FALSE(KQCrypto::openAES256GCM(key, *sealed, KQDataWithString("other")));
    EXPECT_FALSE(KQCrypto::openAES256GCM(KQData(32, 8), *sealed, KQDataWithString("id")));
    // Flips one bit in the first byte, in byte 13 and in the last byte, 39. Opening must fail for
    // each, so a change is noticed wherever in the sealed data it falls.
    for (size_t i : {size_t(0), size_t(13), sealed->size() - 1}) {
        KQData tampered = *sealed;
        tampered[i] ^= 1;
        EXPECT_FALSE(KQCrypto::openAES256GCM(key, tampered, KQDataWithString("id"))) << i;
    }
    // The key must be 32 bytes; a 16-byte key is refused, not used for a weaker AES.
    EXPECT_FALSE(KQCrypto::sealAES256GCM(KQData(16, 1), plain));
}

class KQCryptoRandomTest : public KQTestEnvironment {};

// The forced failure is used up by the first draw. The second must succeed, which shows that one
// failure does not leave the generator refusing for good.
TEST_F(KQCryptoRandomTest, AForcedFailureFailsOnlyTheNextDraw) {
    KQCryptoTesting::failNextRandomDraw();
    EXPECT_FALSE(KQCrypto::secureRandomBytes(8));
    auto next = KQCrypto::secureRandomBytes(8);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->size(), 8u);
}

TEST(KQByteStreamTests, PartialAndRefusingOutputs) {
    KQData bytes = KQDataWithString("0123456789");
    KQDataInputStream in(bytes);
    uint8_t buffer[4];
    // Ten bytes read four at a time give 4, 4 and 2, then 0 for the end. A short read is therefore
    // not an error, and only 0 ends a read loop.
    EXPECT_EQ(in.read(buffer, 4), 4);
    EXPECT_EQ(in.read(buffer, 4), 4);
    EXPECT_EQ(in.read(buffer, 4), 2);
    EXPECT_EQ(in.read(buffer, 4), 0);

    // An output made with 3 takes three of the ten bytes and says so, and one made with 0 takes
    // none and returns 0, not a negative number. Writers must go by the returned count.
    KQDataOutputStream partial(3);
    EXPECT_EQ(partial.write(bytes.data(), bytes.size()), 3);
    KQDataOutputStream refusing(0);
    EXPECT_EQ(refusing.write(bytes.data(), bytes.size()), 0);
    EXPECT_TRUE(refusing.data().empty());
}

// The helpers here fix the label, view hint and synchronizable flag, so that cases differ only in
// account, value and group unless they change a field themselves.
class KQKeychainTest : public KQTestEnvironment {
protected:
    // Serves both as an item to add and as a query. Queries pass an empty value, and a missing
    // account means any account.
    static KQKeychainGenericPassword item(std::optional<std::string> account, std::string value,
                                          std::string group = "group.a") {
        KQKeychainGenericPassword i;
        i.label = "label";
        i.accessGroup = std::move(group);
        i.syncViewHint = "View";
        i.synchronizable = true;
        i.account = std::move(account);
        i.valueData = KQDataWithString(value);
        return i;
    }
    // Folds status and value into one text, so a single comparison covers both: the stored value
    // on success, otherwise the status number. Test values must not look like status numbers.
    static std::string valueOf(const KQKeychainGenericPassword& query) {
        KQKeychainGenericPassword found;
        int32_t status = KQKeychain::copyGenericPassword(query, &found);
        if (status != KQKeychainStatusSuccess) return std::to_string(status);
        return std::string(found.valueData.begin(), found.valueData.end());
    }
    // Counts from the last clearPostedNames, so a case that compares exact numbers clears the
    // names first.
    static int changesPosted() {
        auto names = KQKelpraTesting::postedNames();
        return int(std::count(names.begin(), names.end(), std::string(KQKeychainChangedNotification)));
    }
};

TEST_F(KQKeychainTest, AddRefusesAnExistingItemAndQueriesWithoutAccountMatchEveryAccount) {
    KQKeychainTesting::useMemoryStore();
    KQKelpraTesting::clearPostedNames();
    EXPECT_EQ(KQKeychain::addGenericPassword(item("one", "first")), KQKeychainStatusSuccess);
    EXPECT_EQ(KQKeychain::addGenericPassword(item("one", "second")), KQKeychainStatusDuplicateItem);
    EXPECT_EQ(KQKeychain::addGenericPassword(item(std::nullopt, "raw")), KQKeychainStatusSuccess);
    // The same account in another group is a separate item, not a duplicate.
    EXPECT_EQ(KQKeychain::addGenericPassword(item("one", "other group", "group.b")), KQKeychainStatusSuccess);
    // Three of the four adds changed the store; the refused duplicate posted nothing.
    EXPECT_EQ(changesPosted(), 3);

    EXPECT_EQ(valueOf(item("one", "")), "first");
    EXPECT_EQ(valueOf(item("", "")), "raw");       // the empty account is the item without one
    EXPECT_EQ(valueOf(item(std::nullopt, "")), "first");  // the oldest of the group
    EXPECT_EQ(valueOf(item("two", "")), std::to_string(KQKeychainStatusItemNotFound));
    // The synchronizable flag takes part in matching: the same group and account with the flag off
    // finds nothing.
    auto unsynced = item("one", "");
    unsynced.synchronizable = false;
    EXPECT_EQ(valueOf(unsynced), std::to_string(KQKeychainStatusItemNotFound));

    // One call removes both items of group.a but posts a single change, taking the count from 3 to
    // 4. The second delete below finds nothing and leaves it at 4.
    EXPECT_EQ(KQKeychain::deleteGenericPasswords(item(std::nullopt, "")), KQKeychainStatusSuccess);
    EXPECT_EQ(valueOf(item(std::nullopt, "")), std::to_string(KQKeychainStatusItemNotFound));
    EXPECT_EQ(valueOf(item("one", "", "group.b")), "other group");
    EXPECT_EQ(KQKeychain::deleteGenericPasswords(item(std::nullopt, "")), KQKeychainStatusItemNotFound);
    EXPECT_EQ(changesPosted(), 4);
    // An item must name an access group.
    EXPECT_EQ(KQKeychain::addGenericPassword(item("one", "x", "")), KQKeychainStatusParam);
}

TEST_F(KQKeychainTest, ItemsAccessibleWhenUnlockedAreRefusedWhileLockedButSyncStillArrives) {
    KQKeychainTesting::useMemoryStore();
    ASSERT_EQ(KQKeychain::addGenericPassword(item("one", "v1")), KQKeychainStatusSuccess);
    auto always = item("always", "a");
    // Being unsynchronized keeps this item out of the delete without an account below, which asks
    // for synchronizable items. That delete therefore meets only "one" and is refused because of
    // it.
    always.synchronizable = false;
    always.accessibility = KQKeychainAccessibility::AlwaysThisDeviceOnly;
    ASSERT_EQ(KQKeychain::addGenericPassword(always), KQKeychainStatusSuccess);
    // Locking comes after both adds, since an add of the default kind is refused while locked.
    KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);
    EXPECT_EQ(valueOf(item("one", "")), std::to_string(KQKeychainStatusInteractionNotAllowed));
    EXPECT_EQ(KQKeychain::addGenericPassword(item("two", "v")), KQKeychainStatusInteractionNotAllowed);
    // Deleting is refused too (the item stays); one accessible while locked goes.
    EXPECT_EQ(KQKeychain::deleteGenericPasswords(item(std::nullopt, "")), KQKeychainStatusInteractionNotAllowed);
    EXPECT_EQ(KQKeychain::deleteGenericPasswords(always), KQKeychainStatusSuccess);

    // Drops the names posted by the adds and the delete, so the one counted below comes from the
    // synced item.
    KQKelpraTesting::clearPostedNames();
    // An item arriving by sync is written in spite of the lock and replaces "v1" where a plain add
    // would report a duplicate.
    EXPECT_EQ(KQKeychainTesting::simulateSyncedItem(item("one", "v2")), KQKeychainStatusSuccess);
    EXPECT_EQ(changesPosted(), 1);
    // A device without a passcode counts as unlocked for these items, so the value written during
    // the lock can now be read.
    KQDeviceTesting::setDeviceLockState(KQLockState::kNoPasscode);
    EXPECT_EQ(valueOf(item("one", "")), "v2");
    EXPECT_EQ(valueOf(always), std::to_string(KQKeychainStatusItemNotFound));
}

// There is no useMemoryStore call here, so the items go to real files under the test root.
TEST_F(KQKeychainTest, TheFileStoreKeepsValuesEncryptedUnderAPrivateDeviceKey) {
    ASSERT_EQ(KQKeychain::addGenericPassword(item("one", "plain-secret-value")), KQKeychainStatusSuccess);
    EXPECT_EQ(valueOf(item("one", "")), "plain-secret-value");
    auto db = readFile("/var/owner/Library/Keychains/keychain.db");
    ASSERT_TRUE(db);
    // Searches the raw bytes of the database, since a read through the keychain would return the
    // value decrypted.
    EXPECT_EQ(db->find("plain-secret-value"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(pathUnderRoot("/var/owner/Library/Keychains/keychain.key").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds. The key and database must be
    // readable by the owner alone, and the directory must be closed to others as well.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    ASSERT_EQ(::stat(pathUnderRoot("/var/owner/Library/Keychains").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(pathUnderRoot("/var/owner/Library/Keychains/keychain.db").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(KQKeychainTest, AStoreUnderAnOlderLayoutsNamesIsRenamedAndKeepsItsItems) {
    ASSERT_EQ(KQKeychain::addGenericPassword(item("one", "kept")), KQKeychainStatusSuccess);
    KQKeychainKey key;
    key.accessGroup = "group.a";
    key.applicationTag = "tag";
    key.keyClass = KQKeychainKeyClass::Public;
    key.keyData = KQData{1, 2, 3};
    ASSERT_EQ(KQKeychain::addKey(key), KQKeychainStatusSuccess);
    // The store must let go of the database before its tables are renamed through a second
    // connection. The next keychain call opens it again, and that opening has to cope with the
    // other names.
    KQKeychainTesting::closeStore();

    // The same tables and columns under other names.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(pathUnderRoot("/var/owner/Library/Keychains/keychain.db").c_str(), &db), SQLITE_OK);
    // The statements run in order: the password table is renamed first, so its columns are then
    // reached through the new name. The keys table keeps its name and changes only its columns.
    const char* older =
        "ALTER TABLE passwords RENAME TO items; ALTER TABLE items RENAME COLUMN access_group TO g;"
        "ALTER TABLE items RENAME COLUMN view_hint TO v; ALTER TABLE items RENAME COLUMN protection TO p;"
        "ALTER TABLE keys RENAME COLUMN access_group TO g; ALTER TABLE keys RENAME COLUMN tag TO t;"
        "ALTER TABLE keys RENAME COLUMN key_class TO c; ALTER TABLE keys RENAME COLUMN bits TO b;";
    EXPECT_EQ(sqlite3_exec(db, older, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // Closed before the keychain opens the file again, so no second connection is in the way.
    sqlite3_close(db);

    EXPECT_EQ(valueOf(item("one", "")), "kept");
    KQKeychainKey found;
    KQKeychainKey query = key;
    // With the data cleared from the query, the bytes compared below can only come from the store.
    query.keyData.clear();
    ASSERT_EQ(KQKeychain::copyKey(query, &found), KQKeychainStatusSuccess);
    EXPECT_EQ(found.keyData, key.keyData);
    // Writing must work after the renaming too, not just reading.
    EXPECT_EQ(KQKeychain::addGenericPassword(item("two", "new")), KQKeychainStatusSuccess);
}

TEST_F(KQKeychainTest, SecureBackupAnswersTheConfiguredError) {
    // Starts with an error that is neither null nor the expected one, so a callback that never ran
    // and one that passed null both fail the checks.
    KQErrorRef heard = KQError::make("unset", 0);
    KQKeychainTesting::setSecureBackupError(KQError::make("backup", 3));
    KQKeychain::requestSecureBackup(KQQueue::main(), [&](const KQErrorRef& e) { heard = e; });
    // The callback is handed to the main queue and writes to a local by reference, so the queue
    // has to be drained before the case ends.
    runUntilIdle();
    ASSERT_TRUE(heard);
    EXPECT_TRUE(heard->is("backup", 3));
    EXPECT_EQ(KQKeychainTesting::secureBackupRequests(), 1);
}

}  // namespace

namespace {

class KQKeychainKeyTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        // The base environment has to be set up before a store is chosen in it.
        KQTestEnvironment::SetUp();
        KQKeychainTesting::useMemoryStore();
    }
    // Without a class the result works as a query that matches keys of either class under the tag;
    // with class and data it is an item to add.
    static KQKeychainKey key(std::optional<KQKeychainKeyClass> keyClass = std::nullopt, KQData data = {}) {
        KQKeychainKey k;
        k.accessGroup = "group";
        k.applicationTag = "tag";
        k.keyClass = keyClass;
        k.keyData = std::move(data);
        return k;
    }
};

TEST_F(KQKeychainKeyTest, KeyItemsMatchByTagAndClassAndFollowTheirAccessibility) {
    KQData publicKey;
    KQKeychainKey privateAttributes = key();
    privateAttributes.permanent = true;
    // Only the private key is stored, under the given attributes, and the public one is handed
    // back. The later add of the public key succeeds, which shows it was not stored here.
    ASSERT_EQ(KQKeychain::generateRSAKeyPair(2048, privateAttributes, &publicKey), KQKeychainStatusSuccess);
    KQKeychainKey found;
    ASSERT_EQ(KQKeychain::copyKey(key(), &found), KQKeychainStatusSuccess);
    EXPECT_EQ(found.keyClass, KQKeychainKeyClass::Private);
    EXPECT_EQ(found.sizeInBits, 2048);
    EXPECT_TRUE(found.permanent);

    KQData plain{1, 2, 3};
    // A 2048-bit key has blocks of 2048 / 8 = 256 bytes, and the cipher text fills one whole block
    // even for three bytes of plain text.
    KQData cipher(KQCrypto::rsaBlockSize(publicKey, false));
    auto produced = KQCrypto::rsaEncryptPKCS1(publicKey, plain, cipher.data(), cipher.size());
    ASSERT_EQ(produced, 256u);
    KQData opened(cipher.size());
    auto openedLength = KQCrypto::rsaDecryptPKCS1(found.keyData, cipher, opened.data(), opened.size());
    ASSERT_EQ(openedLength, 3u);
    // The buffer was sized for a full block, so it is cut to the three bytes opened before
    // comparing.
    opened.resize(*openedLength);
    EXPECT_EQ(opened, plain);
    EXPECT_FALSE(KQCrypto::rsaDecryptPKCS1(publicKey, cipher, opened.data(), opened.size()));  // not a private key
    EXPECT_EQ(KQCrypto::rsaBlockSize(KQData{1, 2}, false), 0u);

    // The class is part of a key's identity: the public key fits beside the private one under the
    // same tag, and only a second public one is a duplicate.
    KQKeychainKey publicItem = key(KQKeychainKeyClass::Public, publicKey);
    EXPECT_EQ(KQKeychain::addKey(publicItem), KQKeychainStatusSuccess);
    EXPECT_EQ(KQKeychain::addKey(publicItem), KQKeychainStatusDuplicateItem);
    // A key with neither class nor data works as a query but cannot be added.
    EXPECT_EQ(KQKeychain::addKey(key()), KQKeychainStatusParam);

    KQDeviceTesting::setDeviceLockState(KQLockState::kLocked);  // both kept the default class
    // A null result pointer asks for the status alone.
    EXPECT_EQ(KQKeychain::copyKey(key(), nullptr),
              KQKeychainStatusInteractionNotAllowed);
    EXPECT_EQ(KQKeychain::deleteKeys(key()), KQKeychainStatusInteractionNotAllowed);
    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);

    // Without a class the delete takes both keys, so the lookup and second delete below find
    // nothing.
    EXPECT_EQ(KQKeychain::deleteKeys(key()), KQKeychainStatusSuccess);
    EXPECT_EQ(KQKeychain::copyKey(key(), nullptr),
              KQKeychainStatusItemNotFound);
    EXPECT_EQ(KQKeychain::deleteKeys(key()), KQKeychainStatusItemNotFound);
}

}  // namespace
