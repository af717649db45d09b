#pragma once

// The calendar daemon's event store: its gateway to the phone's calendar
// store. It makes fresh connections and saves them with the upkeep of the
// record map, decides what is sent (the should-sync rules, once per calendar
// per mapping pass), builds single sync objects, and produces the sync
// objects of a full or nightly enumeration and of one batch of changes into
// results pipes filled in the background.
//
// The row mapping: which identifier the watch knows each calendar-store
// object by, kept in the environment's record map.
//
// Row identifiers: a source's or calendar's own identifier; for an event or
// reminder whose calendar has an identifier, "<item identifier>::<calendar
// identifier>". Rows written by older versions hold the bare item identifier
// and are still recognised. Every write goes into the record map's open
// transaction and becomes durable at its next commit.

#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dispatch/KQQueue.h"

#include "platform/core/KQObject.h"
#include "platform/stores/calendar/KQCalendarObjectID.h"
#include "platform/stores/calendar/KQCalendarObjects.h"

class ZAVEnvironment;
class KQCalendarStore;
class ZAVChangeObserver;
class ZAVChangeSet;
class ZAVRecordMap;
class ZAVResultsPipe;
class ZAVSeenMap;
class ZAVSyncWindow;
class ZAVSourceWrapper;
class ZAVCalendarWrapper;
class ZAVICSWrapper;
class ZAVDeletionWrapper;
class ZWSession;

inline constexpr const char ZAVEventStoreQueueLabel[] = "com.orvane.datebooksync.zaveventstore";
// Connection options of the event store's connections (kept by the store, not read).
inline constexpr uint64_t ZAVEventStoreConnectionOptions = 4;
// Producers renew their connection before every this many items.
inline constexpr int64_t ZAVEventStoreConnectionRenewal = 50;
inline constexpr uint32_t ZAVSaveTraceStart = 0x2BBF000C;
inline constexpr uint32_t ZAVSaveTraceEnd = 0x2BBF0010;

// The filters of a full enumeration.
enum class ZAVEventFilter : int32_t {
    Sendable = 1,  // every item the event store sends
    Unmapped = 2,  // and that the watch does not have yet (no row mapping)
};
inline constexpr const char ZAVCompoundIdentifierSeparator[] = "::";
// The first watch build whose calendar sync takes the local source.
inline constexpr const char ZAVLocalSourceMinimumWatchBuild[] = "14S";

class ZAVEventStore : public KQObject {
    KQ_CLASS(ZAVEventStore, KQObject)

public:
    using Entity = std::shared_ptr<KQCalendarObject>;

    static std::shared_ptr<ZAVEventStore> initWithEnvironment(std::shared_ptr<ZAVEnvironment> environment);
    // nil once the environment is gone: the environment owns the controller that owns this store.
    std::shared_ptr<ZAVEnvironment> environment() const { return environment_.lock(); }
    std::shared_ptr<ZAVRecordMap> recordMap() const;
    std::shared_ptr<ZAVSeenMap> seenMap() const;
    const std::shared_ptr<ZAVChangeObserver>& changeObserver() const { return changeObserver_; }
    const KQQueueRef& queue() const { return queue_; }

    // A new connection whose change-tracking client is the change observer's.
    std::shared_ptr<KQCalendarStore> freshEventStore();
    // Commits; then maps the entities created since the last save and commits
    // the record map, or, when the commit fails, rolls the record map back.
    void saveEventStore(const std::shared_ptr<KQCalendarStore>& store);
    // The store's default calendars for reminders and events; the default
    // local calendar is never reported as either.
    std::pair<std::shared_ptr<KQCalendar>, std::shared_ptr<KQCalendar>> _getDefaultTaskCalendarDefaultEventCalendarStore(
        const std::shared_ptr<KQCalendarStore>& store);

    void startMappingEntities();
    void endMappingEntities();
    bool shouldSendEntity(const std::shared_ptr<KQCalendarItem>& item);
    bool _shouldSendEvent(const std::shared_ptr<KQCalendarEvent>& event);
    bool _shouldSendReminder(const std::shared_ptr<KQCalendarItem>& reminder);

    // A sync object for a source, calendar or item (nil when the rules say
    // no); a made object updates the row mapping.
    std::shared_ptr<KQObject> wrapperForCalEntity(const Entity& entity);
    std::shared_ptr<ZAVSourceWrapper> wrapperForSource(const std::shared_ptr<KQCalendarSource>& source);
    // A source without a persistent identifier keeps one "GARBAGE:" identifier for this store's life,
    // so the watch sees one source, not a new one each sync.
    std::optional<std::string> _placeholderIdentifierForSource(const KQCalendarSource& source);
    std::shared_ptr<ZAVCalendarWrapper> wrapperForCalendar(const std::shared_ptr<KQCalendar>& calendar)
    {
        return wrapperForCalendarUseAttributes(calendar, true);
    }
    std::shared_ptr<ZAVCalendarWrapper> wrapperForCalendarUseAttributes(const std::shared_ptr<KQCalendar>& calendar,
                                                                        bool useAttributes);
    std::shared_ptr<ZAVICSWrapper> wrapperForCalendarItem(const std::shared_ptr<KQCalendarItem>& item);

    void _didCreateEntity(const Entity& entity);
    const std::vector<Entity>& createdEntities() const { return createdEntities_; }
    void purgeRecordMap();
    void commitRecordMap();
    void _commitPendingRecordMapChanges();
    void sweepSeenMap();

    // The producers: each answers its pipe at once and fills it from a task
    // on the global queue, on connections of its own.
    std::shared_ptr<ZAVResultsPipe> allItemsWithEventFilterTaskWindow(ZAVEventFilter filter,
                                                                     const std::shared_ptr<ZAVSyncWindow>& window);
    std::shared_ptr<ZAVResultsPipe> wrappersForChangeSet(const std::shared_ptr<ZAVChangeSet>& changeSet);
    void addAttendeeEventsStore(ZAVChangeSet& changeSet, const std::shared_ptr<KQCalendarStore>& store);
    void storeWrappersForChangeSetPipeStore(ZAVChangeSet& changeSet, ZAVResultsPipe& pipe,
                                            const std::shared_ptr<KQCalendarStore>& store);
    void calendarWrappersForChangeSetPipeStore(ZAVChangeSet& changeSet, ZAVResultsPipe& pipe,
                                               const std::shared_ptr<KQCalendarStore>& store);
    void deletionWrappersForChangeSetPipe(ZAVChangeSet& changeSet, ZAVResultsPipe& pipe);
    void ICSWrappersForChangeSetPipeStore(ZAVChangeSet& changeSet, ZAVResultsPipe& pipe,
                                          const std::shared_ptr<KQCalendarStore>& store);

    // What the watch sends back. Sources and calendars block until applied;
    // a deletion and the remove-all only queue their work.
    void updateSourceStore(const std::shared_ptr<ZAVSourceWrapper>& wrapper, const std::shared_ptr<KQCalendarStore>& store);
    void updateCalendarStore(const std::shared_ptr<ZAVCalendarWrapper>& wrapper,
                             const std::shared_ptr<KQCalendarStore>& store);
    void deleteItemStore(const std::shared_ptr<ZAVDeletionWrapper>& wrapper, const std::shared_ptr<KQCalendarStore>& store);
    // Empties this side's synced calendars; only for a session that resets this side.
    void removeAllItems();
    void removeDeletableSources(const std::shared_ptr<KQCalendarStore>& store);
    void removeDeletableCalendars(const std::shared_ptr<KQCalendarStore>& store);
    void removeAllRecordsInCalendar(const std::shared_ptr<KQCalendar>& calendar);
    void deleteStore(const std::shared_ptr<KQCalendarSource>& source);
    void deleteCalendar(const std::shared_ptr<KQCalendar>& calendar);
    void _sendChangesIfAvailable();

    // One chunk of ICS objects, applied on the queue; the caller saves the
    // store afterwards. The session is asked only whether it resets.
    void updateICSStoreSession(const std::vector<std::shared_ptr<ZAVICSWrapper>>& wrappers,
                               const std::shared_ptr<KQCalendarStore>& store, const std::shared_ptr<ZWSession>& session);
    void updateICSStoreResetSync(const std::vector<std::shared_ptr<ZAVICSWrapper>>& wrappers,
                                 const std::shared_ptr<KQCalendarStore>& store, bool resetSync);
    // A series' answers on a private connection that commits at the end.
    bool updateMasterEventMasterIdentifierCalendarIdentifierMasterParticipationStatusDetachedEvents(
        const std::shared_ptr<KQCalendarEvent>& master, const std::string& masterIdentifier,
        const std::string& calendarIdentifier, int64_t masterParticipationStatus,
        const std::map<std::string, int64_t>& detachedEvents);
    // Side properties of one imported item, then its record-map upkeep.
    void handleNewEntity(const std::shared_ptr<KQCalendarItem>& item, ZAVICSWrapper& wrapper, bool resetSync);

    std::optional<std::string> _compoundIdentifierForEntity(const Entity& entity) const;
    // A detached occurrence is mapped under its master (and not at all without one).
    void _updateRowMappingForEntity(const Entity& entity);
    bool _hasRowMappingForEntity(const Entity& entity);
    bool hasRowMappingForEntity(const Entity& entity) { return _hasRowMappingForEntity(entity); }
    std::optional<std::string> _identifierInRowMapping(const Entity& entity);
    // The calendar part of an event's or reminder's row; none for a bare row or another entity.
    std::optional<std::string> calendarIdentifierInRowMappingForEventOrTask(const Entity& entity);
    // The item part (for events and reminders) or the whole row.
    std::optional<std::string> identifierInRowMappingForRecordIDRef(const KQCalendarObjectIDRef& recordID);
    std::optional<std::string> calendarIdentifierInRowMappingForRecordIDRef(const KQCalendarObjectIDRef& recordID);
    void _removeIdentifierForDeletedEntity(const Entity& entity);
    void removeIdentifiersForDeletedRecordIDs(const std::vector<KQCalendarObjectIDRef>& recordIDs);

protected:
    ZAVEventStore() = default;

private:
    void performUpdateWithICSWrappers(const std::vector<std::shared_ptr<ZAVICSWrapper>>& wrappers,
                                      const std::shared_ptr<KQCalendarStore>& store, bool resetSync);
    void applySidePropertiesToEntity(const std::shared_ptr<KQCalendarItem>& item, ZAVICSWrapper& wrapper, bool resetSync);
    void updateSelfAttendeeForCalendarItem(const std::shared_ptr<KQCalendarItem>& item, const std::string& identifier,
                                           const ZAVICSWrapper& wrapper);
    void updateInvitationStatusForCalendarItem(const std::shared_ptr<KQCalendarEvent>& event,
                                               const std::string& identifier, const ZAVICSWrapper& wrapper,
                                               bool resetSync);
    void _deleteCalendarItemsInICSWrapperFromOldCalendar(const ZAVICSWrapper& wrapper,
                                                        const std::shared_ptr<KQCalendarStore>& store);
    // `occurrences` are read before the master's removal takes them along.
    void _deleteDetachedCalendarItemsFromOldCalendar(const std::shared_ptr<KQCalendarEvent>& master,
                                                    const std::vector<std::shared_ptr<KQCalendarEvent>>& occurrences,
                                                    std::set<std::string>& deletedEvents);
    void _deleteCalendarItemsMovedToCalendar(const std::shared_ptr<KQCalendar>& calendar, const ZAVICSWrapper& wrapper);
    // The watch's answers and completions (objects without ICS data).
    using DetachedEventMap = std::map<std::string, std::map<std::string, int64_t>>;
    void applyWatchUpdate(const ZAVICSWrapper& wrapper, const std::shared_ptr<KQCalendar>& calendar);
    void handleUpdatedItemFromTrovikTypeWithWrapperIdentifier(const std::shared_ptr<KQCalendarItem>& item,
                                                              int32_t type, const ZAVICSWrapper& wrapper,
                                                              const std::string& identifier);
    // The occurrence date and master identifier only accompany the event; the save needs neither.
    bool updateEventIdentifierEventStoreOccurrenceDateParticipationStatusMasterIdentifierIsMaster(
        const std::shared_ptr<KQCalendarEvent>& event, const std::string& identifier,
        const std::shared_ptr<KQCalendarStore>& store, const std::optional<KQDate>& occurrenceDate,
        int64_t participationStatus, const std::string& masterIdentifier, bool isMaster);
    static std::map<std::string, int64_t>& detacheesForIdentifierCreatingIfNeededDetachedEventMap(
        const std::string& masterIdentifier, DetachedEventMap& detachedEventMap);
    void handleCalendarEventWithUniqueIdentifierFromTrovikCalendarWrapperDetachedEventMap(
        const std::string& identifier, const std::shared_ptr<KQCalendar>& calendar, const ZAVICSWrapper& wrapper,
        DetachedEventMap& detachedEventMap);
    void handleCalendarTaskWithUniqueIdentifierFromTrovikCalendarWrapper(const std::string& identifier,
                                                                         const std::shared_ptr<KQCalendar>& calendar,
                                                                         const ZAVICSWrapper& wrapper);
    void _deleteSourceWithIdentifier(const std::string& identifier, const std::shared_ptr<KQCalendarStore>& store);
    void _deleteCalendarWithIdentifier(const std::string& identifier, const std::shared_ptr<KQCalendarStore>& store);
    void _deleteEventWithIdentifier(const std::string& identifier, const std::optional<std::string>& calendarIdentifier,
                                    const std::shared_ptr<KQCalendarStore>& store);
    void _deleteReminderWithIdentifier(const std::string& identifier,
                                       const std::optional<std::string>& calendarIdentifier,
                                       const std::shared_ptr<KQCalendarStore>& store);
    std::shared_ptr<KQCalendar> _createCalendarForWrapper(const ZAVCalendarWrapper& wrapper,
                                                          const std::shared_ptr<KQCalendarStore>& store);

    std::shared_ptr<ZAVEventStore> selfRef() { return std::static_pointer_cast<ZAVEventStore>(shared_from_this()); }

    std::weak_ptr<ZAVEnvironment> environment_;
    KQQueueRef queue_;
    std::shared_ptr<ZAVChangeObserver> changeObserver_;
    std::vector<Entity> createdEntities_;
    // Calendar identifier to the events selected in this mapping pass; none outside one.
    std::optional<std::map<std::string, std::set<std::string>>> syncedEntityUniqueIdentifiers_;
    // Source record to its placeholder; read from the enumeration's task and the store's queue.
    std::mutex placeholderMutex_;
    std::map<std::string, std::string> placeholderSourceIdentifiers_;
};

bool ZAVShouldSyncSource(const std::shared_ptr<KQCalendarSource>& source);
// Without a store (or a calendar) the answer is only whether there is a calendar.
bool ZAVShouldSyncCalendar(const std::shared_ptr<KQCalendarStore>& store, const std::shared_ptr<KQCalendar>& calendar);
// The store is not consulted; items of the default local calendar pass.
bool ZAVShouldSyncCalendarItem(const std::shared_ptr<KQCalendarStore>& store,
                               const std::shared_ptr<KQCalendarItem>& item);
