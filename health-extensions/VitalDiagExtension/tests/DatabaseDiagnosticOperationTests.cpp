// The database report on real fixture files of the health folder.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "health-extensions/VitalDiagExtension/DatabaseDiagnosticOperation.h"
#include "health-extensions/VitalDiagExtension/tests/VitalDiagTestSupport.h"
#include "platform/stores/health/daemon/ZRSQLiteDatabaseTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace fs = std::filesystem;

namespace {

class DatabaseReportTest : public OperationFolderTest {
protected:
    void SetUp() override {
        OperationFolderTest::SetUp();
        health = ZRHealthFolderPath();
        unprotectedPath = ZRSQLiteDatabaseTesting::unprotectedDatabasePath();
        protectedPath = ZRSQLiteDatabaseTesting::protectedDatabasePath();
    }
    std::string report(const ZRHealthFolderFixture& fixture = {}, std::function<void()> change = nullptr) {
        ZRSQLiteDatabaseTesting::writeHealthFolder(fixture);
        if (change) change();
        auto op = make<DatabaseDiagnosticOperation>();
        op->main();
        attachments = names(op->attachments());
        return readText(folder + "/ZeroruZatabase.txt");
    }

    std::string health, unprotectedPath, protectedPath;
    std::vector<std::string> attachments;
};

TEST_F(DatabaseReportTest, AHealthyFolderGetsFileBlocksJournalsCountsAndNoErrors) {
    const std::string text = report();
    EXPECT_EQ(attachments, std::vector<std::string>{"ZeroruZatabase.txt"});
    EXPECT_TRUE(delegate->has("Analyzing health database...\n"));
    for (const auto& [path, name] : {std::pair{unprotectedPath, "zeroruzb.sqlite"}, std::pair{protectedPath, "zeroruzb_secure.sqlite"}}) {
        const std::string opening = "SQLite database " + path + ":\n\t" + name + ":\n\t\tSize:\t\t";
        EXPECT_NE(text.find(opening), std::string::npos) << text;
        EXPECT_TRUE(hasLine(text, std::string("\t") + name + "-wal:")) << name;
    }
    EXPECT_NE(text.find("HFD database " + health + "/zeroruzb_secure.hfd:\n\tzeroruzb_secure.hfd:\n\t\tSize:\t\t4.000K (4096 bytes)\n\t\tCreated:\t"),
              std::string::npos);
    EXPECT_NE(text.find("\t\tModified:\t"), std::string::npos);
    EXPECT_NE(text.find("Journals: Found 2 unprocessed journal files (total 3.00kb, max 2.00kb). The oldest file was last modified "),
              std::string::npos);
    EXPECT_TRUE(hasLine(text, "CloudSyncJournals: No outstanding unprocessed journal files."));
    EXPECT_TRUE(hasLine(text, "Medical ID has been set up; archive is 2.000K (2048 bytes)"));
    EXPECT_NE(text.find("\n" + std::string(90, '=') + "\nUnprotected Database (" + unprotectedPath + "):\n\n"), std::string::npos);
    EXPECT_NE(text.find("Protected Database (" + protectedPath + "):\n\n"), std::string::npos);
    EXPECT_TRUE(hasLine(text, "Database has current schema version 12017"));
    EXPECT_TRUE(hasLine(text, "Database has current schema version 12019"));
    for (const char* line : {"\t2 sources", "\t3 source_order", "\t1 authorizations", "\t4 objects", "\t4 samples", "\t3 quantity_samples",
                             "\t1 category_samples", "\t0 quantity_sample_series", "\t0 workouts", "\t0 activity_caches",
                             "\t0 associations", "\t0 pending_associations"})
        EXPECT_TRUE(hasLine(text, line)) << line;
    // Source 7 has samples of type 3 but no place in its order; type 9 has no order at all.
    EXPECT_TRUE(hasLine(text, "WARNING: Source order for data type 3 is missing entry for source 7"));
    EXPECT_EQ(count(text, "WARNING:"), 1u);
    EXPECT_EQ(count(text, "ERROR"), 0u) << text;
    EXPECT_EQ(count(text, "INTEGRITY_CHECK"), 0u);
    EXPECT_TRUE(delegate->has("Checking integrity for " + unprotectedPath + "..."));
    EXPECT_TRUE(delegate->has("Checking foreign keys for " + protectedPath + "..."));
    EXPECT_TRUE(delegate->has("Checking for missing source order entries..."));
}

TEST_F(DatabaseReportTest, MissingFilesAreSaidOrLoggedAndTheOtherDatabaseIsStillReported) {
    ZRHealthFolderFixture fixture;
    fixture.protectedDatabase = false;
    fixture.hfd = false;
    fixture.medicalID = false;
    fixture.journals = 0;
    const std::string text = report(fixture, [this] {
        // Without pages in a log the database has no log file at all.
        sqlite3* db = nullptr;
        sqlite3_open(unprotectedPath.c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=DELETE;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    EXPECT_TRUE(delegate->has("No file present at " + protectedPath + "."));
    EXPECT_TRUE(delegate->has("Failed to get file size for \"" + unprotectedPath + "-wal\": No such file or directory"));
    EXPECT_EQ(count(text, "-wal"), 0u);
    EXPECT_NE(text.find("HFD database " + health + "/zeroruzb_secure.hfd:\n\tNo HFD store\n"), std::string::npos);
    EXPECT_TRUE(hasLine(text, "Journals: No outstanding unprocessed journal files."));
    EXPECT_TRUE(delegate->has("No files in " + health + "/Journals"));
    EXPECT_TRUE(hasLine(text, "No medical ID present."));
    EXPECT_TRUE(delegate->hasPrefix("Failed to stat '" + protectedPath + "' when verifying permissions: No such file or directory"));
    EXPECT_TRUE(delegate->hasPrefix("Failed to open database at '" + protectedPath + "': "));
    EXPECT_TRUE(hasLine(text, "Database has current schema version 12017"));
    EXPECT_TRUE(hasLine(text, "\t2 sources"));
    EXPECT_FALSE(delegate->has("Checking for missing source order entries..."));
}

TEST_F(DatabaseReportTest, SchemaVersionsAreCurrentOrUnexpectedWithOneDumpPerDatabase) {
    ZRHealthFolderFixture fixture;
    fixture.unprotectedVersion = 12016;
    const std::string text = report(fixture);
    EXPECT_TRUE(hasLine(text, "ERROR: database has unexpected schema version 12016; current is 12017, future is 12017"));
    EXPECT_TRUE(hasLine(text, "Database has current schema version 12019"));
    EXPECT_EQ(count(text, "Schema for main:\n<<ZRSQLiteDatabaseSchema: 0x"), 1u) << text;
    EXPECT_NE(text.find("CREATE TABLE source_order ("), std::string::npos);
    EXPECT_NE(text.find(" CREATE UNIQUE INDEX source_order_type_source on UNIQUE (data_type, source);"), std::string::npos);
    // The connection's temporary database, when SQLite has made it, gets its own (empty) dump.
    EXPECT_LE(count(text, "Schema for temp:\n"), 1u);
    EXPECT_EQ(count(text, "Schema for "), 1u + count(text, "Schema for temp:\n"));
}

TEST_F(DatabaseReportTest, BrokenReferencesAreListedAndOtherwiseTheIntegrityCheckAddsNothing) {
    const std::string text = report({}, [this] {
        ZRSQLiteDatabaseTesting::execute(unprotectedPath, "INSERT INTO source_order (ROWID, data_type, source) VALUES (40, 5, 99);");
    });
    EXPECT_TRUE(hasLine(text, "\tFOREIGN_KEY_CHECK: source_order row 40 has invalid reference to sources (0)")) << text;
    EXPECT_EQ(count(text, "INTEGRITY_CHECK"), 0u);
    EXPECT_TRUE(hasLine(text, "\t4 source_order"));
}

TEST_F(DatabaseReportTest, OwnerAndPermissionProblemsAreReportedOneByOne) {
    const std::string text = report({}, [this] { fs::permissions(unprotectedPath, fs::perms::owner_read); });
    EXPECT_TRUE(hasLine(text, "ERROR: Owner lacks write permission for file at " + unprotectedPath));
    EXPECT_EQ(count(text, "ERROR:"), 1u) << text;
    if (::geteuid() != 0) GTEST_SKIP() << "a file of another owner needs root to make";
    const std::string other = report({}, [this] { ASSERT_EQ(::chown(protectedPath.c_str(), 4242, 4242), 0); });
    EXPECT_TRUE(hasLine(other, "ERROR: Unexpected owner (4242) of file at " + protectedPath)) << other;
    EXPECT_EQ(count(other, "ERROR:"), 1u);
}

}  // namespace
