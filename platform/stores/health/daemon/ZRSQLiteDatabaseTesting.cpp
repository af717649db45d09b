/*
 * Builds a health folder on disk for tests, out of real SQLite databases and filler files.
 * writeHealthFolder clears the old folder, then makes what the fixture's flags and counts ask for:
 * schema strings go to execute, plain files to writeFile. execute opens its own connection for one
 * batch of SQL and closes it again, so only the files carry over between calls. Extra statements
 * from a test belong after writeHealthFolder, because it starts by removing whatever was there.
 */
#include "platform/stores/health/daemon/ZRSQLiteDatabaseTesting.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/core/KQFormat.h"
#include "platform/stores/health/daemon/ZREntities.h"

namespace fs = std::filesystem;

namespace {

// The seed rows leave uuid null in both sources; SQLite lets a UNIQUE column hold several nulls.
// Data type 3 has both sources in source_order and type 5 has just source 1, and the pair
// (data_type, source) must stay unique if rows are added.
constexpr const char kUnprotectedSchema[] = R"SQL(
CREATE TABLE sources (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, uuid BLOB UNIQUE, bundle_id TEXT NOT NULL, name TEXT);
CREATE TABLE source_order (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, data_type INTEGER NOT NULL,
  source INTEGER NOT NULL REFERENCES sources(ROWID) ON DELETE CASCADE, user_preferred INTEGER DEFAULT 0);
CREATE UNIQUE INDEX source_order_type_source ON source_order (data_type, source);
CREATE TABLE authorizations (ROWID INTEGER PRIMARY KEY, source_id INTEGER REFERENCES sources(ROWID) ON DELETE CASCADE,
  object_type INTEGER, status INTEGER);
CREATE TABLE sync_stores (ROWID INTEGER PRIMARY KEY, uuid TEXT, type INTEGER);
CREATE TABLE sync_anchors (ROWID INTEGER PRIMARY KEY, store INTEGER REFERENCES sync_stores(ROWID) ON DELETE CASCADE,
  schema TEXT, entity INTEGER, next INTEGER, acked INTEGER, received INTEGER);
CREATE INDEX sync_anchors_store ON sync_anchors (store);
CREATE TABLE cloud_sync_stores (ROWID INTEGER PRIMARY KEY, store_uuid TEXT UNIQUE, owner_id TEXT, container_id TEXT,
  server_change_token TEXT, baseline_epoch INTEGER, rebase_deadline REAL, last_sync_date REAL, last_check_date REAL,
  gap_encountered INTEGER);
CREATE TABLE watch_pairings (ROWID INTEGER PRIMARY KEY, registry_uuid TEXT UNIQUE, device_id TEXT, default_source TEXT,
  restore_complete INTEGER, sync_provenance INTEGER);
CREATE TABLE qpr_values (ROWID INTEGER PRIMARY KEY, domain TEXT, key TEXT, value TEXT);
INSERT INTO sources (ROWID, bundle_id, name) VALUES (1, 'com.orvane.health', 'Phone'), (2, 'com.example.scale', 'Scale');
INSERT INTO source_order (data_type, source) VALUES (3, 1), (3, 2), (5, 1);
INSERT INTO authorizations (source_id, object_type, status) VALUES (2, 3, 1);
)SQL";

// source_id carries no REFERENCES clause because sources lives in the other database file. The
// seeds use that: provenance 3 names source 7, which has no row in sources, so objects 3 and 4
// belong to a source that can't be looked up. Samples 1 to 3 are type 3 with a quantity each, and
// sample 4 is type 9 with a category value.
constexpr const char kProtectedSchema[] = R"SQL(
CREATE TABLE data_provenances (ROWID INTEGER PRIMARY KEY, source_id INTEGER NOT NULL, device_id INTEGER);
CREATE TABLE objects (data_id INTEGER PRIMARY KEY AUTOINCREMENT, uuid BLOB UNIQUE,
  provenance INTEGER NOT NULL REFERENCES data_provenances(ROWID) ON DELETE RESTRICT, type INTEGER);
CREATE TABLE samples (data_id INTEGER PRIMARY KEY REFERENCES objects(data_id) ON DELETE CASCADE, start_date REAL,
  end_date REAL, data_type INTEGER NOT NULL);
CREATE INDEX samples_type_end ON samples (data_type, end_date);
CREATE TABLE quantity_samples (data_id INTEGER PRIMARY KEY REFERENCES samples(data_id) ON DELETE CASCADE, quantity REAL);
CREATE TABLE category_samples (data_id INTEGER PRIMARY KEY REFERENCES samples(data_id) ON DELETE CASCADE, value INTEGER);
CREATE TABLE quantity_sample_series (data_id INTEGER PRIMARY KEY REFERENCES samples(data_id) ON DELETE CASCADE, count INTEGER);
CREATE TABLE workouts (data_id INTEGER PRIMARY KEY REFERENCES samples(data_id) ON DELETE CASCADE, activity_type INTEGER);
CREATE TABLE activity_caches (data_id INTEGER PRIMARY KEY REFERENCES samples(data_id) ON DELETE CASCADE, cache_index INTEGER);
CREATE TABLE associations (ROWID INTEGER PRIMARY KEY, parent_id INTEGER, child_id INTEGER);
CREATE TABLE pending_associations (ROWID INTEGER PRIMARY KEY, parent_uuid BLOB, child_uuid BLOB);
INSERT INTO data_provenances (ROWID, source_id) VALUES (1, 1), (2, 2), (3, 7);
INSERT INTO objects (data_id, provenance, type) VALUES (1, 1, 1), (2, 2, 1), (3, 3, 1), (4, 3, 1);
INSERT INTO samples (data_id, data_type) VALUES (1, 3), (2, 3), (3, 3), (4, 9);
INSERT INTO quantity_samples (data_id, quantity) VALUES (1, 70.5), (2, 71.0), (3, 69.8);
INSERT INTO category_samples (data_id, value) VALUES (4, 1);
)SQL";

constexpr const char kMessageSchema[] = R"SQL(
CREATE TABLE message_records (ROWID INTEGER PRIMARY KEY, uuid TEXT, device_id TEXT, outgoing INTEGER, timestamp REAL,
  send_timestamp REAL, error_timestamp REAL, error_domain TEXT, error_code INTEGER, payload BLOB);
CREATE INDEX message_records_device ON message_records (device_id, timestamp);
)SQL";

// The content is filler, so a reader of these files can rely on their size and not on their
// format. An existing file is cut to the new size.
void writeFile(const std::string& path, size_t bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << std::string(bytes, 'j');
}

}  // namespace

// sqlite3_exec stops at the first statement that fails. The batch isn't wrapped in a transaction
// here, so statements before the failing one stay applied unless `sql` brings its own.
bool ZRSQLiteDatabaseTesting::execute(const std::string& path, const std::string& sql) {
    fs::create_directories(fs::path(path).parent_path());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "fixture: cannot open %s: %s\n", path.c_str(), sqlite3_errmsg(db));
        // SQLite usually hands back a handle even when opening fails. It supplies the message
        // above and still has to be closed.
        sqlite3_close(db);
        return false;
    }
    // The pages stay in the log, as in a database the daemon has open.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    char* message = nullptr;
    const std::string all = "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;" + sql;
    const bool ok = sqlite3_exec(db, all.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok) std::fprintf(stderr, "fixture: %s: %s\n", path.c_str(), message ? message : "?");
    sqlite3_free(message);
    sqlite3_close(db);
    return ok;
}

std::string ZRSQLiteDatabaseTesting::unprotectedDatabasePath() { return ZRHealthFolderPath() + "/" + ZRUnprotectedDatabaseName; }
std::string ZRSQLiteDatabaseTesting::protectedDatabasePath() { return ZRHealthFolderPath() + "/" + ZRProtectedDatabaseName; }
std::string ZRSQLiteDatabaseTesting::messageDatabasePath() {
    return ZRHealthFolderPath() + "/" + ZRVeskaSyncFolderName + "/" + ZRVeskaSyncMessageDatabaseName;
}

void ZRSQLiteDatabaseTesting::writeHealthFolder(const ZRHealthFolderFixture& f) {
    const std::string folder = ZRHealthFolderPath();
    std::error_code ec;
    // Also removes log files left beside the old databases. The schemas use plain CREATE TABLE,
    // which would fail on tables that already exist.
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    // The version is appended to the schema, so it is set last and in the same batch: a schema
    // that fails leaves user_version unset.
    if (f.unprotected)
        execute(unprotectedDatabasePath(), std::string(kUnprotectedSchema) + KQFormat("PRAGMA user_version=%lld;", f.unprotectedVersion));
    if (f.protectedDatabase)
        execute(protectedDatabasePath(), std::string(kProtectedSchema) + KQFormat("PRAGMA user_version=%lld;", f.protectedVersion));
    if (f.hfd) writeFile(folder + "/" + ZRHFDStoreName, 4096);
    // Made even when the count is 0, which gives an empty folder and not a missing one.
    fs::create_directories(folder + "/" + ZRJournalsFolderName);
    // Sizes grow with the index, so files can be told apart by size: the default two journals take
    // 1024 and 2048 bytes, 3072 together.
    for (int i = 0; i < f.journals; ++i)
        writeFile(KQFormat("%@/%@/journal-%d", folder, ZRJournalsFolderName, i), size_t(1024 * (i + 1)));
    fs::create_directories(folder + "/" + ZRCloudSyncJournalsFolderName);
    for (int i = 0; i < f.cloudSyncJournals; ++i)
        writeFile(KQFormat("%@/%@/cloud-%d", folder, ZRCloudSyncJournalsFolderName, i), size_t(512 * (i + 1)));
    const std::string medical = ZRMedicalIDArchivePath();
    // The archive has its own path function, so it is removed separately and doesn't depend on
    // lying inside the folder cleared above.
    fs::remove(medical, ec);
    if (f.medicalID) writeFile(medical, 2048);
    if (f.messageDatabase) execute(messageDatabasePath(), kMessageSchema);
}
