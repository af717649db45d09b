/*
 * Tests a dictionary kept in an SQLite file, in which an archived object and an expiry date are
 * stored under a string key. The tests work through the store's own calls and, where they need to
 * see or damage the stored form, through a second SQLite connection to the same file. The later
 * ones put a bad file, a file without the table or a directory at the path before opening, and
 * follow the recovery up to the point where the store gives up.
 */
#include "devicelink-requests/ZEKPersistentDictionary.h"

#include <sqlite3.h>

#include <filesystem>

#include "devicelink-requests/ZEKRecords.h"
#include "platform/core/KQAssert.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class ZEKPersistentDictionaryTest : public KQTestEnvironment {
protected:
    std::shared_ptr<ZEKPersistentDictionary> open(const std::string& path) {
        // The class given here is the one stored objects are decoded as. The hook counts in the
        // fixture, so the number can still be read when opening throws and no store is returned.
        return ZEKPersistentDictionary::initWithPathObjectClass(path, ZEKMessagePersistentContext::kqClass(),
                                                                {KQLogCreate("com.test.zek", "store"), [this] { ++hookRuns; }});
    }
    // The id serves as a marker to tell which stored object came back.
    static std::shared_ptr<ZEKMessagePersistentContext> context(uint16_t id) {
        auto c = ZEKMessagePersistentContext::init();
        c->messageID = id;
        return c;
    }
    // The parent folders do not exist at first. Some tests open the store without making them, so
    // creating them is part of what is checked.
    std::string path() { return pathUnderRoot("/var/owner/Library/Caches/deep/er/zek.test.db"); }
    std::vector<std::string> schema(const std::string& file) {
        sqlite3* db = nullptr;
        // A read-only connection cannot create or change the file, so a missing database is not
        // hidden by the inspection.
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* s = nullptr;
        // Ordering by rowid lists the statements as they were created: the table first, then its
        // indexes.
        sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master ORDER BY rowid", -1, &s, nullptr);
        std::vector<std::string> out;
        while (sqlite3_step(s) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        sqlite3_close(db);
        return out;
    }
    int hookRuns = 0;
};

}  // namespace

TEST_F(ZEKPersistentDictionaryTest, ANewFileGetsExactlyTheSchemaAndOneKeyKeepsOneRow) {
    auto store = open(path());
    EXPECT_EQ(schema(path()), (std::vector<std::string>{"CREATE TABLE kvs (k0 text, d0 real, v0 blob)",
                                                        "CREATE UNIQUE INDEX k0 on kvs (k0)", "CREATE INDEX d0 on kvs (d0)"}));
    store->setObjectForKeyExpires(context(1), "a", KQDate(10));
    // The second write under "a" must replace both the object and its date. The walk below
    // therefore sees one row, with id 2 and date 20.
    store->setObjectForKeyExpires(context(2), "a", KQDate(20));
    int rows = 0;
    KQDate seen;
    store->enumerateObjectsSortedByExpirationDate([&](const std::string&, const std::shared_ptr<KQObject>& o, KQDate d, bool&) {
        ++rows;
        seen = d;
        EXPECT_EQ(kq::as<ZEKMessagePersistentContext>(o)->messageID, 2);
    });
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(seen, KQDate(20));
    EXPECT_FALSE(store->objectForKey("missing"));
    // Asking for a missing key gives null and is not logged as an error.
    EXPECT_TRUE(log().linesAtLevel(KQLogLevel::Error).empty());
    store->removeObjectForKey("a");
    EXPECT_FALSE(store->objectForKey("a"));
}

TEST_F(ZEKPersistentDictionaryTest, TheWalkGoesByExpiryHonoursStopAndDropsWhatDoesNotDecode) {
    auto store = open(path());
    // The dates go in as 30, 10, 20, and the keys sort by name as ten, thirty, twenty. The
    // expected ten, twenty, thirty matches neither, so just the expiry date can produce it.
    store->setObjectForKeyExpires(context(30), "thirty", KQDate(30));
    store->setObjectForKeyExpires(context(10), "ten", KQDate(10));
    store->setObjectForKeyExpires(context(20), "twenty", KQDate(20));
    std::vector<std::string> keys;
    store->enumerateObjectsSortedByExpirationDate(
        [&](const std::string& k, const std::shared_ptr<KQObject>&, KQDate, bool&) { keys.push_back(k); });
    EXPECT_EQ(keys, (std::vector<std::string>{"ten", "twenty", "thirty"}));
    keys.clear();
    store->enumerateObjectsSortedByExpirationDate([&](const std::string& k, const std::shared_ptr<KQObject>&, KQDate, bool& stop) {
        keys.push_back(k);
        // Setting stop ends the walk after the current entry.
        stop = true;
    });
    EXPECT_EQ(keys, std::vector<std::string>{"ten"});

    // Spoil the middle entry behind the store's back.
    sqlite3* db = nullptr;
    sqlite3_open(path().c_str(), &db);
    // Replaces the archive with four bytes that do not decode, leaving key and date intact.
    sqlite3_exec(db, "UPDATE kvs SET v0 = x'00112233' WHERE k0 = 'twenty'", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    keys.clear();
    store->enumerateObjectsSortedByExpirationDate(
        [&](const std::string& k, const std::shared_ptr<KQObject>&, KQDate, bool&) { keys.push_back(k); });
    // A bad entry is logged and passed over; the walk goes on to the entries behind it.
    EXPECT_EQ(keys, (std::vector<std::string>{"ten", "thirty"}));
    EXPECT_TRUE(log().contains("Failed to unarchive persistent dictionary object"));
    keys.clear();
    store->enumerateObjectsSortedByExpirationDate(
        [&](const std::string& k, const std::shared_ptr<KQObject>&, KQDate, bool&) { keys.push_back(k); });
    EXPECT_EQ(keys.size(), 2u);
    // Keys are bound, never spliced into SQL.
    store->setObjectForKeyExpires(context(1), "x'); DROP TABLE kvs; --", KQDate(1));
    // Spliced into a statement, the quote in this key would end the literal and the rest would run
    // as SQL. Reading the entry back shows that the key and the table both survived.
    EXPECT_TRUE(store->objectForKey("x'); DROP TABLE kvs; --"));
}

TEST_F(ZEKPersistentDictionaryTest, ACorruptFileIsDeletedAndComesBackEmpty) {
    std::filesystem::create_directories(std::filesystem::path(path()).parent_path());
    // A run of x has no SQLite header, so the file is not a database.
    writeFile(path(), std::string(4096, 'x'));
    auto store = open(path());
    EXPECT_TRUE(log().contains("Database is corrupted, attempting to delete.."));
    // The rebuilt file has the table and its two indexes again.
    EXPECT_EQ(schema(path()).size(), 3u);
    store->setObjectForKeyExpires(context(1), "a", KQDate(1));
    EXPECT_TRUE(store->objectForKey("a"));
    // The hook belongs to the final failure; a recovery that succeeds must not run it.
    EXPECT_EQ(hookRuns, 0);
}

TEST_F(ZEKPersistentDictionaryTest, AFileWithoutItsTableIsRepairedOnOpen) {
    std::filesystem::create_directories(std::filesystem::path(path()).parent_path());
    sqlite3* db = nullptr;
    sqlite3_open(path().c_str(), &db);
    // This file is a valid database, so it is not treated as corrupt; the store has to notice that
    // its own table is absent and add it.
    sqlite3_exec(db, "CREATE TABLE other (x)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    auto store = open(path());
    store->setObjectForKeyExpires(context(1), "a", KQDate(1));
    EXPECT_TRUE(store->objectForKey("a"));
    EXPECT_TRUE(log().contains("has no table kvs; making the schema"));
}

TEST_F(ZEKPersistentDictionaryTest, ASecondFailureRunsTheOwnersHookAndEndsTheProcess) {
    std::filesystem::create_directories(path());  // a directory where the file should be
    // Deleting and retrying does not help here: the log shows two failed tries, then the hook runs
    // once and the assertion fires. Under this test environment the assertion throws.
    EXPECT_THROW(open(path()), KQAssertionFailure);
    EXPECT_EQ(hookRuns, 1);
    EXPECT_EQ(log().count("Could not open database ("), 2u);
    EXPECT_TRUE(log().contains("open has failed after second try"));

    setAssertionsThrow(false);
    // With throwing turned off the assertion ends the process. The death test runs the call in a
    // child process, so the hook's count there does not reach this one.
    EXPECT_DEATH(open(path()), "");
}
