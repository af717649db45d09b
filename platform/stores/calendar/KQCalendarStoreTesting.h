#pragma once

// Test face of the calendar store. Seeding writes through a connection of
// its own and commits at once, so seeded rows reach the change log and post
// the store's notifications like any other commit. Injected failures are
// taken by the next call of that kind on any connection.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"
#include "platform/stores/calendar/KQCalendarStore.h"

struct KQCalendarCommitRecord {
    std::string clientName;  // empty without a change-tracking client
    bool succeeded = false;
    int64_t sequenceNumber = 0;  // of the change-log entry; 0 when none was written
    KQCalendarObjectIDs inserted;
    KQCalendarObjectIDs updated;
    KQCalendarObjectIDs deleted;
    KQErrorRef error;
};

struct KQCalendarLocalStore {
    KQCalendarObjectIDRef source;
    KQCalendarObjectIDRef defaultLocalCalendar;
};

struct KQCalendarStoreTesting {
    // `properties` are keyed by getter name ("title", "allowsTasks", "startDate", ...).
    static KQCalendarObjectIDRef seedSource(const KQDictionary& properties);
    // "allowedEntityTypes" defaults to events and reminders.
    static KQCalendarObjectIDRef seedCalendar(const KQCalendarObjectIDRef& source, const KQDictionary& properties);
    // A local source (type 0) with its default local calendar.
    static KQCalendarLocalStore seedLocalStore();
    static KQCalendarObjectIDRef seedEvent(const KQCalendarObjectIDRef& calendar, const KQDictionary& properties);
    static KQCalendarObjectIDRef seedReminder(const KQCalendarObjectIDRef& calendar, const KQDictionary& properties);
    // An event or reminder that `configure` fills (series, attendees, alarms, ...).
    static KQCalendarObjectIDRef seedEventConfigured(const KQCalendarObjectIDRef& calendar,
                                                     const std::function<void(KQCalendarEvent&)>& configure);
    static KQCalendarObjectIDRef seedReminderConfigured(const KQCalendarObjectIDRef& calendar,
                                                        const std::function<void(KQCalendarReminder&)>& configure);
    // A series starting at `start` for `duration` seconds.
    static KQCalendarObjectIDRef seedSeries(const KQCalendarObjectIDRef& calendar, const KQDate& start, double duration,
                                            const KQCalendarRecurrenceRule& rule, const KQDictionary& properties = {});
    // A detached occurrence of `master`, in the master's calendar, with the
    // occurrence identifier of the master's identifier and `originalStartDate`.
    static KQCalendarObjectIDRef seedDetachedOccurrence(const KQCalendarObjectIDRef& master,
                                                        const KQDate& originalStartDate,
                                                        const KQDictionary& properties);
    static void setDefaultCalendars(const KQCalendarObjectIDRef& forEvents, const KQCalendarObjectIDRef& forReminders);
    static void setDefaultLocalCalendar(const KQCalendarObjectIDRef& calendar);

    // The next `times` calls fail with `error` (nil: a KQCalendarStoreErrorDomain
    // error with code Injected).
    static void failNextCommit(KQErrorRef error = nullptr, int times = 1);
    static void failNextSave(KQErrorRef error = nullptr, int times = 1);
    static void failNextRemoval(KQErrorRef error = nullptr, int times = 1);
    // The next lookup (by identifier or object ID) answers nil.
    static void failNextLookup();
    // The next asynchronous answer (a changed-object or reminder fetch) of any
    // connection arrives `seconds` later.
    static void delayNextAsynchronousAnswer(double seconds);

    static std::vector<KQCalendarCommitRecord> commitJournal();
    static size_t connectionsOpened();
    // Occurrence queries over a calendar's span (each one statement), and
    // calendar items read from the file into objects, on any connection.
    static size_t occurrenceQueriesMade();
    static size_t calendarItemsLoaded();

    // Another sync client's multi-item save: "CalSyncClientBeginningMultiSave",
    // `saves` on a connection of its own, its commit, "CalSyncClientFinishedMultiSave".
    static bool runMultiSave(const std::function<void(const std::shared_ptr<KQCalendarStore>&)>& saves);
    // Drops an idle client's consumed mark, trims the log and posts
    // "CalDatabaseIdleChangeTrackingClientWasPurgedNotification"; false for an unknown client.
    static bool purgeIdleChangeTrackingClient(const std::string& clientName);
    // Drops every log entry at or below `sequenceNumber`, whatever the clients
    // consumed: tokens below it answer truncated.
    static void trimChangeLogThroughSequenceNumber(int64_t sequenceNumber);
    static std::vector<std::string> changeTrackingClients();
    static size_t changeLogEntryCount();

    // Drops faults, the journal and the counters (the test environment's reset does this).
    static void reset();
};
