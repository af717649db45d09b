#pragma once

// The seen-invitations table of the pairing ("SeenMap.db"): one row per
// invitation with the start, end and location it had when last shown. The
// phone's daemon only creates the table and sweeps out rows that have ended.

#include <memory>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"

struct sqlite3;
struct sqlite3_stmt;
class ZAVDatabaseFileManager;

inline constexpr const char ZAVSeenMapFileName[] = "SeenMap.db";
inline constexpr const char ZAVSeenMapQueueLabel[] = "com.orvane.datebooksync.seenmap";
inline constexpr const char ZAVSeenMapSweepTransactionName[] = "-[ZAVSeenMap sweep]";

class ZAVSeenMap : public KQObject {
    KQ_CLASS(ZAVSeenMap, KQObject)

public:
    // nil when the database cannot be opened or a statement cannot be prepared.
    static std::shared_ptr<ZAVSeenMap> initWithDatabaseManager(const std::shared_ptr<ZAVDatabaseFileManager>& manager);
    ~ZAVSeenMap() override;

    // Queued: deletes every entry that ends before the time of the call.
    void sweep();

    const std::string& dbFilename() const { return dbFilename_; }
    void setDbFilename(std::string path) { dbFilename_ = std::move(path); }
    const KQQueueRef& dbQueue() const { return dbQueue_; }

protected:
    ZAVSeenMap() = default;

private:
    bool _executeSql(const char* sql);
    bool _createDb();
    bool _prepareStatements();

    KQQueueRef dbQueue_;
    sqlite3* dbConn_ = nullptr;
    sqlite3_stmt* update_ = nullptr;
    sqlite3_stmt* fetch_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* sweep_ = nullptr;
    std::string dbFilename_;
};
