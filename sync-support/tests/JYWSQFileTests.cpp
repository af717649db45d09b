/*
 * Exercises JYWSQFile on real SQLite databases, from opening and schema migration to statement
 * caching, transactions and recovery from errors. RecordingSchema notes what the file asks of a
 * schema. In the default form schema setup and the finalizing of evicted statements go through a
 * queue, so tests call runUntilIdle before they check such effects; the Direct form tests at the
 * end expect them at once. Failures are mostly provoked by returning SQLite codes from a statement
 * block, and a BootstrapDelegate can name the database to open next.
 */
#include <sqlite3.h>
#include <sys/stat.h>

#include <regex>

#include "platform/core/KQError.h"
#include "platform/fs/KQFileManagerTesting.h"
#include "sync-support/tests/SQLTestSupport.h"

namespace {

// Records what the file calls; its table is "items".
class RecordingSchema : public JYWSQSchema {
public:
    static std::shared_ptr<RecordingSchema> make(int64_t version, std::string name = "recording") {
        auto schema = std::shared_ptr<RecordingSchema>(new RecordingSchema());
        schema->version = version;
        schema->name = std::move(name);
        return schema;
    }
    // The count goes up before the SQL runs, so a failing createSql still shows as a call.
    void createTables() override {
        ++created;
        executeSql(createSql);
    }
    int64_t currentVersion() override { return version; }
    // Receives the version found in the file, not the one to reach; nothing is changed in the
    // tables here.
    void migrateFrom(int64_t recorded) override { migrations.push_back(recorded); }
    std::string instanceName() override { return name; }

    int64_t version = 1;
    std::string name;
    // The "if not exists" is needed because createTables also runs when a file that already holds
    // the table is opened again.
    std::string createSql = "create table if not exists items (id integer primary key, title text)";
    int created = 0;
    std::vector<int64_t> migrations;
};

class JYWSQFileTest : public SQLTest {
protected:
    // The completion writes to a local by reference, so the queue has to be drained before this
    // returns.
    void add(const std::shared_ptr<JYWSQFile>& file, const std::shared_ptr<JYWSQSchema>& schema) {
        bool done = false;
        file->addSchemaCompletion(schema, [&] { done = true; });
        runUntilIdle();
        EXPECT_TRUE(done);
    }
    // The default of -1 stands for no entry, which keeps it apart from a recorded version 1.
    static int64_t recordedVersion(JYWSQFile& file, const std::string& name) {
        return file.instanceVersions()->getIntegerForKeyDefault(name, -1);
    }
};

TEST_F(JYWSQFileTest, NewFileOpensInWalModeWithVersionStoreAndParentDirectory) {
    auto file = JYWSQFile::initWithPath(dbPath("deep/er/x.sqlite"));
    EXPECT_EQ(file->path(), dbPath("deep/er/x.sqlite"));
    EXPECT_TRUE(fileExists(dbPath("deep/er/x.sqlite")));
    struct stat info {};
    ASSERT_EQ(::stat(dbPath("deep/er").c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries, leaving the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0775u);

    EXPECT_EQ(column(*file, "pragma journal_mode"), std::vector<std::string>{"wal"});
    EXPECT_EQ(column(*file, "select name from sqlite_master where type = 'table'"),
              std::vector<std::string>{"_SQ_Versions"});
    runUntilIdle();
    // The version store's own entry stays unwritten at version 1.
    EXPECT_EQ(column(*file, "select count(*) from _SQ_Versions"), std::vector<std::string>{"0"});
}

TEST_F(JYWSQFileTest, PathTemplatesFillEveryStampAlike) {
    // 3600 + 120 + 3 seconds make 3723.
    const double now = kStartWallTime + 3723;  // an hour, two minutes and three seconds in
    EXPECT_EQ(kq::detail::JYWSQFillPathTemplate("/var/x/plain.db", now), "/var/x/plain.db");
    std::string twice = kq::detail::JYWSQFillPathTemplate("/var/x/a-%t-%t.db", now);
    // The match results point into the searched string, so that string is a named variable that
    // outlives them.
    std::smatch m;
    ASSERT_TRUE(std::regex_match(twice, m, std::regex("/var/x/a-(\\d{8}-\\d{6})-(\\d{8}-\\d{6})\\.db")));
    // Both stamps come from the one time passed in, so they cannot differ by a second.
    EXPECT_EQ(m[1], m[2]);

    auto file = JYWSQFile::initWithPath(dbPath("log-%t.sqlite"));
    EXPECT_EQ(file->pathTemplate(), dbPath("log-%t.sqlite"));
    // This file takes its stamp from the current time, so the shape of the name is checked and not
    // its digits. The template itself stays as it was given.
    EXPECT_TRUE(std::regex_match(file->path(), std::regex(".*/log-\\d{8}-\\d{6}\\.sqlite")));
    EXPECT_TRUE(fileExists(file->path()));
}

TEST_F(JYWSQFileTest, MemoryDatabaseNeedsNoDirectory) {
    // A memory database lives and dies with its connection, so the value must be read back through
    // the same file object.
    auto file = JYWSQFile::initWithPath(":memory:");
    auto store = addStore(file);
    store->setIntegerForKey(7, "k");
    EXPECT_EQ(store->getIntegerForKeyDefault("k", 0), 7);
}

TEST_F(JYWSQFileTest, PlainInitUsesAPrivateDirectoryOfItsOwn) {
    auto first = JYWSQFile::init();
    auto second = JYWSQFile::init();
    EXPECT_NE(first->path(), second->path());
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // test for the prefix.
    EXPECT_EQ(first->path().rfind(root() + "/", 0), 0u) << first->path();
    std::string directory = first->path().substr(0, first->path().rfind('/'));
    struct stat info {};
    ASSERT_EQ(::stat(directory.c_str(), &info), 0);
    // The owner alone gets access here, unlike the 0775 directory made for a path the caller
    // chose.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(JYWSQFileTest, SchemaVersionsDecideMigration) {
    struct Case {
        int64_t current;
        std::optional<int64_t> recordedBefore;
        std::vector<int64_t> migrations;
        int64_t recordedAfter;  // -1: nothing recorded
    };
    // A missing record counts as version 1. With current 3 and no record, migrateFrom(1) runs and
    // 3 is written; with current 1 nothing differs, so nothing is written and the lookup gives -1.
    // With 5 recorded and current 2, migrateFrom(5) runs and 2 replaces 5.
    const Case cases[] = {
        {1, std::nullopt, {}, -1},  // a version-1 schema never migrates on a new file
        {3, std::nullopt, {1}, 3},
        {3, 3, {}, 3},
        {2, 5, {5}, 2},  // a downgrade migrates too
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        // Each case gets its own database, v0 to v3, so no recorded version leaks into the next.
        // The trace above reads n before it is raised and so shows the same number.
        auto file = JYWSQFile::initWithPath(dbPath("v" + std::to_string(n++) + ".sqlite"));
        // The file's own setup must be over before a version is planted in its store.
        runUntilIdle();
        if (c.recordedBefore) file->_setInstanceVersion("recording", *c.recordedBefore);
        auto schema = RecordingSchema::make(c.current);
        add(file, schema);
        EXPECT_EQ(schema->created, 1);
        EXPECT_EQ(schema->migrations, c.migrations);
        EXPECT_EQ(recordedVersion(*file, "recording"), c.recordedAfter);
        EXPECT_EQ(schema->db(), file);
    }
}

TEST_F(JYWSQFileTest, VersionSurvivesReopening) {
    {
        auto file = JYWSQFile::initWithPath(dbPath());
        auto schema = RecordingSchema::make(3);
        add(file, schema);
        EXPECT_EQ(schema->migrations, std::vector<int64_t>{1});
    }
    // The first file and schema are out of scope by now. Draining the queue lets their remaining
    // work end before the same path is opened again.
    runUntilIdle();
    auto file = JYWSQFile::initWithPath(dbPath());
    auto schema = RecordingSchema::make(3);
    add(file, schema);
    EXPECT_EQ(schema->created, 1);
    // The recorded 3 equals the current 3, so the second opening creates tables but does not
    // migrate.
    EXPECT_TRUE(schema->migrations.empty());
}

TEST_F(JYWSQFileTest, FailingSchemaSetupIsLoggedAndStillCompletes) {
    auto file = JYWSQFile::initWithPath(dbPath());
    auto schema = RecordingSchema::make(2);
    // The misspelled keyword makes SQLite reject the statement, so createTables raises.
    schema->createSql = "create tabel nonsense";
    add(file, schema);  // the completion ran
    // Version 2 on a new file would call for migrateFrom(1). The empty list shows that setup
    // stopped at the failed table creation.
    EXPECT_TRUE(schema->migrations.empty());
    auto faults = log().linesAtLevel(KQLogLevel::Fault);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].fullText.find("JYWSQExecuteSql"), std::string::npos) << faults[0].fullText;
}

TEST_F(JYWSQFileTest, ReBootstrapRecreatesMemberTablesInTheNewFile) {
    auto file = JYWSQFile::initWithPath(dbPath("first.sqlite"));
    auto schema = RecordingSchema::make(1);
    add(file, schema);
    auto delegate = std::make_shared<BootstrapDelegate>();
    delegate->nextTemplate = dbPath("second.sqlite");
    file->setDelegate(delegate);

    int calls = 0;
    // The I/O error on the first call makes the file open a new database and run the block once
    // more; the second call succeeds.
    file->parseSqlAndRun("select 1", [&](JYWSQStatement&) { return ++calls == 1 ? SQLITE_IOERR : SQLITE_OK; });
    // In this form the member tables are created again through the queue, so they may not be there
    // when parseSqlAndRun returns.
    runUntilIdle();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(delegate->asked, 1);
    EXPECT_EQ(file->path(), dbPath("second.sqlite"));
    // Once for the first file and once for the second.
    EXPECT_EQ(schema->created, 2);
    EXPECT_EQ(column(*file, "select name from sqlite_master where type = 'table' order by name"),
              (std::vector<std::string>{"_SQ_Versions", "items"}));
    // The journal mode has to be set up for the replacement database as well.
    EXPECT_EQ(column(*file, "pragma journal_mode"), std::vector<std::string>{"wal"});
}

TEST_F(JYWSQFileTest, FailedBootstrapDoesNotBlockLaterOnes) {
    writeFile("blocker", "a plain file where a directory should be");
    auto file = JYWSQFile::initWithPath(dbPath());
    auto store = addStore(file);
    auto delegate = std::make_shared<BootstrapDelegate>();
    // A plain file stands where the parent directory should be, so the directory cannot be made
    // and the open must fail.
    delegate->nextTemplate = root() + "/blocker/x.sqlite";
    file->setDelegate(delegate);

    // The I/O error starts the reopening, and it is the failure of that reopening that reaches the
    // caller. The name is therefore the one for opening and not JYWSQParse.
    auto failed = raisedBy([&] { file->parseSqlAndRun("select 1", [](JYWSQStatement&) { return SQLITE_IOERR; }); });
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->name(), "JYWSQOpenDatabase");
    EXPECT_EQ(failed->reason(), "Cannot open database for writing");
    EXPECT_EQ(failed->userInfo()["SQLErrCode"].integerValue(), SQLITE_CANTOPEN);

    // The next use opens again instead of reporting a bootstrap loop.
    delegate->nextTemplate = dbPath("recovered.sqlite");
    EXPECT_NO_THROW(file->executeSql("select 1"));
    runUntilIdle();  // member tables come back asynchronously
    store->setStringForKey("v", "k");
    EXPECT_EQ(store->getStringForKeyDefault("k", std::nullopt), "v");
    EXPECT_EQ(file->path(), dbPath("recovered.sqlite"));
}

TEST_F(JYWSQFileTest, BootstrapEnteredFromInsideABootstrapRaisesLoop) {
    auto file = JYWSQFile::initWithPath(dbPath());
    auto delegate = std::make_shared<BootstrapDelegate>();
    // Asks for a second bootstrap while the first is still under way, which has to raise instead
    // of recursing without end.
    delegate->during = [](JYWSQFile& f) { f._bootstrap(); };
    file->setDelegate(delegate);

    auto loop = raisedBy([&] { file->parseSqlAndRun("select 1", [](JYWSQStatement&) { return SQLITE_IOERR; }); });
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->name(), "JYWSQBootstrapLoop");
    EXPECT_EQ(loop->reason(), "Attempt to create database failed.");
    EXPECT_TRUE(loop->userInfo().contains("SQLErrString"));

    // With the hook gone the file must work again, so the raised loop error may not leave a
    // bootstrap marked as running.
    delegate->during = nullptr;
    EXPECT_NO_THROW(file->executeSql("create table t (a)"));
}

TEST_F(JYWSQFileTest, PlainFileInTheWayEndsTheDirectoryRetryAndFailsTheOpen) {
    writeFile("blocker", "x");
    // The directory wanted is itself the plain file, so trying again cannot help. The retry has to
    // give up, or this call would not return.
    auto failed = raisedBy([&] { JYWSQFile::initWithPath(root() + "/blocker/x.sqlite"); });
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->name(), "JYWSQOpenDatabase");
}

TEST_F(JYWSQFileTest, FileExistsFailuresOfTheDirectoryAreRetried) {
    // Two failures are queued up. None being left afterwards proves that both were met, and the
    // existing file proves that a later attempt went through.
    KQFileManagerTesting::failNextCalls("createDirectoryAtPath", 2,
                                        KQError::make(KQBaseErrorDomain, KQFileWriteFileExistsError));
    auto file = JYWSQFile::initWithPath(dbPath("made/x.sqlite"));
    EXPECT_EQ(KQFileManagerTesting::pendingFailures("createDirectoryAtPath"), 0);
    EXPECT_TRUE(fileExists(dbPath("made/x.sqlite")));
}

TEST_F(JYWSQFileTest, ExecuteSqlRunsOnlyTheFirstStatement) {
    auto file = JYWSQFile::initWithPath(dbPath());
    // SQLite prepares one statement at a time and leaves the rest of the text alone, so table b is
    // not created and no error is raised.
    file->executeSql("create table a (x); create table b (x)");
    EXPECT_EQ(column(*file, "select name from sqlite_master where name in ('a', 'b')"),
              std::vector<std::string>{"a"});
}

TEST_F(JYWSQFileTest, ExecuteSqlFailuresRaiseAndLeaveNoStatementBehind) {
    auto file = JYWSQFile::initWithPath(dbPath());
    file->executeSql("create table u (x unique)");
    file->executeSql("insert into u values (1)");
    // Statements still waiting to be finalized would make the count below too high and hide a
    // leak.
    runUntilIdle();
    int before = liveStatements(*file);

    auto syntax = raisedBy([&] { file->executeSql("selec nonsense"); });
    ASSERT_TRUE(syntax);
    EXPECT_EQ(syntax->name(), "JYWSQExecuteSql");
    EXPECT_EQ(syntax->reason(), "Error parsing or executing SQL in executeSql:");
    EXPECT_EQ(syntax->userInfo()["SQLErrCode"].integerValue(), SQLITE_ERROR);
    EXPECT_EQ(syntax->userInfo()["SQLErrString"].stringValue(), "SQL logic error");
    EXPECT_NE(syntax->userInfo()["SQLErrMessage"].stringValue().find("syntax error"), std::string::npos);

    // This text parses well and fails when it is stepped, since 1 is already in the unique column.
    // That is why the error has another name than the syntax error above.
    auto constraint = raisedBy([&] { file->executeSql("insert into u values (1)"); });
    ASSERT_TRUE(constraint);
    EXPECT_EQ(constraint->name(), "SQLExecuteError");
    EXPECT_EQ(constraint->reason(), "Error in executing SQL");
    EXPECT_EQ(constraint->userInfo()["SQLErrCode"].integerValue(), SQLITE_CONSTRAINT);

    EXPECT_EQ(liveStatements(*file), before);
}

TEST_F(JYWSQFileTest, ReadOnlyOneShotReopensAndRunsAgain) {
    auto file = JYWSQFile::initWithPath(dbPath());
    file->executeSql("create table t (x)");
    auto delegate = std::make_shared<BootstrapDelegate>();
    file->setDelegate(delegate);
    file->executeSql("pragma query_only = 1");  // per connection: a fresh one writes again
    file->executeSql("insert into t values (1)");
    EXPECT_EQ(delegate->asked, 1);
    EXPECT_EQ(column(*file, "select x from t"), std::vector<std::string>{"1"});
}

TEST_F(JYWSQFileTest, BlockResultDecidesSuccessRetryAndFailure) {
    struct Case {
        std::vector<int> results;  // one per call of the block
        int expectedCalls;
        int expectedBootstraps;
        const char* raised;  // nullptr: success
    };
    // DONE, ROW and OK all count as success. A constraint failure raises at once, while I/O,
    // read-only and general errors earn one reopening and one more call. With two I/O errors in a
    // row the second is raised, so there is no third call.
    const Case cases[] = {
        {{SQLITE_DONE}, 1, 0, nullptr},
        {{SQLITE_ROW}, 1, 0, nullptr},
        {{SQLITE_OK}, 1, 0, nullptr},
        {{SQLITE_CONSTRAINT}, 1, 0, "JYWSQParse"},
        {{SQLITE_IOERR, SQLITE_IOERR}, 2, 1, "JYWSQParse"},
        {{SQLITE_READONLY, SQLITE_OK}, 2, 1, nullptr},
        {{SQLITE_ERROR, SQLITE_DONE}, 2, 1, nullptr},
    };
    // One file serves all cases, so it must stay usable after the cases that raise.
    auto file = JYWSQFile::initWithPath(dbPath());
    auto delegate = std::make_shared<BootstrapDelegate>();
    file->setDelegate(delegate);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.results.front());
        // The delegate is shared too, so its count starts afresh for each case.
        delegate->asked = 0;
        int calls = 0;
        auto raised = raisedBy([&] {
            // A call beyond the listed results would read past the vector, so each list needs an
            // entry for every expected call.
            file->parseSqlAndRun("select 1", [&](JYWSQStatement&) { return c.results[calls++]; });
        });
        EXPECT_EQ(calls, c.expectedCalls);
        EXPECT_EQ(delegate->asked, c.expectedBootstraps);
        if (c.raised) {
            ASSERT_TRUE(raised);
            EXPECT_EQ(raised->name(), c.raised);
            EXPECT_EQ(raised->reason(), "Error parsing or executing SQL in parseSql:andExecute:");
        } else {
            EXPECT_FALSE(raised);
        }
    }
}

TEST_F(JYWSQFileTest, MultipleStatementsRunTogetherAndFailAsOne) {
    auto file = JYWSQFile::initWithPath(dbPath());
    file->executeSql("create table t (x)");
    // The statements arrive in the order of their SQL. The insert is stepped before the count,
    // which then sees one row; any other number returns a code that makes the whole call fail.
    file->parseMultipleSqlAndRun({"insert into t values (?)", "select count(*) from t"}, [](auto& statements) {
        statements[0]->bindInteger(5);
        statements[0]->step();
        statements[1]->step();
        return statements[1]->fetchInteger() == 1 ? SQLITE_OK : SQLITE_MISMATCH;
    });

    int calls = 0;
    auto failed = raisedBy([&] {
        // The second text names a table that does not exist. All statements must be prepared
        // before the block runs, so it is not called even though the first one is valid.
        file->parseMultipleSqlAndRun({"select x from t", "select nothing from nowhere"}, [&](auto&) {
            ++calls;
            return SQLITE_OK;
        });
    });
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->name(), "SQLParseError");
    EXPECT_EQ(failed->reason(), "Error parsing or executing SQL in parseMultipleSql:andExecute:");
    EXPECT_EQ(calls, 0);
}

TEST_F(JYWSQFileTest, StatementCursorsBindAndFetchInOrder) {
    auto file = JYWSQFile::initWithPath(dbPath());
    file->executeSql("create table t (i integer, u integer, d real, s text, b blob)");
    file->parseSqlAndRun("insert into t values (?, ?, ?, ?, ?)", [](JYWSQStatement& s) {
        EXPECT_TRUE(s.bindInteger(-3));
        // SQLite integers are signed with 64 bits, so this value lies outside their range and
        // tests that the unsigned pair of bind and fetch agrees.
        EXPECT_TRUE(s.bindUint64(UINT64_MAX));
        EXPECT_TRUE(s.bindDouble(2.5));
        EXPECT_TRUE(s.bindString("héllo"));
        EXPECT_TRUE(s.bindBlob(KQData{}));  // empty, not NULL
        EXPECT_EQ(s.bindPosition(), 5);
        // Each bind moves on by one placeholder. Five are used up, so a sixth is refused by the
        // wrapper itself, without SQLite details in userInfo.
        auto extra = raisedBy([&] { s.bindInteger(1); });
        EXPECT_TRUE(extra && extra->name() == "SQLBindError" && extra->reason() == "Index out of bounds" &&
                    extra->userInfo().empty());
        return s.step();
    });
    // The second row binds NULL where the first has a text and an empty blob, so the fetches below
    // can tell NULL from empty.
    file->parseSqlAndRun("insert into t values (?, ?, ?, ?, ?)", [](JYWSQStatement& s) {
        s.bindInteger(9);
        s.bindInteger(0);
        s.bindDouble(0);
        s.bindString(std::nullopt);
        s.bindBlob(std::nullopt);
        return s.step();
    });

    std::vector<int64_t> firstColumn;
    // Ordering by rowid gives the rows in the order of insertion, -3 before 9.
    file->parseSqlAndRun("select i, u, d, s, b from t order by rowid", [&](JYWSQStatement& s) {
        EXPECT_EQ(s.step(), SQLITE_ROW);
        firstColumn.push_back(s.fetchInteger());
        EXPECT_EQ(s.fetchUint64(), UINT64_MAX);
        EXPECT_EQ(s.fetchDouble(), 2.5);
        EXPECT_EQ(s.fetchString(), "héllo");
        EXPECT_EQ(s.fetchBlob(), KQData{});
        // Five columns have been read, so a sixth fetch has to raise.
        auto past = raisedBy([&] { s.fetchInteger(); });
        EXPECT_TRUE(past && past->name() == "SQLFetchError" && past->reason() == "Column out of bounds");

        EXPECT_EQ(s.step(), SQLITE_ROW);  // the fetch cursor starts again
        firstColumn.push_back(s.fetchInteger());
        // This fetch and the next are made for their effect on the cursor, which must pass u and d
        // to reach s.
        s.fetchInteger();
        s.fetchDouble();
        EXPECT_EQ(s.fetchString(), std::nullopt);
        EXPECT_EQ(s.fetchBlob(), std::nullopt);
        // The third step finds no more rows and returns SQLITE_DONE, which counts as success.
        return s.step();
    });
    EXPECT_EQ(firstColumn, (std::vector<int64_t>{-3, 9}));
}

TEST_F(JYWSQFileTest, CachedStatementIsResetAndClearedAfterEachUse) {
    auto file = JYWSQFile::initWithPath(dbPath());
    file->executeSql("create table t (x)");
    file->executeSql("insert into t values (1), (2)");
    sqlite3_stmt* first = nullptr;
    for (int i = 0; i < 2; ++i) {
        file->parseSqlAndRun("select x from t where x >= ? order by x", [&](JYWSQStatement& s) {
            // The pointer is kept for comparison alone. The same address on the second use shows
            // that the cache handed out the same statement.
            if (!first) first = s.parsed();
            EXPECT_EQ(s.parsed(), first);  // prepared once
            if (i == 0) {
                s.bindInteger(1);
                // Without a reset the next use would go on to the row with 2, and with the old
                // binding of 1 it would find the first row again. Either would give SQLITE_ROW
                // below.
                s.step();  // left mid-result on purpose
            } else {
                // The binding was cleared: NULL matches nothing.
                EXPECT_EQ(s.step(), SQLITE_DONE);
            }
            return SQLITE_OK;
        });
    }
}

TEST_F(JYWSQFileTest, EvictedStatementsAreFinalizedOnTheQueueAndPreparedAgain) {
    auto file = JYWSQFile::initWithPath(dbPath());
    // Clears leftovers of the setup so that they do not blur the counts.
    runUntilIdle();
    auto query = [&](int i) {
        int64_t value = -1;
        // The number is part of the text, so every i needs a statement of its own in the cache.
        file->parseSqlAndRun("select " + std::to_string(i), [&](JYWSQStatement& s) {
            s.step();
            value = s.fetchInteger();
            return SQLITE_OK;
        });
        return value;
    };
    // 60 different texts go into a cache that keeps 50, so the surplus has to be evicted.
    for (int i = 0; i < 60; ++i) query(i);
    // Dropped from the cache, not finalized yet: that waits for the queue.
    EXPECT_GT(liveStatements(*file), 50);
    runUntilIdle();
    EXPECT_EQ(liveStatements(*file), 50);
    EXPECT_EQ(query(0), 0);
}

TEST_F(JYWSQFileTest, TransactionsRunOnlyOnTheQueue) {
    auto file = JYWSQFile::initWithPath(dbPath());
    auto schema = RecordingSchema::make(1);
    add(file, schema);
    // The test body does not run on the file's queue, so begin asserts. Inside a statement block
    // the same call is allowed.
    EXPECT_THROW(schema->begin(), KQAssertionFailure);

    schema->parseSqlAndRun("insert into items (title) values (?)", [&](JYWSQStatement& s) {
        schema->begin();
        s.bindString("kept");
        // The result is kept and returned after the commit, so the block still reports how the
        // insert went.
        int rc = s.step();
        schema->commit();
        EXPECT_GT(schema->lastInsertedRowId(), 0);
        return rc;
    });
    schema->parseSqlAndRun("insert into items (title) values ('dropped')", [&](JYWSQStatement& s) {
        schema->begin();
        int rc = s.step();
        // The step itself succeeded and its code is returned, yet the row must be gone.
        schema->rollback();
        return rc;
    });
    EXPECT_EQ(column(*file, "select title from items"), std::vector<std::string>{"kept"});

    auto failed = raisedBy([&] { file->parseSqlAndRun("select 1", [&](JYWSQStatement&) {
        // SQLite refuses a commit when no transaction is open. The error leaves the block under
        // its own name and is not turned into JYWSQParse.
        file->commit();
        return SQLITE_OK;
    }); });
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->name(), "SQLTransactionError");
    EXPECT_EQ(failed->reason(), "Error executing commit.");
}

// The older form the contacts daemon uses.
class JYWSQFileDirectFormTest : public JYWSQFileTest {
protected:
    // Tests on this form do not drain the queue between an action and its check, since the effects
    // must be there when the call returns.
    std::shared_ptr<JYWSQFile> direct(const std::string& name = "direct.sqlite") {
        return JYWSQFile::initWithPathForm(dbPath(name), JYWSQFileForm::Direct);
    }
};

TEST_F(JYWSQFileDirectFormTest, SchemasAreSetUpBeforeAddReturnsAndFailuresReachTheCaller) {
    auto file = direct();
    auto schema = RecordingSchema::make(2);
    file->addSchema(schema);
    EXPECT_EQ(schema->created, 1);
    EXPECT_EQ(schema->migrations, std::vector<int64_t>{1});
    EXPECT_EQ(recordedVersion(*file, "recording"), 2);

    auto broken = RecordingSchema::make(1, "broken");
    broken->createSql = "create tabel nonsense";
    // The default form logs this failure and completes; here the caller has to be ready for the
    // exception.
    auto raised = raisedBy([&] { file->addSchema(broken); });
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->name(), "JYWSQExecuteSql");
}

TEST_F(JYWSQFileDirectFormTest, StatementsHaveNoQueueAndFinalizeWhenEvicted) {
    auto file = direct();
    // The 10 statements beyond the cache limit of 50 must be finalized during the loop itself.
    for (int i = 0; i < 60; ++i) {
        file->parseSqlAndRun("select " + std::to_string(i), [](JYWSQStatement& s) {
            EXPECT_EQ(s.queue(), nullptr);
            return s.step();
        });
    }
    EXPECT_EQ(liveStatements(*file), 50);  // no waiting for the queue
}

TEST_F(JYWSQFileDirectFormTest, ReopenRecreatesMemberTablesBeforeTheRetry) {
    auto file = direct("first.sqlite");
    auto store = JYWSQKeyValueStore::initWithName("tinyStore");
    file->addSchema(store);
    auto delegate = std::make_shared<BootstrapDelegate>();
    delegate->nextTemplate = dbPath("second.sqlite");
    file->setDelegate(delegate);

    int calls = 0;
    // The store's table must be created again before the second call of the block, since nothing
    // drains a queue before the write below.
    file->parseSqlAndRun("select 1", [&](JYWSQStatement&) { return ++calls == 1 ? SQLITE_IOERR : SQLITE_OK; });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(file->path(), dbPath("second.sqlite"));
    store->setIntegerForKey(3, "k");  // the table is already there in the new file
    EXPECT_EQ(store->getIntegerForKeyDefault("k", 0), 3);
}

}  // namespace
