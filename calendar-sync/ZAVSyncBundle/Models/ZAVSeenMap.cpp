/*
 * Opens the seen-invitations database and deletes rows whose end date has passed. The factory sets
 * the map up in two steps on its own serial queue, first the file and table, then the compiled
 * statements, and returns it if both succeed. sweep() later queues its work there too, so the
 * connection and statements are shared state of that queue. The destructor releases whatever a
 * full or partial setup left.
 */
#include "calendar-sync/ZAVSyncBundle/Models/ZAVSeenMap.h"

#include <sqlite3.h>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVDatabaseFileManager.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvelopeLog.h"
#include "platform/core/KQDate.h"
#include "platform/launch/KQOSTransaction.h"

KQ_REGISTER_CLASS(ZAVSeenMap)

namespace {

const KQLogHandle& phoneLog() { return kq::detail::calendarEnvelopeLog(); }

constexpr const char kCreateTable[] =
    "create table if not exists seendata (uuid TEXT, start_date REAL, end_date REAL, location TEXT, primary key (uuid))";
constexpr const char kUpdate[] = "insert or replace into seendata values ( ?, ?, ?, ?);";
constexpr const char kFetch[] = "select start_date, end_date, location from seendata where uuid = ?;";
constexpr const char kDelete[] = "delete from seendata where uuid = ?;";
constexpr const char kSweep[] = "delete from seendata where end_date < ?;";

}  // namespace

std::shared_ptr<ZAVSeenMap> ZAVSeenMap::initWithDatabaseManager(const std::shared_ptr<ZAVDatabaseFileManager>& manager) {
    auto map = std::shared_ptr<ZAVSeenMap>(new ZAVSeenMap());
    map->dbFilename_ = manager ? manager->syncStateDBPathFor(ZAVSeenMapFileName).value_or("") : "";
    map->dbQueue_ = KQQueue::serial(ZAVSeenMapQueueLabel);
    bool created = false, prepared = false;
    map->dbQueue_->sync([&] { created = map->_createDb(); });
    // The table has to exist first, because SQLite resolves table names while compiling and would
    // reject these statements.
    if (created) map->dbQueue_->sync([&] { prepared = map->_prepareStatements(); });
    return created && prepared ? map : nullptr;
}

ZAVSeenMap::~ZAVSeenMap() {
    // Statements are finalized before the close, since sqlite3_close refuses with SQLITE_BUSY
    // while one remains. The null checks cover a map whose setup stopped early.
    for (sqlite3_stmt* statement : {update_, fetch_, delete_, sweep_})
        if (statement) sqlite3_finalize(statement);
    if (dbConn_) sqlite3_close(dbConn_);
}

bool ZAVSeenMap::_executeSql(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(dbConn_, sql, -1, &statement, nullptr) != SQLITE_OK || !statement) {
        if (statement) sqlite3_finalize(statement);
        return false;
    }
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    return true;
}

bool ZAVSeenMap::_createDb() {
    // No pairing path: an empty name gives a private temporary database.
    const std::string file = ZAVOnDiskPath(dbFilename_);
    // SQLite can hand back a connection even when opening fails, so dbConn_ is left for the
    // destructor to close.
    const int rc = sqlite3_open_v2(file.c_str(), &dbConn_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        KQLogError(phoneLog(), "Sqlite create failed, path: %s, error: (%d)", dbFilename_, rc);
        return false;
    }
    _executeSql("pragma journal_mode=wal");
    _executeSql("drop table if exists seen");
    return _executeSql(kCreateTable);
}

bool ZAVSeenMap::_prepareStatements() {
    const std::pair<const char*, sqlite3_stmt**> statements[] = {
        {kUpdate, &update_}, {kFetch, &fetch_}, {kDelete, &delete_}, {kSweep, &sweep_}};
    for (const auto& [sql, slot] : statements) {
        if (sqlite3_prepare_v2(dbConn_, sql, -1, slot, nullptr) != SQLITE_OK || !*slot) {
            KQLogError(phoneLog(), "Sqlite statement prepare failed for \"%{public}s\"", sql);
            return false;
        }
    }
    return true;
}

void ZAVSeenMap::sweep() {
    const double now = KQDate::now().timeIntervalSinceReferenceDate();
    auto transaction = KQOSTransaction::create(ZAVSeenMapSweepTransactionName);
    auto self = std::static_pointer_cast<ZAVSeenMap>(shared_from_this());
    // The block holds the map and the transaction, so both last until the delete has run. Waiting
    // in the queue does not move the cutoff: with now at 1000, a row ending at 999 goes and one
    // ending at 1000 stays.
    dbQueue_->async([self, now, transaction] {
        sqlite3_bind_double(self->sweep_, 1, now);
        sqlite3_step(self->sweep_);
        // Reset readies the statement for the next sweep but leaves bound values in place, hence
        // the separate clear.
        sqlite3_reset(self->sweep_);
        sqlite3_clear_bindings(self->sweep_);
    });
}
