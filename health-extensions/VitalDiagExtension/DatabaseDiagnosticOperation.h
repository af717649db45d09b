#pragma once

// Stage 2: the health databases' files, owners and permissions, integrity,
// schema versions (with a schema dump when unexpected), row counts, missing
// source-order entries, journal folders and the Medical ID archive
// ("ZeroruZatabase.txt"). It reads only and attaches no copy.

#include <vector>

#include "health-extensions/VitalDiagExtension/ZeroruZiagnosticOperation.h"
#include "platform/stores/health/daemon/ZREntities.h"

class DatabaseDiagnosticOperation : public ZeroruZiagnosticOperation {
    KQ_CLASS(DatabaseDiagnosticOperation, ZeroruZiagnosticOperation)

public:
    static constexpr int32_t kUnprotectedCurrentSchema = 12017;
    static constexpr int32_t kUnprotectedFutureSchema = 12017;
    static constexpr int32_t kProtectedCurrentSchema = 12019;
    static constexpr int32_t kProtectedFutureSchema = 12019;

    std::string reportFilename() const override { return "ZeroruZatabase.txt"; }
    void run() override;

    void _reportStatsForDatabaseAtURL(const std::string& path);
    void _reportSizeForHFDAtURL(const std::string& path);
    void _reportJournalStatisticsInSubdirectoryProfileDirectory(const std::string& subdirectory, const std::string& profile);
    void _reportMedicalIDStatistics();
    bool _reportStatisticsForUnprotectedDatabaseAtURLProtectedDatabaseAtURL(const std::string& unprotectedPath,
                                                                           const std::string& protectedPath);
    void _reportCountsForDatabaseEntityClasses(ZRSQLiteDatabase& database, const std::vector<ZREntityClass>& classes);
    int64_t _reportCountOfObjectsForEntityClassDatabase(const ZREntityClass& entity, ZRSQLiteDatabase& database);
    int64_t _reportCountOfObjectsInTableDatabase(const std::string& table, ZRSQLiteDatabase& database);
    void _reportMissingSourceOrderEntriesWithUnprotectedDatabaseProtectedDatabase(ZRSQLiteDatabase& unprotectedDatabase,
                                                                                 ZRSQLiteDatabase& protectedDatabase);
    void _reportIntegrityForDatabase(ZRSQLiteDatabase& database);
    void _checkSchemaVersionForDatabaseCurrentSchemaFutureSchema(ZRSQLiteDatabase& database, int32_t current, int32_t future);
    void _verifyPermissionsForFileAtURL(const std::string& path);

protected:
    friend class ZeroruZiagnosticOperation;
    using ZeroruZiagnosticOperation::ZeroruZiagnosticOperation;

private:
    void fileBlock(const std::string& path);
};
