#include "health-extensions/VitalDiagExtension/DatabaseDiagnosticOperation.h"

#include <cerrno>
#include <cstring>
#include <map>

#include "platform/fs/KQFileStatus.h"

namespace {

std::string lastComponent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool exists(const std::string& path) { return KQStatPath(path).has_value(); }

}  // namespace

void DatabaseDiagnosticOperation::run() {
    log("Analyzing health database...\n");
    const std::string folder = zeroruZirectoryURL();
    const std::string unprotectedPath = folder + "/" + ZRUnprotectedDatabaseName;
    const std::string protectedPath = folder + "/" + ZRProtectedDatabaseName;
    _reportStatsForDatabaseAtURL(unprotectedPath);
    appendNewline();
    _reportStatsForDatabaseAtURL(protectedPath);
    appendNewline();
    _reportSizeForHFDAtURL(folder + "/" + ZRHFDStoreName);
    appendNewline();
    _reportJournalStatisticsInSubdirectoryProfileDirectory(ZRJournalsFolderName, folder);
    _reportJournalStatisticsInSubdirectoryProfileDirectory(ZRCloudSyncJournalsFolderName, folder);
    _reportMedicalIDStatistics();
    _reportStatisticsForUnprotectedDatabaseAtURLProtectedDatabaseAtURL(unprotectedPath, protectedPath);
}

void DatabaseDiagnosticOperation::fileBlock(const std::string& path) {
    const int64_t size = fileSizeForURL(path);
    if (size < 0) {
        log("Failed to get file size for \"%@\": %s", path, std::strerror(errno));
        return;
    }
    appendFormat("\t%@:", lastComponent(path));
    appendFormat("\t\tSize:\t\t%@", prettyPrintFileSize(size));
    appendFormat("\t\tCreated:\t%@", stringFromDate(fileCreationDateForURL(path)));
    appendFormat("\t\tModified:\t%@", stringFromDate(fileModificationDateForURL(path)));
}

void DatabaseDiagnosticOperation::_reportStatsForDatabaseAtURL(const std::string& path) {
    if (!exists(path)) {
        log("No file present at %@.", path);
        return;
    }
    appendFormat("SQLite database %@:", path);
    fileBlock(path);
    fileBlock(path + "-wal");
}

void DatabaseDiagnosticOperation::_reportSizeForHFDAtURL(const std::string& path) {
    appendFormat("HFD database %@:", path);
    if (!exists(path)) {
        appendString("\tNo HFD store");
        return;
    }
    if (fileSizeForURL(path) >= 0) fileBlock(path);
}

void DatabaseDiagnosticOperation::_reportJournalStatisticsInSubdirectoryProfileDirectory(const std::string& subdirectory,
                                                                                        const std::string& profile) {
    std::optional<KQDate> earliest;
    int64_t total = 0, largest = 0;
    const long entries = getFileStatisticsForDirectoryWithURLEarliestModificationDateTotalFileSizeMaxFileSize(
        profile + "/" + subdirectory, &earliest, &total, &largest);
    if (entries > 0)
        appendFormat("%@: Found %ld unprocessed journal files (total %0.2lfkb, max %0.2lfkb). The oldest file was last modified %@",
                     subdirectory, entries, double(total) / 1024.0, double(largest) / 1024.0, stringFromDate(earliest));
    else
        appendFormat("%@: No outstanding unprocessed journal files.", subdirectory);
}

void DatabaseDiagnosticOperation::_reportMedicalIDStatistics() {
    const std::string archive = ZRMedicalIDArchivePath();
    if (exists(archive))
        appendFormat("Medical ID has been set up; archive is %@", prettyPrintFileSize(fileSizeForURL(archive)));
    else
        appendString("No medical ID present.");
}

bool DatabaseDiagnosticOperation::_reportStatisticsForUnprotectedDatabaseAtURLProtectedDatabaseAtURL(
    const std::string& unprotectedPath, const std::string& protectedPath) {
    appendNewline();
    appendStrongSeparator();
    appendFormat("Unprotected Database (%@):\n", unprotectedPath);
    _verifyPermissionsForFileAtURL(unprotectedPath);
    auto unprotectedDatabase = openReadOnlyDatabaseAtURL(unprotectedPath);
    if (unprotectedDatabase) {
        log("Analyzing unprotected database...");
        _reportIntegrityForDatabase(*unprotectedDatabase);
        _checkSchemaVersionForDatabaseCurrentSchemaFutureSchema(*unprotectedDatabase, kUnprotectedCurrentSchema,
                                                                kUnprotectedFutureSchema);
        _reportCountsForDatabaseEntityClasses(*unprotectedDatabase,
                                              {ZRSourceEntity::entityClass(), ZRDataTypeSourceOrderEntity::entityClass(),
                                               ZRAuthorizationEntity::entityClass()});
    }
    appendNewline();
    appendStrongSeparator();
    appendFormat("Protected Database (%@):\n", protectedPath);
    _verifyPermissionsForFileAtURL(protectedPath);
    auto protectedDatabase = openReadOnlyDatabaseAtURL(protectedPath);
    if (protectedDatabase) {
        log("Analyzing protected database...");
        _reportIntegrityForDatabase(*protectedDatabase);
        _checkSchemaVersionForDatabaseCurrentSchemaFutureSchema(*protectedDatabase, kProtectedCurrentSchema,
                                                                kProtectedFutureSchema);
        _reportCountsForDatabaseEntityClasses(
            *protectedDatabase,
            {ZRDataEntity::entityClass(), ZRSampleEntity::entityClass(), ZRQuantitySampleEntity::entityClass(),
             ZRCategorySampleEntity::entityClass(), ZRSeriesSampleEntity::entityClass(), ZRWorkoutEntity::entityClass(),
             ZRActivityCacheEntity::entityClass(), ZRAssociationEntity::entityClass(),
             ZRPendingAssociationEntity::entityClass()});
        if (unprotectedDatabase)
            _reportMissingSourceOrderEntriesWithUnprotectedDatabaseProtectedDatabase(*unprotectedDatabase, *protectedDatabase);
    }
    if (unprotectedDatabase) unprotectedDatabase->close();
    if (protectedDatabase) protectedDatabase->close();
    return false;
}

void DatabaseDiagnosticOperation::_reportCountsForDatabaseEntityClasses(ZRSQLiteDatabase& database,
                                                                        const std::vector<ZREntityClass>& classes) {
    for (const auto& entity : classes) _reportCountOfObjectsForEntityClassDatabase(entity, database);
}

int64_t DatabaseDiagnosticOperation::_reportCountOfObjectsForEntityClassDatabase(const ZREntityClass& entity,
                                                                                 ZRSQLiteDatabase& database) {
    return _reportCountOfObjectsInTableDatabase(entity.databaseTable, database);
}

int64_t DatabaseDiagnosticOperation::_reportCountOfObjectsInTableDatabase(const std::string& table, ZRSQLiteDatabase& database) {
    // Table names come from the entity classes only.
    int64_t count = 0;
    KQErrorRef error;
    const bool ok = database.executeSQLErrorBindingHandlerEnumerationHandler(
        KQFormat("SELECT COUNT(*) FROM %@", table), &error, nullptr, [&](sqlite3_stmt* s, KQErrorRef*) {
            count = ZRSQLiteColumnAsInt64(s, 0);
            appendFormat("\t%lld %@", (long long)count, table);
            return false;
        });
    if (!ok) {
        log("Failed to count rows in table '%@': %@", table, error);
        return 0;
    }
    return count;
}

void DatabaseDiagnosticOperation::_reportMissingSourceOrderEntriesWithUnprotectedDatabaseProtectedDatabase(
    ZRSQLiteDatabase& unprotectedDatabase, ZRSQLiteDatabase& protectedDatabase) {
    log("Checking for missing source order entries...");
    std::map<int64_t, std::vector<int64_t>> orders;
    KQErrorRef error;
    const std::string orderSQL =
        KQFormat("SELECT %@, %@ FROM %@ ORDER BY %@ ASC, %@ ASC", ZRDataTypeSourceOrderEntityPropertyDataType,
                 ZRDataTypeSourceOrderEntityPropertySource, ZRDataTypeSourceOrderEntity::databaseTable(),
                 ZRDataTypeSourceOrderEntityPropertyDataType, ZRSQLiteEntityPropertyPersistentID);
    if (!unprotectedDatabase.executeSQLErrorBindingHandlerEnumerationHandler(orderSQL, &error, nullptr,
                                                                             [&](sqlite3_stmt* s, KQErrorRef*) {
                                                                                 orders[ZRSQLiteColumnAsInt64(s, 0)].push_back(
                                                                                     ZRSQLiteColumnAsInt64(s, 1));
                                                                                 return true;
                                                                             })) {
        log("Unable to look up source order information: %@", error);
        return;
    }
    const std::string samples = ZRSampleEntity::databaseTable(), data = ZRDataEntity::databaseTable(),
                      provenances = ZRDataProvenanceEntity::databaseTable();
    const std::string pairsSQL = KQFormat(
        "SELECT %@, %@ FROM %@ INNER JOIN %@ USING (%@) INNER JOIN %@ ON %@.%@=%@.%@ GROUP BY %@, %@",
        ZRSampleEntityPropertyDataType, ZRDataProvenanceEntityPropertySourceID, samples, data, ZRDataEntityPropertyDataID,
        provenances, data, ZRDataEntityPropertyProvenance, provenances, ZRSQLiteEntityPropertyPersistentID,
        ZRSampleEntityPropertyDataType, ZRDataProvenanceEntityPropertySourceID);
    if (!protectedDatabase.executeSQLErrorBindingHandlerEnumerationHandler(
            pairsSQL, &error, nullptr, [&](sqlite3_stmt* s, KQErrorRef*) {
                const KQValue type = ZRSQLiteColumnAsNumber(s, 0), source = ZRSQLiteColumnAsNumber(s, 1);
                auto it = orders.find(ZRSQLiteColumnAsInt64(s, 0));
                if (it != orders.end() &&
                    std::find(it->second.begin(), it->second.end(), ZRSQLiteColumnAsInt64(s, 1)) == it->second.end())
                    appendFormat("WARNING: Source order for data type %@ is missing entry for source %@", type, source);
                return true;
            }))
        log("Failed to enumerate data_type/source_id combinations: %@", error);
}

void DatabaseDiagnosticOperation::_reportIntegrityForDatabase(ZRSQLiteDatabase& database) {
    const std::string& path = database.fileURL();
    log("Checking integrity for %@...", path);
    KQErrorRef error;
    if (!database.executeSQLErrorBindingHandlerEnumerationHandler("PRAGMA INTEGRITY_CHECK", &error, nullptr,
                                                                  [&](sqlite3_stmt* s, KQErrorRef*) {
                                                                      auto text = ZRSQLiteColumnAsString(s, 0).value_or("");
                                                                      if (text != "ok") appendFormat("\tINTEGRITY_CHECK: %@", text);
                                                                      return true;
                                                                  }))
        log("\tERROR: Failed to perform integrity check on %@: %@", path, error);
    log("Checking foreign keys for %@...", path);
    if (!database.executeSQLErrorBindingHandlerEnumerationHandler(
            "PRAGMA FOREIGN_KEY_CHECK", &error, nullptr, [&](sqlite3_stmt* s, KQErrorRef*) {
                appendFormat("\tFOREIGN_KEY_CHECK: %@ row %lld has invalid reference to %@ (%@)",
                             ZRSQLiteColumnAsString(s, 0).value_or("(null)"), (long long)ZRSQLiteColumnAsInt64(s, 1),
                             ZRSQLiteColumnAsString(s, 2).value_or("(null)"), ZRSQLiteColumnAsString(s, 3).value_or("(null)"));
                return true;
            }))
        log("\tERROR: Failed to perform foreign key check: %@", error);
}

void DatabaseDiagnosticOperation::_checkSchemaVersionForDatabaseCurrentSchemaFutureSchema(ZRSQLiteDatabase& database,
                                                                                        int32_t current, int32_t future) {
    int64_t version = 0;
    KQErrorRef error;
    if (!database.executeSQLErrorBindingHandlerEnumerationHandler("PRAGMA USER_VERSION;", &error, nullptr,
                                                                  [&](sqlite3_stmt* s, KQErrorRef*) {
                                                                      version = ZRSQLiteColumnAsInt64(s, 0);
                                                                      return false;
                                                                  })) {
        log("Failed to check schema version for %@ database: %@", database.fileURL(), error);
        version = 0;
    }
    if (version == current) {
        appendFormat("Database has current schema version %lld", (long long)version);
        return;
    }
    if (version == future) {
        appendFormat("Database has future migrations enabled with schema version %lld", (long long)version);
        return;
    }
    appendFormat("ERROR: database has unexpected schema version %lld; current is %d, future is %d", (long long)version,
                 current, future);
    auto dump = database.dumpSchemaWithError(&error);
    if (!dump) {
        log("Failed to extract schema for %@ database: %@", database.fileURL(), error);
        return;
    }
    for (const auto& [name, schema] : *dump) {
        appendFormat("Schema for %@:", name);
        appendFormat("%@", schema->description());
    }
}

void DatabaseDiagnosticOperation::_verifyPermissionsForFileAtURL(const std::string& path) {
    int err = 0;
    auto st = KQStatPath(path, &err);
    if (!st) {
        log("Failed to stat '%@' when verifying permissions: %s", path, std::strerror(err));
        return;
    }
    if (st->st_uid != KQLocalUserIDForSystemUserID(KQSystemOwnerUserID))
        appendFormat("ERROR: Unexpected owner (%s) of file at %@", KQAccountNameForUserID(st->st_uid).c_str(), path);
    if (!(st->st_mode & 0400)) appendFormat("ERROR: Owner lacks read permission for file at %@", path);
    if (!(st->st_mode & 0200)) appendFormat("ERROR: Owner lacks write permission for file at %@", path);
}
