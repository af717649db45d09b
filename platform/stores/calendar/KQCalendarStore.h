#pragma once

// A connection to the calendar store: one SQLite file (WAL) under the state
// root that every process shares. A connection keeps its own pending changes
// (saved or removed objects, default calendars) until it commits; other
// connections see them only after the commit. A commit is all or nothing and
// adds one entry to the change log, whose 64-bit sequence numbers the
// change-tracking clients read and consume.
//
// A connection is used by one thread at a time. Answers of the asynchronous
// operations arrive on the connection's own queue, never the caller's.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/calendar/KQCalendarObjectID.h"
#include "platform/stores/calendar/KQCalendarObjects.h"

inline constexpr const char* KQCalendarStoreErrorDomain = "KQCalendarStoreErrorDomain";
enum class KQCalendarStoreError : int64_t {
    DatabaseUnavailable = 1,  // the file could not be opened or written
    CommitFailed = 2,         // SQLite refused the transaction (a duplicate identifier, ...)
    ObjectNotInStore = 3,     // the object belongs to another connection or was removed
    NotDeletable = 4,         // the local source or the default local calendar
    InvalidObject = 5,        // a calendar without a source, an item without a calendar
    Injected = 99,            // a failure the test face asked for
};

// In process, after each commit, with the committing connection as object
// and "sequenceNumber" in the details.
inline constexpr const char* KQCalendarStoreChangedNotification = "KQCalendarStoreChangedNotification";
// System-wide names, posted by the store.
inline constexpr const char* KQCalendarDatabaseChangedNotification = "_CalDatabaseChangedNotification";
inline constexpr const char* KQCalendarDefaultCalendarChangedNotification = "CalDefaultCalendarChangedNotification";
inline constexpr const char* KQCalendarChangeTrackingClientPurgedNotification =
    "CalDatabaseIdleChangeTrackingClientWasPurgedNotification";
inline constexpr const char* KQCalendarSyncClientBeginningMultiSaveNotification = "CalSyncClientBeginningMultiSave";
inline constexpr const char* KQCalendarSyncClientFinishedMultiSaveNotification = "CalSyncClientFinishedMultiSave";

// The file every connection opens, under the state root.
inline constexpr const char* KQCalendarStoreDatabasePath = "/var/owner/Library/Calendar/Calendar.sqlitedb";

class KQChangeTrackingClient : public KQObject {
    KQ_CLASS(KQChangeTrackingClient, KQObject)

public:
    static std::shared_ptr<KQChangeTrackingClient> clientWithCustomClientIdentifier(const std::string& name);
    const std::string& clientName() const { return name_; }
    std::string description() const override { return name_; }

protected:
    explicit KQChangeTrackingClient(std::string name) : name_(std::move(name)) {}

private:
    std::string name_;
};

namespace kq::detail {
struct CalendarConnection;
}

class KQCalendarStore : public KQObject {
    KQ_CLASS(KQCalendarStore, KQObject)

public:
    using ChangedObjectIDsHandler = std::function<void(bool truncated, int64_t currentSequenceNumber,
                                                       const KQCalendarObjectIDs& inserted,
                                                       const KQCalendarObjectIDs& updated,
                                                       const KQCalendarObjectIDs& deleted)>;

    // nil when the database cannot be opened (logged). `options` is kept, not
    // interpreted; only the default file exists, so `path` must be empty.
    static std::shared_ptr<KQCalendarStore> initWithOptionsPathChangeTrackingClientEnablePropertyModificationLogging(
        uint64_t options, const std::string& path, std::shared_ptr<KQChangeTrackingClient> client,
        bool enablePropertyModificationLogging);
    static std::shared_ptr<KQCalendarStore> init();
    ~KQCalendarStore() override;

    uint64_t options() const { return options_; }
    std::shared_ptr<KQChangeTrackingClient> changeTrackingClient() const { return client_; }
    bool propertyModificationLoggingEnabled() const { return propertyModificationLogging_; }
    const KQQueueRef& queue() const { return queue_; }

    // Sources.
    std::vector<std::shared_ptr<KQCalendarSource>> sources();
    std::shared_ptr<KQCalendarSource> sourceWithIdentifier(const std::string& identifier);
    // The first source of type 0, nil when there is none.
    std::shared_ptr<KQCalendarSource> localSource();
    // Every source but the local one.
    std::vector<std::shared_ptr<KQCalendarSource>> deletableSources();
    bool saveSourceCommitError(const std::shared_ptr<KQCalendarSource>& source, bool commit, KQErrorRef* error);
    // Removes its calendars and their items with it.
    bool removeSourceCommitError(const std::shared_ptr<KQCalendarSource>& source, bool commit, KQErrorRef* error);

    // Calendars.
    std::vector<std::shared_ptr<KQCalendar>> calendarsForEntityType(KQCalendarItemKind kind);
    std::vector<std::shared_ptr<KQCalendar>> calendars();
    std::shared_ptr<KQCalendar> calendarWithIdentifier(const std::string& identifier);
    std::shared_ptr<KQCalendar> defaultCalendarForNewEvents();
    std::shared_ptr<KQCalendar> defaultCalendarForNewReminders();
    void setDefaultCalendarForNewEvents(const std::shared_ptr<KQCalendar>& calendar);
    void setDefaultCalendarForNewReminders(const std::shared_ptr<KQCalendar>& calendar);
    // The calendar of the local source that is never deleted; nil when none.
    std::shared_ptr<KQCalendar> defaultLocalCalendar();
    // Every calendar but the default local one.
    std::vector<std::shared_ptr<KQCalendar>> deletableCalendars();
    bool saveCalendarCommitError(const std::shared_ptr<KQCalendar>& calendar, bool commit, KQErrorRef* error);
    // Removes its items with it.
    bool removeCalendarCommitError(const std::shared_ptr<KQCalendar>& calendar, bool commit, KQErrorRef* error);

    // Items.
    std::shared_ptr<KQCalendarItem> calendarItemWithIdentifier(const std::string& uniqueIdentifier);
    std::vector<std::shared_ptr<KQCalendarItem>> calendarItemsInCalendar(const std::shared_ptr<KQCalendar>& calendar);
    bool saveCalendarItemCommitError(const std::shared_ptr<KQCalendarItem>& item, bool commit, KQErrorRef* error);
    // Removing a master removes its detached occurrences.
    bool removeCalendarItemCommitError(const std::shared_ptr<KQCalendarItem>& item, bool commit, KQErrorRef* error);

    // Any object by id, pending ones included; nil for a gone object.
    std::shared_ptr<KQCalendarObject> objectWithObjectID(const KQCalendarObjectIDRef& objectID);
    template <class T>
    std::shared_ptr<T> objectWithObjectIDAs(const KQCalendarObjectIDRef& objectID) {
        return kq::as<T>(objectWithObjectID(objectID));
    }

    // Writes every pending change in one transaction. On failure nothing is
    // written and the changes stay pending.
    bool commit(KQErrorRef* error);
    // Drops every pending change.
    void reset();
    bool hasPendingChanges() const;

    // Change tracking, for this connection's client.
    int64_t registerForDetailedChangeTracking(KQErrorRef* error);
    void fetchChangedObjectIDsSinceTokenResultHandler(int64_t token, ChangedObjectIDsHandler handler);
    void markChangedObjectIDsConsumedUpToToken(int64_t token);
    int64_t currentSequenceNumber();

    std::string description() const override;

protected:
    KQCalendarStore() = default;

private:
    friend class KQCalendarObject;
    friend struct KQCalendarStoreAccess;

    uint64_t options_ = 0;
    std::shared_ptr<KQChangeTrackingClient> client_;
    bool propertyModificationLogging_ = false;
    KQQueueRef queue_;
    std::unique_ptr<kq::detail::CalendarConnection> c_;
};
