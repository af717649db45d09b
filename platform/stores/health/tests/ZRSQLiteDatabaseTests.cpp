// The health daemon's database wrapper on real files: read-only opens, bound
// parameters and row readers, the schema dump and the schema classes.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "platform/stores/health/daemon/ZREntities.h"
#include "platform/stores/health/daemon/ZRSQLiteDatabase.h"
#include "platform/stores/health/daemon/ZRSQLiteDatabaseTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Fixture for tests that build a database file under the test root and then read it through the
// wrapper. Writing goes through ZRSQLiteDatabaseTesting, because the wrapper opens its files for
// reading.
class ZRSQLiteDatabaseTest : public KQTestEnvironment {
protected:
    // Opens the file and reports a failure with the error's text. It uses EXPECT because the fatal
    // ASSERT macros need a function that returns void; the database is returned even if the open
    // failed.
    std::shared_ptr<ZRSQLiteDatabase> open(const std::string& path) {
        auto database = ZRSQLiteDatabase::initWithDatabaseURLDelegate(path);
        KQErrorRef error;
        EXPECT_TRUE(database->openForReadingWithError(&error)) << (error ? error->description() : "");
        return database;
    }
};

TEST_F(ZRSQLiteDatabaseTest, OpeningAMissingFileFailsWithoutCreatingIt) {
    const std::string path = root() + "/absent.sqlite";
    auto database = ZRSQLiteDatabase::initWithDatabaseURLDelegate(path);
    KQErrorRef error;
    EXPECT_FALSE(database->openForReadingWithError(&error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), ZRSQLiteErrorDomain);
    // SQLite's own result code is passed on as the code of the error, under the wrapper's domain.
    EXPECT_EQ(error->code(), SQLITE_CANTOPEN);
    // A plain sqlite3_open would create an empty file here; a read-only open must leave the folder
    // as it was.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ZRSQLiteDatabaseTest, StatementsBindOneBasedParametersAndReadEveryColumnKind) {
    const std::string path = root() + "/rows.sqlite";
    // The two rows split the cases. Row 42 has a text UUID and a NULL blob, row 7 a 16-byte blob
    // UUID and NULLs in r and u. The texts a%b and axb would both match if the percent sign worked
    // as a wildcard.
    ASSERT_TRUE(ZRSQLiteDatabaseTesting::execute(
        path, "CREATE TABLE t (i INTEGER, s TEXT, r REAL, u TEXT, b BLOB);"
              "INSERT INTO t VALUES (42, 'a%b', 10.5, '6F9619FF-8B86-D011-B42D-00C04FC964FF', NULL);"
              "INSERT INTO t VALUES (7, 'axb', NULL, NULL, x'00112233445566778899AABBCCDDEEFF');"));
    auto database = open(path);
    std::vector<int64_t> ints;
    KQErrorRef error;
    // A wildcard character in a bound text is only a character.
    ASSERT_TRUE(database->executeSQLErrorBindingHandlerEnumerationHandler(
        "SELECT i, s, r, u, b FROM t WHERE s = ?", &error,
        [](sqlite3_stmt* s) { ZRSQLiteBindStringToStatement("a%b", s, 1); },
        [&](sqlite3_stmt* s, KQErrorRef*) {
            // Column numbers start at 0, while the parameter bound above has number 1. Both follow
            // SQLite's own counting.
            ints.push_back(ZRSQLiteColumnAsInt64(s, 0));
            EXPECT_EQ(ZRSQLiteColumnAsString(s, 1), "a%b");
            EXPECT_EQ(ZRSQLiteColumnAsNumber(s, 2).doubleValue(), 10.5);
            // The same REAL column can be read as a number or as a date; as a date it counts
            // seconds from the reference date.
            EXPECT_EQ(ZRSQLiteColumnAsDate(s, 2)->timeIntervalSinceReferenceDate(), 10.5);
            EXPECT_EQ(ZRSQLiteColumnAsUUID(s, 3)->UUIDString(), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
            // A NULL column gives no UUID and no string, rather than an empty one.
            EXPECT_FALSE(ZRSQLiteColumnAsUUID(s, 4));
            EXPECT_FALSE(ZRSQLiteColumnAsString(s, 4));
            // True asks for the next row. The query has one match, so the list below ends up with
            // a single 42.
            return true;
        }));
    EXPECT_EQ(ints, std::vector<int64_t>{42});
    // A statement without parameters needs no binding handler, so null is passed for it.
    ASSERT_TRUE(database->executeSQLErrorBindingHandlerEnumerationHandler(
        "SELECT r, b FROM t WHERE i = 7", &error, nullptr, [&](sqlite3_stmt* s, KQErrorRef*) {
            EXPECT_FALSE(ZRSQLiteColumnAsDate(s, 0));
            // NULL reads as a nil number, which a caller can tell from a stored 0.
            EXPECT_TRUE(ZRSQLiteColumnAsNumber(s, 0).isNil());
            // The blob's 16 bytes become the UUID in their stored order, so the UUID reader takes
            // both the text form and the raw form.
            EXPECT_EQ(ZRSQLiteColumnAsUUID(s, 1)->UUIDString(), "00112233-4455-6677-8899-AABBCCDDEEFF");
            return true;
        }));
}

TEST_F(ZRSQLiteDatabaseTest, FailuresAnswerNoWithSQLitesMessageAndTheReadOnlyOpenRefusesWrites) {
    const std::string path = root() + "/ro.sqlite";
    ASSERT_TRUE(ZRSQLiteDatabaseTesting::execute(path, "CREATE TABLE t (i INTEGER);"));
    auto database = open(path);
    KQErrorRef error;
    // The table does not exist, so the statement fails before there is a row to read; the
    // enumeration handler can be left out.
    EXPECT_FALSE(database->executeSQLErrorBindingHandlerEnumerationHandler("SELECT * FROM missing", &error));
    ASSERT_TRUE(error);
    EXPECT_NE(error->description().find("no such table: missing"), std::string::npos);
    EXPECT_FALSE(database->executeSQLErrorBindingHandlerEnumerationHandler("INSERT INTO t VALUES (1)", &error));
    // The same error variable still held the missing table's error, so this also shows that a new
    // failure replaces the old one.
    EXPECT_EQ(error->code(), SQLITE_READONLY);
    database->close();
    // SELECT 1 touches no table, so it is the closed connection that makes it fail.
    EXPECT_FALSE(database->executeSQLErrorBindingHandlerEnumerationHandler("SELECT 1", &error));
}

TEST_F(ZRSQLiteDatabaseTest, FixtureFolderHoldsWALDatabasesWithTheirVersionsAndPagesStillInTheLog) {
    ZRSQLiteDatabaseTesting::writeHealthFolder();
    // Each path is paired with its own version, so the test would notice if the two databases were
    // swapped.
    for (auto [path, version] : {std::pair{ZRSQLiteDatabaseTesting::unprotectedDatabasePath(), 12017},
                                 std::pair{ZRSQLiteDatabaseTesting::protectedDatabasePath(), 12019}}) {
        // A log with content means that some pages are not yet in the main file. SQLite normally
        // folds the log in and deletes it when the last connection closes, so the fixture has to
        // leave it behind on purpose.
        EXPECT_GT(std::filesystem::file_size(path + "-wal"), 0u) << path;
        auto database = open(path);
        int64_t stored = 0;
        std::string mode;
        database->executeSQLErrorBindingHandlerEnumerationHandler("PRAGMA user_version", nullptr, nullptr,
                                                                  [&](sqlite3_stmt* s, KQErrorRef*) {
                                                                      stored = ZRSQLiteColumnAsInt64(s, 0);
                                                                      // False ends the enumeration after the first row,
                                                                      // which holds the whole answer.
                                                                      return false;
                                                                  });
        database->executeSQLErrorBindingHandlerEnumerationHandler("PRAGMA journal_mode", nullptr, nullptr,
                                                                  [&](sqlite3_stmt* s, KQErrorRef*) {
                                                                      mode = ZRSQLiteColumnAsString(s, 0).value_or("");
                                                                      return false;
                                                                  });
        EXPECT_EQ(stored, version);
        EXPECT_EQ(mode, "wal");
    }
    EXPECT_TRUE(std::filesystem::exists(ZRHealthFolderPath() + "/zeroruzb_secure.hfd"));
    EXPECT_TRUE(std::filesystem::exists(ZRMedicalIDArchivePath()));
    EXPECT_TRUE(std::filesystem::exists(ZRSQLiteDatabaseTesting::messageDatabasePath()));
}

TEST_F(ZRSQLiteDatabaseTest, SchemaDumpReadsColumnsKeysAndIndicesFromTheCatalogue) {
    const std::string path = root() + "/schema.sqlite";
    // AUTOINCREMENT makes SQLite add its own sqlite_sequence table, so the catalogue holds one
    // table more than the two created here. The child table brings a foreign key with a delete
    // action, a unique index over two columns and a plain index.
    ASSERT_TRUE(ZRSQLiteDatabaseTesting::execute(
        path, "CREATE TABLE parent (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL DEFAULT 'x');"
              "CREATE TABLE child (id INTEGER PRIMARY KEY, a INTEGER, b TEXT,"
              " parent_id INTEGER REFERENCES parent(id) ON DELETE CASCADE);"
              "CREATE UNIQUE INDEX child_ab ON child (a, b); CREATE INDEX child_b ON child (b);"));
    auto database = open(path);
    KQErrorRef error;
    auto dump = database->dumpSchemaWithError(&error);
    ASSERT_TRUE(dump) << error->description();
    // The dump is keyed by database name, and this connection has just main.
    ASSERT_EQ(dump->size(), 1u);
    auto schema = dump->at("main");
    ASSERT_EQ(schema->tables.size(), 2u);  // sqlite_sequence is left out
    auto parent = schema->tables.at("parent");
    EXPECT_EQ(parent->columns.at("id")->description(), "id INTEGER PRIMARY KEY AUTOINCREMENT");
    EXPECT_EQ(parent->columns.at("name")->description(), "name TEXT NOT NULL");
    // The default is kept as SQL source text, quotes included, and the column's description above
    // leaves it out.
    EXPECT_EQ(parent->columns.at("name")->defaultValue, "'x'");
    auto child = schema->tables.at("child");
    EXPECT_EQ(child->columns.at("parent_id")->description(), "parent_id INTEGER REFERENCES parent(id) ON DELETE CASCADE");
    // The columns come out by name, not as declared: id stands first in the SQL but third here.
    // The text therefore does not depend on the order of declaration.
    EXPECT_EQ(child->description(),
              "CREATE TABLE child (a INTEGER, b TEXT, id INTEGER PRIMARY KEY, parent_id INTEGER REFERENCES parent(id) ON "
              "DELETE CASCADE); CREATE UNIQUE INDEX child_ab on UNIQUE (a, b); CREATE INDEX child_b on INDEX (b);");
    const std::string text = schema->description();
    // rfind with position 0 tests for a prefix. The address after 0x changes from run to run, so
    // the text is checked around it and not as a whole.
    EXPECT_EQ(text.rfind("<<ZRSQLiteDatabaseSchema: 0x", 0), 0u) << text;
    EXPECT_NE(text.find(">: \nCREATE TABLE child ("), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "\n>");

    // A second read of the same catalogue is equal by value and hashes alike.
    auto again = database->dumpSchemaWithError(&error)->at("main");
    // Two separate objects, so the equality below cannot come from comparing pointers.
    EXPECT_NE(again.get(), schema.get());
    EXPECT_TRUE(again->isEqual(*schema));
    EXPECT_EQ(again->hash(), schema->hash());
}

TEST_F(ZRSQLiteDatabaseTest, SchemaValuesCompareEveryFieldButTheIndexName) {
    // Builds a fresh column on each call, so a change made for one case does not carry over into
    // the next.
    auto column = [] {
        auto c = ZRSQLiteDatabaseColumnSchema::init();
        c->name = "a";
        c->type = "TEXT";
        return c;
    };
    auto base = column();
    // One field to change, with a name for it that is printed when the comparison fails to notice
    // the change.
    struct Case {
        const char* what;
        std::function<void(ZRSQLiteDatabaseColumnSchema&)> change;
    };
    // Each change has to differ from what init gives, or the case would prove nothing: a new
    // column is nullable, for instance, so that case sets it to false.
    const Case cases[] = {
        {"name", [](auto& c) { c.name = "b"; }},
        {"type", [](auto& c) { c.type = "INTEGER"; }},
        {"default", [](auto& c) { c.defaultValue = "1"; }},
        {"nullable", [](auto& c) { c.isNullable = false; }},
        {"primary key", [](auto& c) { c.isPrimaryKey = true; }},
        {"autoincrement", [](auto& c) { c.isAutoincrement = true; }},
        {"target table", [](auto& c) { c.foreignKeyTargetTable = "t"; }},
        {"target column", [](auto& c) { c.foreignKeyTargetColumn = "id"; }},
        {"deletion action", [](auto& c) { c.deletionAction = ZRSQLiteDeletionActionSetNull; }},
    };
    EXPECT_TRUE(column()->isEqual(*base));
    EXPECT_EQ(column()->hash(), base->hash());
    for (const auto& c : cases) {
        auto other = column();
        c.change(*other);
        // The hashes are not compared here, since unequal values are allowed to share one.
        EXPECT_FALSE(other->isEqual(*base)) << c.what;
    }

    auto index = [](const char* name, bool unique) {
        auto i = ZRSQLiteDatabaseIndexSchema::init();
        i->name = name;
        i->isUnique = unique;
        i->columns = {"a", "b"};
        return i;
    };
    // The name is left out of the comparison, so it must be left out of the hash as well: equal
    // values have to hash alike.
    EXPECT_TRUE(index("one", true)->isEqual(*index("two", true)));
    EXPECT_EQ(index("one", true)->hash(), index("two", true)->hash());
    EXPECT_FALSE(index("one", true)->isEqual(*index("one", false)));
    auto reordered = index("one", true);
    // Order counts in an index: one on (a, b) can look up by a alone, one on (b, a) cannot do so
    // in the same way.
    reordered->columns = {"b", "a"};
    EXPECT_FALSE(reordered->isEqual(*index("one", true)));
    EXPECT_EQ(index("x", false)->description(), "INDEX (a, b)");

    auto table = ZRSQLiteDatabaseTableSchema::init(), other = ZRSQLiteDatabaseTableSchema::init();
    table->name = other->name = "t";
    table->columns["a"] = column();
    other->columns["a"] = column();
    // The tables hold separate column objects and differently named indices, and still compare
    // equal because both are compared by value.
    table->addIndex(index("one", true));
    other->addIndex(index("two", true));
    EXPECT_TRUE(table->isEqual(*other));
    // One index more on either side is enough to make the tables differ.
    other->addIndex(index("three", false));
    EXPECT_FALSE(table->isEqual(*other));
}

}  // namespace
