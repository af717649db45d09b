/*
 * Stores a text identifier for each calendar object, keyed by entity type and row id, in one
 * SQLite table. ZAVRecordMap passes its calls to a backend on a serial queue, so the connection
 * and its cached statements serve one caller at a time. The SQLite backend opens the file, creates
 * the table, prepares four statements and begins a transaction, in that order; commit and reset
 * each end the transaction and begin another. Lookups go through recordForRecordID(), which
 * setIdentifierForRecordID() also uses to choose between update and insert. A failed open still
 * yields an object, whose lookups find nothing.
 */
#include "calendar-sync/ZAVSyncBundle/Models/ZAVRecordMap.h"

#include <sqlite3.h>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVDatabaseFileManager.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvelopeLog.h"
#include "sync-support/JYWLog.h"

KQ_REGISTER_CLASS(ZAVRecordMapImpl)
KQ_REGISTER_CLASS(ZAVRecordMapSqliteImpl)
KQ_REGISTER_CLASS(ZAVRecordMapSqliteRecord)
KQ_REGISTER_CLASS(ZAVRecordMap)

namespace {

const KQLogHandle& phoneLog() { return kq::detail::calendarEnvelopeLog(); }

constexpr const char kCreateTable[] =
    "CREATE TABLE IF NOT EXISTS record(rowid INTEGER PRIMARY KEY ASC, entityType INT, entityRowID INT, UUID TEXT);";
// At most one row per type and row id, which is why a plain insert for a pair already stored would
// fail.
constexpr const char kCreateIndex[] = "CREATE UNIQUE INDEX IF NOT EXISTS entityIndex ON record (entityType, entityRowID); ";
// The column order matters: recordForRecordID() reads the results by index 0 to 3.
constexpr const char kSelectRecord[] =
    "SELECT rowId, entityType, entityRowID, UUID FROM record WHERE entityType = ? AND entityRowID = ?;";
constexpr const char kUpdateRecord[] = "UPDATE record SET UUID=? where rowId=?;";
constexpr const char kInsertRecord[] = "INSERT INTO record(entityType, entityRowID, UUID) VALUES(?, ?, ?);";
constexpr const char kDeleteRecord[] = "DELETE FROM record WHERE entityType = ? AND entityRowID = ?";
constexpr const char kCount[] = "SELECT COUNT(*) FROM record";

void mark(int line, const char* operation) {
    KQLogDebug(phoneLog(), "%{public}s:%d %s --mark--", "_ZAVRecordMapImpl", line, operation);
}

// A statement that failed to prepare behaves as SQLite's misuse answer, never as a crash.
int step(sqlite3_stmt* statement) { return statement ? sqlite3_step(statement) : SQLITE_MISUSE; }

void resetStatement(sqlite3_stmt* statement) {
    if (statement) sqlite3_reset(statement);
}

// Entity type and row id are kept as 64-bit integers: row ids of the store are 64-bit.
void bindRecordID(sqlite3_stmt* statement, const KQCalendarObjectID& recordID) {
    if (!statement) return;
    // Select, insert and delete all name the type first and the row id second, so one binder
    // serves them; the update statement is keyed by the table's own rowid and cannot use it.
    sqlite3_bind_int64(statement, 1, recordID.entityType());
    sqlite3_bind_int64(statement, 2, recordID.rowID());
}


}  // namespace

// ---- base backend ----

std::shared_ptr<ZAVRecordMapImpl> ZAVRecordMapImpl::initWithPath(std::optional<std::string> path) {
    return std::shared_ptr<ZAVRecordMapImpl>(new ZAVRecordMapImpl(std::move(path)));
}
std::optional<std::string> ZAVRecordMapImpl::identifierForRecordID(const KQCalendarObjectIDRef&) { return std::nullopt; }
void ZAVRecordMapImpl::setIdentifierForRecordID(const std::optional<std::string>&, const KQCalendarObjectIDRef&) {}
void ZAVRecordMapImpl::deleteIdentifierForRecordID(const KQCalendarObjectIDRef&) {}
bool ZAVRecordMapImpl::commit(KQErrorRef*) { return false; }
void ZAVRecordMapImpl::reset() {}
void ZAVRecordMapImpl::removeAllRecords() {}
int64_t ZAVRecordMapImpl::count() { return 0; }

// ---- SQLite backend ----

std::shared_ptr<ZAVRecordMapSqliteImpl> ZAVRecordMapSqliteImpl::initWithPath(std::optional<std::string> path) {
    auto impl = std::shared_ptr<ZAVRecordMapSqliteImpl>(new ZAVRecordMapSqliteImpl(std::move(path)));
    impl->open();
    return impl;
}

void ZAVRecordMapSqliteImpl::open() {
    // An empty name (never a null one) gives a private temporary database.
    const std::string file = ZAVOnDiskPath(path().value_or(""));
    const int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The journal mode cannot be switched to WAL inside a transaction, so this comes before
    // _beginTransaction().
    sqlite3_exec(db_, "pragma journal_mode=wal", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        KQLogError(phoneLog(), "Sqlite create failed, path: %{public}@, error: (%d)", path().value_or(""), rc);
        return;
    }
    opened_ = true;
    // The order counts: statements cannot be prepared against a table that does not exist, and a
    // table created before BEGIN is committed by itself and survives a later reset().
    insertTableIfNeeded();
    prepareStatements();
    _beginTransaction();
}

ZAVRecordMapSqliteImpl::~ZAVRecordMapSqliteImpl() {
    // Statements go first, because sqlite3_close() refuses to close a connection that still has
    // unfinalized ones. Closing rolls back the open transaction, so anything written since the
    // last commit is lost.
    for (sqlite3_stmt* statement : {selectRecord_, updateRecord_, insertRecord_, deleteRecord_})
        if (statement) sqlite3_finalize(statement);
    if (db_) sqlite3_close(db_);
}

void ZAVRecordMapSqliteImpl::prepareStatements() {
    const std::pair<const char*, sqlite3_stmt**> statements[] = {
        {kSelectRecord, &selectRecord_},
        {kUpdateRecord, &updateRecord_},
        {kInsertRecord, &insertRecord_},
        {kDeleteRecord, &deleteRecord_},
    };
    for (const auto& [sql, slot] : statements) {
        // One bad statement does not stop the others; its null slot makes step() answer
        // SQLITE_MISUSE and a lookup answer with no record.
        if (sqlite3_prepare_v2(db_, sql, -1, slot, nullptr) != SQLITE_OK) {
            KQLogError(phoneLog(), "Sqlite statement prepare failed for \"%{public}s\"", sql);
            *slot = nullptr;
        }
    }
}

void ZAVRecordMapSqliteImpl::insertTableIfNeeded() {
    sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr);
    sqlite3_exec(db_, kCreateIndex, nullptr, nullptr, nullptr);
}

void ZAVRecordMapSqliteImpl::_beginTransaction() {
    mark(__LINE__, "_beginTransaction");
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
}

std::shared_ptr<ZAVRecordMapSqliteRecord> ZAVRecordMapSqliteImpl::recordForRecordID(const KQCalendarObjectIDRef& recordID) {
    if (!recordID || !selectRecord_) return nullptr;
    bindRecordID(selectRecord_, *recordID);
    std::shared_ptr<ZAVRecordMapSqliteRecord> record;
    if (sqlite3_step(selectRecord_) == SQLITE_ROW) {
        record = ZAVRecordMapSqliteRecord::init();
        record->rowID = sqlite3_column_int64(selectRecord_, 0);
        record->entityType = sqlite3_column_int64(selectRecord_, 1);
        record->entityRowID = sqlite3_column_int64(selectRecord_, 2);
        const unsigned char* text = sqlite3_column_text(selectRecord_, 3);
        // Copied before the reset, which ends the life of SQLite's buffer; taking the length from
        // sqlite3_column_bytes() keeps text that contains a zero byte whole.
        if (text) record->UUID.assign(reinterpret_cast<const char*>(text),
                                      static_cast<size_t>(sqlite3_column_bytes(selectRecord_, 3)));
    }
    // Needed before the next lookup, as a statement that has returned a row rejects new bindings
    // until it is reset.
    sqlite3_reset(selectRecord_);
    return record;
}

std::optional<std::string> ZAVRecordMapSqliteImpl::identifierForRecordID(const KQCalendarObjectIDRef& recordID) {
    auto record = recordForRecordID(recordID);
    if (!record) return std::nullopt;
    return record->UUID;
}

void ZAVRecordMapSqliteImpl::setIdentifierForRecordID(const std::optional<std::string>& identifier,
                                                      const KQCalendarObjectIDRef& recordID) {
    // An empty identifier is refused like a missing one, so passing one does not clear an entry;
    // that is the job of deleteIdentifierForRecordID().
    if (!recordID || !identifier || identifier->empty()) {
        KQLogError(phoneLog(), "setIdentifier: passed invalid parameters.");
        return;
    }
    sqlite3_stmt* statement = nullptr;
    // The lookup sees uncommitted rows too, so setting the same record twice in one transaction
    // inserts once and then updates.
    if (auto existing = recordForRecordID(recordID)) {
        KQLogDefault(phoneLog(), "setIdentifier_update:%{public}@ forRecordID: %{public}@",
                     JYWObfuscateText(*identifier), recordID);
        statement = updateRecord_;
        if (statement) {
            // SQLITE_TRANSIENT makes SQLite take its own copy, because the binding stays on the
            // cached statement after the caller's string is gone.
            sqlite3_bind_text(statement, 1, identifier->data(), static_cast<int>(identifier->size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(statement, 2, existing->rowID);
        }
    } else {
        KQLogDefault(phoneLog(), "setIdentifier_insert:%{public}@ forRecordID: %{public}@",
                     JYWObfuscateText(*identifier), recordID);
        statement = insertRecord_;
        if (statement) {
            bindRecordID(statement, *recordID);
            sqlite3_bind_text(statement, 3, identifier->data(), static_cast<int>(identifier->size()), SQLITE_TRANSIENT);
        }
    }
    const int rc = step(statement);
    resetStatement(statement);
    if (rc != SQLITE_DONE)
        KQLogError(phoneLog(), "setIdentifier: Error inserting/updating data into record map: %d", rc);
}

void ZAVRecordMapSqliteImpl::deleteIdentifierForRecordID(const KQCalendarObjectIDRef& recordID) {
    KQLogDefault(phoneLog(), "deleteIdentifierForRecordID:%{public}@", recordID);
    if (!recordID) return;
    bindRecordID(deleteRecord_, *recordID);
    const int rc = step(deleteRecord_);
    // Deleting a record that is not in the table also ends in SQLITE_DONE and is no error.
    if (rc != SQLITE_DONE) KQLogError(phoneLog(), "deleteIdentifierForRecordID: Error deleting record: %d", rc);
    resetStatement(deleteRecord_);
}

bool ZAVRecordMapSqliteImpl::commit(KQErrorRef* error) {
    mark(__LINE__, "commit:");
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    // Read before _beginTransaction(), whose BEGIN would replace the connection's last error code
    // and message.
    const int code = db_ ? sqlite3_errcode(db_) : SQLITE_MISUSE;
    if (code != SQLITE_OK && error) {
        const char* message = db_ ? sqlite3_errmsg(db_) : "";
        *error = KQError::errorWithDomain(ZAVRecordMapErrorDomain, code,
                                          KQDictionary{{KQLocalizedDescriptionKey, std::string(message ? message : "")}});
    }
    // If the commit failed and left the transaction open, as SQLite does when the database is
    // busy, this BEGIN fails and is ignored; the pending writes then wait for the next commit or
    // reset.
    _beginTransaction();
    return code == SQLITE_OK;
}

void ZAVRecordMapSqliteImpl::reset() {
    mark(__LINE__, "reset");
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    // Without a new transaction, later writes would be committed one by one and a reset could not
    // undo them.
    _beginTransaction();
}

void ZAVRecordMapSqliteImpl::removeAllRecords() {
    mark(__LINE__, "removeAllRecords");
    KQLogDefault(phoneLog(), "ZAVRecordMap removeAllRecords");
    sqlite3_exec(db_, "DELETE FROM record", nullptr, nullptr, nullptr);
}

int64_t ZAVRecordMapSqliteImpl::count() {
    sqlite3_stmt* statement = nullptr;
    if (!db_ || sqlite3_prepare_v2(db_, kCount, -1, &statement, nullptr) != SQLITE_OK || !statement) {
        if (statement) sqlite3_finalize(statement);
        return ZAVRecordMapCountUnavailable;
    }
    // Starts as unavailable, so a failed step is not mistaken for an empty table, which gives 0.
    int64_t result = ZAVRecordMapCountUnavailable;
    if (sqlite3_step(statement) == SQLITE_ROW) result = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return result;
}

// ---- the map ----

std::shared_ptr<ZAVRecordMap> ZAVRecordMap::initWithDatabaseManager(const std::shared_ptr<ZAVDatabaseFileManager>& manager) {
    auto map = std::shared_ptr<ZAVRecordMap>(new ZAVRecordMap());
    // No manager, or no path from it, leaves the path unset, and the backend then works on a
    // temporary database whose contents go away with the connection.
    std::optional<std::string> path = manager ? manager->syncStateDBPathFor(ZAVRecordMapFileName) : std::nullopt;
    map->impl_ = ZAVRecordMapSqliteImpl::initWithPath(std::move(path));
    map->queue_ = KQQueue::serial(ZAVRecordMapQueueLabel);
    return map;
}

std::optional<std::string> ZAVRecordMap::identifierForRecordID(const KQCalendarObjectIDRef& recordID) {
    std::optional<std::string> result;
    queue_->sync([&] { result = impl_->identifierForRecordID(recordID); });
    return result;
}

void ZAVRecordMap::setIdentifierForRecordID(const std::optional<std::string>& identifier,
                                            const KQCalendarObjectIDRef& recordID) {
    queue_->sync([&] { impl_->setIdentifierForRecordID(identifier, recordID); });
}

bool ZAVRecordMap::isIdentifierPresentForRecordID(const std::optional<std::string>& identifier,
                                                  const KQCalendarObjectIDRef& recordID) {
    if (!identifier) return false;
    // Goes through the public lookup, which enters the queue itself; wrapping this in another
    // sync() would nest one inside the other on a serial queue.
    auto stored = identifierForRecordID(recordID);
    return stored && *stored == *identifier;
}

void ZAVRecordMap::deleteIdentifierForRecordID(const KQCalendarObjectIDRef& recordID) {
    queue_->sync([&] { impl_->deleteIdentifierForRecordID(recordID); });
}

bool ZAVRecordMap::commit(KQErrorRef* error) {
    bool ok = false;
    queue_->sync([&] { ok = impl_->commit(error); });
    return ok;
}

void ZAVRecordMap::reset() {
    queue_->sync([&] { impl_->reset(); });
}

void ZAVRecordMap::removeAllRecords() {
    queue_->sync([&] { impl_->removeAllRecords(); });
}

int64_t ZAVRecordMap::count() {
    int64_t result = 0;
    queue_->sync([&] { result = impl_->count(); });
    return result;
}
