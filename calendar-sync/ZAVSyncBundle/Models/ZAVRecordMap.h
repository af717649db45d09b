#pragma once

// The record map: per pairing, which sync identifier the watch knows each
// calendar-store row by. One SQLite file ("RecordMap.db") that always has a
// transaction open: writes are seen by lookups at once and become durable at
// the next commit; reset throws them away.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/calendar/KQCalendarObjectID.h"

struct sqlite3;
struct sqlite3_stmt;
class ZAVDatabaseFileManager;

inline constexpr const char ZAVRecordMapFileName[] = "RecordMap.db";
inline constexpr const char ZAVRecordMapQueueLabel[] = "com.orvane.datebooksync.recordmap";
inline constexpr const char ZAVRecordMapErrorDomain[] = "DatebookSync";
// What count answers when the table cannot be counted.
inline constexpr int64_t ZAVRecordMapCountUnavailable = INT64_MAX;

// The backend's operations; this base does nothing.
class ZAVRecordMapImpl : public KQObject {
    KQ_CLASS(ZAVRecordMapImpl, KQObject)

public:
    // No path: the backend opens a private temporary database.
    static std::shared_ptr<ZAVRecordMapImpl> initWithPath(std::optional<std::string> path);

    virtual std::optional<std::string> identifierForRecordID(const KQCalendarObjectIDRef& recordID);
    virtual void setIdentifierForRecordID(const std::optional<std::string>& identifier,
                                          const KQCalendarObjectIDRef& recordID);
    virtual void deleteIdentifierForRecordID(const KQCalendarObjectIDRef& recordID);
    virtual bool commit(KQErrorRef* error);
    virtual void reset();
    virtual void removeAllRecords();
    virtual int64_t count();

    const std::optional<std::string>& path() const { return path_; }

protected:
    ZAVRecordMapImpl() = default;
    explicit ZAVRecordMapImpl(std::optional<std::string> path) : path_(std::move(path)) {}

private:
    std::optional<std::string> path_;
};

// One row of the table.
class ZAVRecordMapSqliteRecord : public KQObject {
    KQ_CLASS(ZAVRecordMapSqliteRecord, KQObject)

public:
    static std::shared_ptr<ZAVRecordMapSqliteRecord> init() {
        return std::shared_ptr<ZAVRecordMapSqliteRecord>(new ZAVRecordMapSqliteRecord());
    }
    int64_t rowID = 0;
    int64_t entityType = 0;
    int64_t entityRowID = 0;
    std::string UUID;

protected:
    ZAVRecordMapSqliteRecord() = default;
};

class ZAVRecordMapSqliteImpl : public ZAVRecordMapImpl {
    KQ_CLASS(ZAVRecordMapSqliteImpl, ZAVRecordMapImpl)

public:
    static std::shared_ptr<ZAVRecordMapSqliteImpl> initWithPath(std::optional<std::string> path);
    ~ZAVRecordMapSqliteImpl() override;

    std::optional<std::string> identifierForRecordID(const KQCalendarObjectIDRef& recordID) override;
    void setIdentifierForRecordID(const std::optional<std::string>& identifier,
                                  const KQCalendarObjectIDRef& recordID) override;
    void deleteIdentifierForRecordID(const KQCalendarObjectIDRef& recordID) override;
    bool commit(KQErrorRef* error) override;
    void reset() override;
    void removeAllRecords() override;
    int64_t count() override;

    std::shared_ptr<ZAVRecordMapSqliteRecord> recordForRecordID(const KQCalendarObjectIDRef& recordID);
    bool isOpen() const { return opened_; }
    // The connection, for the test face only.
    sqlite3* _connection() const { return db_; }

private:
    // Two constructors here and in the base, not a defaulted argument: GCC 12 at -O2 reads a moved empty path as unset.
    ZAVRecordMapSqliteImpl() = default;
    explicit ZAVRecordMapSqliteImpl(std::optional<std::string> path) : ZAVRecordMapImpl(std::move(path)) {}
    void open();
    void prepareStatements();
    void insertTableIfNeeded();
    void _beginTransaction();

    sqlite3* db_ = nullptr;
    bool opened_ = false;
    sqlite3_stmt* selectRecord_ = nullptr;
    sqlite3_stmt* updateRecord_ = nullptr;
    sqlite3_stmt* insertRecord_ = nullptr;
    sqlite3_stmt* deleteRecord_ = nullptr;
};

// Every operation runs synchronously on the map's own serial queue.
class ZAVRecordMap : public KQObject {
    KQ_CLASS(ZAVRecordMap, KQObject)

public:
    static std::shared_ptr<ZAVRecordMap> initWithDatabaseManager(const std::shared_ptr<ZAVDatabaseFileManager>& manager);

    std::optional<std::string> identifierForRecordID(const KQCalendarObjectIDRef& recordID);
    void setIdentifierForRecordID(const std::optional<std::string>& identifier, const KQCalendarObjectIDRef& recordID);
    // Plain string equality with what is stored; NO for a nil identifier.
    bool isIdentifierPresentForRecordID(const std::optional<std::string>& identifier,
                                        const KQCalendarObjectIDRef& recordID);
    void deleteIdentifierForRecordID(const KQCalendarObjectIDRef& recordID);
    // Commits the open transaction and begins the next, also after a failure.
    bool commit(KQErrorRef* error = nullptr);
    // Back to the last commit.
    void reset();
    // Inside the open transaction: a reset brings the entries back.
    void removeAllRecords();
    int64_t count();

    const std::shared_ptr<ZAVRecordMapImpl>& impl() const { return impl_; }
    const KQQueueRef& queue() const { return queue_; }

protected:
    ZAVRecordMap() = default;

private:
    std::shared_ptr<ZAVRecordMapImpl> impl_;
    KQQueueRef queue_;
};
