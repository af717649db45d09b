/*
 * Tests a key-value store that keeps each entry as a row of a named table in a JYWSQFile. The
 * fixture opens one file and adds a store to it, and the tests then set values and read them back
 * through typed getters. Each getter takes a default for a missing key, which must stay distinct
 * from a stored NULL.
 */
#include "sync-support/tests/SQLTestSupport.h"

namespace {

class JYWSQKeyValueStoreTest : public SQLTest {
protected:
    void SetUp() override {
        SQLTest::SetUp();
        file = JYWSQFile::initWithPath(dbPath());
        store = addStore(file);
    }
    // The store goes first, then the file, and both before the base fixture is taken down.
    void TearDown() override {
        store.reset();
        file.reset();
        SQLTest::TearDown();
    }
    std::shared_ptr<JYWSQFile> file;
    std::shared_ptr<JYWSQKeyValueStore> store;
};

TEST_F(JYWSQKeyValueStoreTest, OnlyPlainIdentifiersNameATable) {
    for (const char* good : {"tinyStore", "_SQ_Versions", "a1_b2"})
        EXPECT_NE(JYWSQKeyValueStore::initWithName(good), nullptr) << good;
    // The name becomes part of the SQL text, as the statements below show, so anything but a plain
    // identifier is refused. SQLite also reserves names that start with sqlite_, in any letter
    // case.
    for (const char* bad : {"", "a b", "t; drop table tinyStore", "1abc", "x\"y", "sqlite_master", "SQLITE_x",
                            "na\xc3\xafve", "t--"})
        EXPECT_EQ(JYWSQKeyValueStore::initWithName(bad), nullptr) << bad;

    auto named = JYWSQKeyValueStore::initWithName("prefs");
    EXPECT_EQ(named->instanceName(), "JYWSQKeyValueStore:prefs");
    EXPECT_EQ(named->selectStatement(), "select value from prefs where key = ?");
    EXPECT_EQ(named->insertStatement(), "insert or replace into prefs (key, value) values (?, ?)");
}

TEST_F(JYWSQKeyValueStoreTest, MissingKeysGiveTheDefaults) {
    EXPECT_EQ(store->getIntegerForKeyDefault("none", 42), 42);
    EXPECT_EQ(store->getDoubleForKeyDefault("none", 1.5), 1.5);
    EXPECT_EQ(store->getStringForKeyDefault("none", "d"), "d");
    EXPECT_EQ(store->getStringForKeyDefault("none", std::nullopt), std::nullopt);
    EXPECT_EQ(store->getDataForKeyDefault("none", KQData{1}), KQData{1});
}

TEST_F(JYWSQKeyValueStoreTest, ValuesRoundTripAndReplace) {
    store->setIntegerForKey(INT64_MIN, "i");
    // -0.125 is exact in binary, so the comparison after the round trip can be exact too.
    store->setDoubleForKey(-0.125, "d");
    store->setStringForKey("ünïcode 'quoted'", "s");
    store->setDataForKey(KQData{0, 1, 2, 0xff}, "b");
    store->setDataForKey(KQData{}, "empty");
    EXPECT_EQ(store->getIntegerForKeyDefault("i", 0), INT64_MIN);
    EXPECT_EQ(store->getDoubleForKeyDefault("d", 0), -0.125);
    EXPECT_EQ(store->getStringForKeyDefault("s", std::nullopt), "ünïcode 'quoted'");
    EXPECT_EQ(store->getDataForKeyDefault("b", std::nullopt), (KQData{0, 1, 2, 0xff}));
    EXPECT_EQ(store->getDataForKeyDefault("empty", std::nullopt), KQData{});

    // The key is already there, so its row is replaced and the count below stays at 1.
    store->setIntegerForKey(42, "i");
    EXPECT_EQ(store->getStringForKeyDefault("i", std::nullopt), "42");  // text affinity
    EXPECT_EQ(column(*file, "select count(*) from tinyStore where key = 'i'"), std::vector<std::string>{"1"});
}

TEST_F(JYWSQKeyValueStoreTest, StoredNullIsNotTheDefault) {
    store->setStringForKey(std::nullopt, "s");
    store->setDataForKey(std::nullopt, "b");
    EXPECT_EQ(store->getStringForKeyDefault("s", "d"), std::nullopt);
    EXPECT_EQ(store->getDataForKeyDefault("b", KQData{9}), std::nullopt);
    // A row exists, so the default 7 does not apply, and SQLite reads NULL as the number 0.
    EXPECT_EQ(store->getIntegerForKeyDefault("s", 7), 0);
    EXPECT_EQ(store->getDoubleForKeyDefault("b", 7.0), 0.0);
}

TEST_F(JYWSQKeyValueStoreTest, KeysAreExactAndNeverSpliced) {
    store->setIntegerForKey(1, "Key");
    // Pasted into the query, this key would turn the condition into one that is true for every
    // row. As a bound value it matches itself alone.
    store->setIntegerForKey(2, "x' or '1'='1");
    EXPECT_EQ(store->getIntegerForKeyDefault("key", -1), -1);
    EXPECT_EQ(store->getIntegerForKeyDefault("Key", -1), 1);
    EXPECT_EQ(store->getIntegerForKeyDefault("x' or '1'='1", -1), 2);
}

TEST_F(JYWSQKeyValueStoreTest, ValuesSurviveReopening) {
    store->setStringForKey("kept", "k");
    store.reset();
    file.reset();
    // Both objects are released and the queue is drained, so the value read below has to come from
    // the database on disk.
    runUntilIdle();
    file = JYWSQFile::initWithPath(dbPath());
    store = addStore(file);
    EXPECT_EQ(store->getStringForKeyDefault("k", std::nullopt), "kept");
}

}  // namespace
