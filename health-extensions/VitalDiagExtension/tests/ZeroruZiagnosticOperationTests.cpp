// The operation base: report writing and attachments, the size, date and
// directory helpers, and the database copy.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "health-extensions/VitalDiagExtension/tests/VitalDiagTestSupport.h"
#include "platform/stores/health/daemon/ZRSQLiteDatabaseTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace fs = std::filesystem;

namespace {

class OperationTest : public OperationFolderTest {
protected:
    std::shared_ptr<BlockOperation> operation(std::function<void(BlockOperation&)> block = nullptr) {
        auto op = make<BlockOperation>();
        op->block = std::move(block);
        return op;
    }
};

TEST_F(OperationTest, AnEmptyReportLogsNoReportAndWritesNoFile) {
    auto op = operation();
    op->main();
    EXPECT_EQ(delegate->lines(), (std::vector<std::string>{"Running...", "No report", "Finished running BlockOperation"}));
    EXPECT_TRUE(op->attachments().empty());
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(OperationTest, TheReportIsWrittenOwnerOnlyAfterTheRunsOwnAttachmentsAndThenReset) {
    auto op = operation([this](BlockOperation& self) {
        self.appendString("first");
        self.appendFormat("%lld %@ %0.2lf", 3LL, "things", 1.5);
        self.appendNewline();
        self.appendFormat("ends in a line feed\n");
        self.appendSeparator();
        self.appendStrongSeparator();
        self.submitAttachment(KQDiagnosticAttachmentItem::attachmentWithPathURL(folder + "/a.db"));
        self.submitAttachment(KQDiagnosticAttachmentItem::attachmentWithPathURL(folder + "/b.db"));
        self.appendString("h\xC3\xA9");
    });
    EXPECT_EQ(op->reportFilename(), "BlockOperation.txt");
    op->main();
    const std::string path = folder + "/BlockOperation.txt";
    EXPECT_EQ(readText(path), "first\n3 things 1.50\n\nends in a line feed\n\n" + std::string(90, '-') + "\n" +
                                  std::string(90, '=') + "\nh\xC3\xA9\n");
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(names(op->attachments()), (std::vector<std::string>{"a.db", "b.db", "BlockOperation.txt"}));
    auto report = kq::as<KQDiagnosticAttachmentItem>(op->attachments().back());
    EXPECT_FALSE(report->shouldCompress());
    EXPECT_TRUE(delegate->has("Writing " + path + "..."));
    EXPECT_EQ(op->reportContents(), "");
}

TEST_F(OperationTest, AReportThatCannotBeWrittenIsLoggedAndGivesNoAttachment) {
    auto op = ZeroruZiagnosticOperation::operationWithAttachmentDirectoryURL<BlockOperation>(root() + "/gone");
    op->setDelegate(delegate);
    op->block = [](BlockOperation& self) { self.appendString("text"); };
    op->main();
    EXPECT_TRUE(delegate->hasPrefix("ERROR: Failed to write " + root() + "/gone/BlockOperation.txt: "));
    EXPECT_TRUE(op->attachments().empty());
}

TEST_F(OperationTest, SizesTakeTheirUnitAtEachBoundary) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {1024, "1.000K (1024 bytes)"},
        {1048575, "1023.999K (1048575 bytes)"},
        {1048576, "1.000M (1048576 bytes)"},
        {1073741823, "1024.000M (1073741823 bytes)"},
        {1073741824, "1.000G (1073741824 bytes)"},
        {5 * 1073741824LL, "5.000G (5368709120 bytes)"},
    };
    for (auto [bytes, text] : cases) EXPECT_EQ(ZeroruZiagnosticOperation::prettyPrintFileSize(bytes), text) << bytes;
}

TEST_F(OperationTest, DatesPrintInTheShortDateLongTimeFormAndAMissingOneAsNever) {
    EXPECT_EQ(ZeroruZiagnosticOperation::stringFromDate(std::nullopt), "never");
    EXPECT_EQ(ZeroruZiagnosticOperation::stringFromDate(KQDate::dateWithTimeIntervalSinceReferenceDate(kStartWallTime + 3723)),
              "1/1/26, 1:02:03 AM UTC");
    EXPECT_DOUBLE_EQ(ZeroruZiagnosticOperation::absoluteTimeForTimespec({978307200 + 10, 500000000}), 10.5);
    EXPECT_DOUBLE_EQ(ZeroruZiagnosticOperation::absoluteTimeForTimespec({0, 0}), -978307200.0);
}

TEST_F(OperationTest, DirectoryStatisticsSkipHiddenFilesAndCountUnreadableEntriesWithoutSizes) {
    auto op = operation();
    const std::string dir = root() + "/journals";
    fs::create_directories(dir);
    std::optional<KQDate> earliest = KQDate::now();
    int64_t total = -1, largest = -1;
    EXPECT_EQ(op->getFileStatisticsForDirectoryWithURLEarliestModificationDateTotalFileSizeMaxFileSize(dir, &earliest, &total, &largest), 0);
    EXPECT_TRUE(delegate->has("No files in " + dir));
    EXPECT_EQ(total, -1);  // untouched

    writeFile(dir + "/a", std::string(100, 'x'));
    writeFile(dir + "/b", std::string(300, 'x'));
    writeFile(dir + "/.hidden", std::string(5000, 'x'));
    fs::create_symlink(dir + "/nowhere", dir + "/dangling");
    const auto older = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(dir + "/b", older);
    EXPECT_EQ(op->getFileStatisticsForDirectoryWithURLEarliestModificationDateTotalFileSizeMaxFileSize(dir, &earliest, &total, &largest), 3);
    EXPECT_EQ(total, 400);
    EXPECT_EQ(largest, 300);
    ASSERT_TRUE(earliest);
    struct stat st {};
    ::stat((dir + "/b").c_str(), &st);
    EXPECT_DOUBLE_EQ(earliest->timeIntervalSinceReferenceDate(), ZeroruZiagnosticOperation::absoluteTimeForTimespec(st.st_mtim));
    // The outputs are optional.
    EXPECT_EQ(op->getFileStatisticsForDirectoryWithURLEarliestModificationDateTotalFileSizeMaxFileSize(dir, nullptr, nullptr, nullptr), 3);

    EXPECT_EQ(op->getFileStatisticsForDirectoryWithURLEarliestModificationDateTotalFileSizeMaxFileSize(root() + "/none", nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(delegate->hasPrefix("Failed to retrieve contents of " + root() + "/none directory: "));
}

TEST_F(OperationTest, FileHelpersReadSizeAndDatesAndLogWhatCannotBeRead) {
    auto op = operation();
    writeFile(root() + "/f", std::string(10, 'x'));
    EXPECT_EQ(op->fileSizeForURL(root() + "/f"), 10);
    EXPECT_EQ(op->fileSizeForURL(root() + "/missing"), -1);
    EXPECT_TRUE(op->fileCreationDateForURL(root() + "/f"));
    EXPECT_TRUE(op->fileModificationDateForURL(root() + "/f"));
    EXPECT_FALSE(op->fileModificationDateForURL(root() + "/missing"));
    EXPECT_TRUE(delegate->hasPrefix("Failed to get file attributes at path \"" + root() + "/missing\": "));
}

int64_t countRows(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    int64_t count = -1;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM message_records", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        count = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return count;
}

TEST_F(OperationTest, ACopyOfADatabaseWithPagesInItsLogIsCompleteCheckpointedAndOwnerOnly) {
    ZRHealthFolderFixture fixture;
    ZRSQLiteDatabaseTesting::writeHealthFolder(fixture);
    const std::string source = ZRSQLiteDatabaseTesting::messageDatabasePath();
    ASSERT_TRUE(ZRSQLiteDatabaseTesting::execute(
        source, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                "INSERT INTO message_records (uuid, device_id, outgoing, timestamp) SELECT 'u' || i, 'd', 0, i FROM n;"));
    ASSERT_GT(fs::file_size(source + "-wal"), 0u);
    const std::string copy = folder + "/copy.db";
    auto op = operation();
    ASSERT_TRUE(op->copyDatabaseFromURLToURL(source, copy));
    EXPECT_EQ(modeOf(copy), 0600u);
    // Nothing is left in a log beside the copy: the main file alone holds every row.
    EXPECT_TRUE(!fs::exists(copy + "-wal") || fs::file_size(copy + "-wal") == 0);
    const std::string alone = root() + "/alone.db";
    fs::copy_file(copy, alone);
    EXPECT_EQ(countRows(alone), 500);
    EXPECT_EQ(countRows(source), 500);
}

TEST_F(OperationTest, ACopyThatCannotOpenEitherEndLogsSQLitesMessage) {
    auto op = operation();
    EXPECT_FALSE(op->copyDatabaseFromURLToURL(root() + "/absent.db", folder + "/x.db"));
    EXPECT_TRUE(delegate->has("Could not open original database at '" + root() + "/absent.db'. unable to open database file (14)\n"));
    EXPECT_FALSE(fs::exists(folder + "/x.db"));

    ASSERT_TRUE(ZRSQLiteDatabaseTesting::execute(root() + "/s.db", "CREATE TABLE t (i);"));
    EXPECT_FALSE(op->copyDatabaseFromURLToURL(root() + "/s.db", root() + "/no/such/folder/x.db"));
    EXPECT_TRUE(delegate->hasPrefix("Could not open destination database at '" + root() + "/no/such/folder/x.db'. "));

    EXPECT_FALSE(op->openReadOnlyDatabaseAtURL(root() + "/absent.db"));
    EXPECT_TRUE(delegate->hasPrefix("Failed to open database at '" + root() + "/absent.db': Error Domain=com.kq.health.sqlite Code=14"));
}

}  // namespace
