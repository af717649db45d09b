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

// ICS options.
inline constexpr uint64_t KQCalendarICSExportOptionNoLineFolding = 1u << 0;
inline constexpr uint64_t KQCalendarICSImportOptionDeferCommit = 0x80000000u;
// Bounds of an imported text (it may come from another device).
inline constexpr size_t KQCalendarICSMaximumTextSize = 4u << 20;
inline constexpr size_t KQCalendarICSMaximumComponents = 1000;
inline constexpr size_t KQCalendarICSMaximumProperties = 1000;

// The file every connection opens, under the state root.
inline constexpr const char* KQCalendarStoreDatabasePath = "/var/owner/Library/Calendar/Calendar.db";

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

    // Items by identifier. `calendars` empty: every calendar. The unique
    // identifier is matched whole; the external identifier is the item's ICS
    // UID, which a series' master and its detached occurrences share (the
    // master comes first).
    std::vector<std::shared_ptr<KQCalendarItem>> calendarItemsWithUniqueIdentifierInCalendars(
        const std::string& uniqueIdentifier, const std::vector<std::shared_ptr<KQCalendar>>& calendars);
    std::vector<std::shared_ptr<KQCalendarItem>> calendarItemsWithExternalIdentifierInCalendars(
        const std::string& externalIdentifier, const std::vector<std::shared_ptr<KQCalendar>>& calendars,
        std::optional<KQCalendarItemKind> kind = std::nullopt);
    std::vector<std::shared_ptr<KQCalendarItem>> calendarItemsWithExternalIdentifierInSource(
        const std::string& externalIdentifier, const std::shared_ptr<KQCalendarSource>& source,
        std::optional<KQCalendarItemKind> kind = std::nullopt);
    // An event by unique identifier; a "<master>/RID=<seconds>" identifier
    // that names no detached occurrence answers that occurrence of the series.
    std::shared_ptr<KQCalendarEvent> eventWithIdentifier(const std::string& identifier);

    // Object IDs of committed rows, in row order, without loading them.
    KQCalendarObjectIDs masterEventObjectIDs();  // events that are not detached occurrences
    KQCalendarObjectIDs reminderObjectIDs();
    // `kindMask`: 1 events, 2 reminders.
    KQCalendarObjectIDs calendarItemObjectIDsInCalendar(const std::shared_ptr<KQCalendar>& calendar, uint32_t kindMask);

    // Series. Saving a master or single event saves the whole series with any
    // span. Saving an occurrence detaches it (ThisEvent, Series) or splits
    // the series there (FutureEvents: the master's rule ends before it and the
    // occurrence masters the rest under a new identifier). Removing: see the
    // architecture notes. Removal by `removeEventSpanError` commits at once.
    bool saveEventSpanCommitError(const std::shared_ptr<KQCalendarEvent>& event, KQCalendarSpan span, bool commit,
                                  KQErrorRef* error);
    bool removeEventSpanCommitError(const std::shared_ptr<KQCalendarEvent>& event, KQCalendarSpan span, bool commit,
                                    KQErrorRef* error);
    bool removeEventSpanError(const std::shared_ptr<KQCalendarEvent>& event, KQCalendarSpan span, KQErrorRef* error) {
        return removeEventSpanCommitError(event, span, true, error);
    }
    bool saveReminderCommitError(const std::shared_ptr<KQCalendarReminder>& reminder, bool commit, KQErrorRef* error) {
        return saveCalendarItemCommitError(reminder, commit, error);
    }
    // A master's detached occurrences, by original start.
    std::vector<std::shared_ptr<KQCalendarEvent>> detachedOccurrencesOfEvent(const std::shared_ptr<KQCalendarEvent>& master);
    // The occurrence of a series at `date`: its detached occurrence, or a new
    // unsaved occurrence object; nil when the series has none there.
    std::shared_ptr<KQCalendarEvent> occurrenceOfEventAtDate(const std::shared_ptr<KQCalendarEvent>& master,
                                                             const KQDate& date);
    std::shared_ptr<KQCalendarEvent> eventOccurrenceForRowIDDate(int64_t masterRowID, const KQDate& date);

    // Whether an occurrence of `event` (its own for a single event) overlaps
    // [start, end), or starts in it when `mustStartInInterval`. Event times
    // are absolute, so `timeZone` names only the zone the caller reads in.
    bool occurrencesExistInRangeForEventStartDateEndDateMustStartInIntervalTimezone(
        const std::shared_ptr<KQCalendarEvent>& event, const KQDate& start, const KQDate& end,
        bool mustStartInInterval, const std::string& timeZone);
    // One query each, no event loaded: the masters (single events and series,
    // a detached occurrence counting for its master) with an occurrence
    // overlapping [start, end) in the calendar, and every such occurrence.
    KQCalendarObjectIDs masterEventIDsWithOccurrencesInCalendar(const std::shared_ptr<KQCalendar>& calendar,
                                                               const KQDate& start, const KQDate& end);
    struct Occurrence {
        KQCalendarObjectIDRef eventID;  // the master, or the detached occurrence's own row
        KQDate startDate;
    };
    std::vector<Occurrence> occurrencesInCalendar(const std::shared_ptr<KQCalendar>& calendar, const KQDate& start,
                                                  const KQDate& end);

    // Event and reminder predicates. Events matching a predicate are
    // occurrences, in start order (an occurrence not detached is a new,
    // unsaved occurrence object); reminder fetches answer once on the
    // connection's queue.
    struct Predicate {
        KQCalendarItemKind kind = KQCalendarItemKind::Event;
        KQDate start, end;
        KQCalendarObjectIDs calendars;  // empty: every calendar of the kind
    };
    Predicate predicateForEventsWithStartDateEndDateCalendars(const KQDate& start, const KQDate& end,
                                                              const std::vector<std::shared_ptr<KQCalendar>>& calendars);
    void enumerateEventsMatchingPredicateUsingBlock(
        const Predicate& predicate, const std::function<void(const std::shared_ptr<KQCalendarEvent>&, bool* stop)>& block);
    Predicate predicateForRemindersInCalendars(const std::vector<std::shared_ptr<KQCalendar>>& calendars);
    void fetchRemindersMatchingPredicateCompletion(
        const Predicate& predicate, std::function<void(const std::vector<std::shared_ptr<KQCalendarReminder>>&)> completion);

    // ICS. The export is one calendar text of the items (a series is its
    // master with its detached occurrences). The import reads each text into
    // the calendar at the same position and answers, per text in order, the
    // items it created or updated (masters, single events, reminders); an
    // item whose UID is already in that calendar is updated. A text that
    // cannot be read (or is over the bounds) answers an empty list and
    // changes nothing. The import commits unless the options hold
    // KQCalendarICSImportOptionDeferCommit.
    KQData ICSDataForCalendarItemsOptions(const std::vector<std::shared_ptr<KQCalendarItem>>& items, uint64_t options);
    std::vector<std::vector<std::shared_ptr<KQCalendarItem>>> importICSDataIntoCalendarsOptions(
        const std::vector<KQData>& texts, const std::vector<std::shared_ptr<KQCalendar>>& calendars, uint64_t options);

    // The identifier of this store's database, the same for every connection.
    std::string eventStoreIdentifier();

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

namespace kq::detail {
// The ICS reader alone, for its fuzz target: the items a text holds (the
// import's reading, bounds included), or none when it cannot be read.
std::optional<size_t> calendarICSItemCount(const KQData& text);
}  // namespace kq::detail

