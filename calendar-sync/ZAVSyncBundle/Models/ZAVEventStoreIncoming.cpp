// What the watch sends back: sources, calendars, deletions, the reset that
// empties this side, ICS objects, and the user's answers and completions.

#include <set>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVCalendarEntityHelpers.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvelopeLog.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvironment.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEventStore.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVRecordMap.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVSyncObjects.h"
#include "calendar-sync/ZAVSyncBundle/ZAVChangeObserver.h"
#include "platform/core/KQAutoreleasePool.h"
#include "platform/core/KQString.h"
#include "platform/kits/companionsync/ZWSession.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/log/KQLog.h"
#include "platform/stores/calendar/KQCalendarStore.h"
#include "sync-support/JYWLog.h"
#include "sync-support/JYWPerf.h"

namespace {

const KQLogHandle& phoneLog() { return kq::detail::calendarEnvelopeLog(); }
const KQLogHandle& icsLog()
{
    static const KQLogHandle handle = KQLogCreate("com.orvane.datebooksync", "ics");
    return handle;
}

// A missing text becomes an empty value, so the log calls can pass optional identifiers and titles
// straight in.
KQValue plain(const std::optional<std::string>& text) { return text ? KQValue(*text) : KQValue(); }
KQValue describe(const KQObject* object) { return object ? KQValue(object->description()) : KQValue(); }
KQValue errorText(const KQErrorRef& error) { return error ? KQValue(error) : KQValue(); }

// Codes for the last step of a watch answer, handleUpdatedItemFromTrovikTypeWithWrapperIdentifier.
// The types read from a wrapper are compared with KQCalendarItemKind instead, so the two sets must
// not be mixed.
constexpr int32_t kEventType = 2;
constexpr int32_t kReminderType = 3;
// The import leaves its commit open; what it brings in becomes durable with the save the caller
// makes after the chunk.
constexpr uint64_t kICSImportOptions = KQCalendarICSImportOptionDeferCommit;  // 0x80000000
constexpr uint32_t kImportTraceStart = 0x2BBF0004;
constexpr uint32_t kImportTraceEnd = 0x2BBF0008;
// Held as 64-bit integers because the wrapper and the events hand participation statuses over in
// that form. kAccepted also serves as a lower bound, so the order of the enum's values matters,
// not just their identity.
constexpr int64_t kPending = static_cast<int64_t>(KQCalendarParticipantStatus::Pending);
constexpr int64_t kAccepted = static_cast<int64_t>(KQCalendarParticipantStatus::Accepted);

// Both halves are needed: an occurrence split off from its series is no master, even when it
// reports recurrence rules.
bool isSeriesMaster(const KQCalendarEvent& event) { return !event.isDetached() && event.hasRecurrenceRules(); }
// Picks the span for saving an event: a series master gets Series, so the change reaches the whole
// series; a single event or a detached occurrence gets what the caller passes as `otherwise`.
KQCalendarSpan masterSpan(const KQCalendarEvent& event, KQCalendarSpan otherwise)
{
    return isSeriesMaster(event) ? KQCalendarSpan::Series : otherwise;
}

// Two missing identifiers count as the same object.
bool sameObject(const KQCalendarObjectIDRef& a, const KQCalendarObjectIDRef& b)
{
    // With one identifier missing the answer is false, with both missing it is true. This also
    // keeps the comparison below from following a null reference.
    if (!a || !b) return !a && !b;
    return a->isEqual(*b);
}
bool sameCalendar(const std::shared_ptr<KQCalendar>& a, const std::shared_ptr<KQCalendar>& b)
{
    return sameObject(a ? a->objectID() : nullptr, b ? b->objectID() : nullptr);
}

// An item removal by its kind: a reminder without committing, an event with
// the span given; anything else is not removed (and reports no error).
bool removeItem(const std::shared_ptr<KQCalendarItem>& item, KQCalendarSpan eventSpan, KQErrorRef* error)
{
    auto store = item->store();
    // An item without a connection counts as a failed removal, but `error` stays untouched, so a
    // caller can't rely on it being filled in.
    if (!store) return false;
    // Events are committed at once, along with whatever else is pending on the connection, while
    // the reminder below waits for a later commit.
    if (auto event = kq::as<KQCalendarEvent>(item)) return store->removeEventSpanCommitError(event, eventSpan, true, error);
    if (kq::as<KQCalendarReminder>(item)) return store->removeCalendarItemCommitError(item, false, error);
    return true;
}

// "<master>/RID=<key>" in exactly two parts.
std::optional<std::pair<std::string, std::string>> splitOccurrence(const std::string& identifier)
{
    // "A/RID=500" gives ("A", "500"). "A" alone and "A/RID=1/RID=2" give nothing, since neither
    // has exactly two parts. An empty part is accepted here: "A/RID=" gives ("A", ""), so the key
    // must still be checked where it is turned into a date.
    const std::string separator = KQCalendarOccurrenceIdentifierSeparator;
    const size_t at = identifier.find(separator);
    if (at == std::string::npos) return std::nullopt;
    const std::string rest = identifier.substr(at + separator.size());
    if (rest.find(separator) != std::string::npos) return std::nullopt;
    return std::make_pair(identifier.substr(0, at), rest);
}

// A change left to the caller's save: the connection commits only what was
// saved on it, so it is saved there without committing.
void holdForCallersSave(const std::shared_ptr<KQCalendarItem>& item)
{
    auto store = item->store();
    KQErrorRef ignored;
    if (!store) return;
    // The span matters even without a commit: a series master is saved for the whole series, and
    // another event just for itself.
    if (auto event = kq::as<KQCalendarEvent>(item))
        store->saveEventSpanCommitError(event, masterSpan(*event, KQCalendarSpan::ThisEvent), false, &ignored);
    else
        store->saveCalendarItemCommitError(item, false, &ignored);
}

}  // namespace

// ---------------------------------------------------------------------------
// Sources and calendars

void ZAVEventStore::updateSourceStore(const std::shared_ptr<ZAVSourceWrapper>& wrapper,
                                      const std::shared_ptr<KQCalendarStore>& store)
{
    // Lives on the caller's stack; that is enough because sync returns after the block has run.
    // The asynchronous methods of this file capture their transaction in the block instead.
    auto transaction = KQOSTransaction::create("updateSource:");
    auto self = selfRef();
    queue_->sync([self, wrapper, store] {
        KQAutoreleasePool pool;
        if (!wrapper || !store || !wrapper->attributes()) return;
        auto attributes = wrapper->attributes();
        // The local source is looked up by its role, another source by its account's persistent
        // identifier. Attributes that are not local and carry no such identifier leave this null,
        // and the code then goes on to create a source.
        std::shared_ptr<KQCalendarSource> source;
        if (attributes->isLocalStore())
            source = store->localSource();
        else if (auto persistent = attributes->accountPersistentID())
            source = store->sourceWithIdentifier(*persistent);
        KQLogDefault(phoneLog(), "Create or update source: %{public}@", describe(wrapper.get()));
        // Recorded before `source` is filled in below, because afterwards a new source can't be
        // told from a found one. The log lines at the end choose their wording by it.
        const bool created = !source;
        if (source) {
            // A false answer for an existing source ends the update here, with nothing saved. For
            // a new source the answer is not consulted, and the save follows regardless.
            if (!ZAVSourceAttributes::configureSourceInStoreWithAttributes(source, store, attributes)) return;
        } else {
            // The local source is updated but not created from a wrapper: when the connection has
            // none, the update is refused and logged.
            if (attributes->isLocalStore()) {
                KQLogError(phoneLog(), "Received source wrapper that I'm not sure how to process: %{public}@",
                           describe(wrapper.get()));
                return;
            }
            source = KQCalendarSource::sourceWithEventStore(store);
            ZAVSourceAttributes::configureSourceInStoreWithAttributes(source, store, attributes);
            // Noted as created before the save, because the row mapping is made from this list
            // when saveEventStore next runs. The commit below stores the source but does not map
            // it.
            self->_didCreateEntity(source);
        }
        KQErrorRef error;
        const auto identifier = JYWObfuscateText(source->sourceIdentifier());
        if (!store->saveSourceCommitError(source, true, &error)) {
            KQLogError(phoneLog(),
                       created ? "Saving after creating a source (%{public}@) failed: %{public}@"
                               : "Saving after updating a source (%{public}@) failed: %{public}@",
                       identifier, errorText(error));
            KQLogError(phoneLog(), "Error saving new/updated source (%{public}@): %{public}@", identifier,
                       errorText(error));
            return;
        }
        KQLogDefault(phoneLog(),
                     created ? "New source (%{public}@) saved successfully." : "Updated source (%{public}@) saved successfully.",
                     identifier);
    });
}

// Finds the calendar by its identifier and updates it, or builds a new one through
// _createCalendarForWrapper. Either way the save commits immediately, and the caller waits until
// the block has run on the store's queue.
void ZAVEventStore::updateCalendarStore(const std::shared_ptr<ZAVCalendarWrapper>& wrapper,
                                        const std::shared_ptr<KQCalendarStore>& store)
{
    auto transaction = KQOSTransaction::create("updateCalendar:");
    auto self = selfRef();
    queue_->sync([self, wrapper, store] {
        KQAutoreleasePool pool;
        if (!wrapper || !store) return;
        // A wrapper without a calendar identifier is treated like one whose calendar is unknown:
        // both lead to the creation path.
        auto calendar = wrapper->calendarIdentifier ? store->calendarWithIdentifier(*wrapper->calendarIdentifier) : nullptr;
        KQLogDefault(phoneLog(), "Create or update calendar: %{public}@", describe(wrapper.get()));
        const auto identifier = JYWObfuscateText(wrapper->calendarIdentifier);
        KQErrorRef error;
        if (calendar) {
            auto attributes = wrapper->attributes();
            // An existing calendar is left alone when the wrapper has no attributes or they match
            // what is stored. That spares a commit when the same calendar is sent again.
            if (!attributes || !attributes->didCalendarChange(calendar)) return;
            KQLogDefault(phoneLog(), "Updating calendar with title %{public}@, identifier %{public}@",
                         JYWObfuscateText(attributes->title()), plain(wrapper->calendarIdentifier));
            ZAVCalendarAttributes::configureCalendarInDatabaseWithAttributes(calendar, calendar->store(), attributes);
            if (!store->saveCalendarCommitError(calendar, true, &error))
                KQLogError(phoneLog(), "Error saving updated calendar (%{public}@): %{public}@", identifier,
                           errorText(error));
            return;
        }
        // The new calendar comes back configured but unsaved; null means the wrapper had no
        // attributes or an unsupported entity type, and then nothing is saved.
        calendar = self->_createCalendarForWrapper(*wrapper, store);
        if (calendar && !store->saveCalendarCommitError(calendar, true, &error))
            KQLogError(phoneLog(), "Error saving new calendar (%{public}@): %{public}@", identifier, errorText(error));
    });
}

// Builds a calendar on the given connection, gives it attributes and a source, and notes it as
// created. Saving is left to updateCalendarStore, so nothing is in the database yet when this
// returns.
std::shared_ptr<KQCalendar> ZAVEventStore::_createCalendarForWrapper(const ZAVCalendarWrapper& wrapper,
                                                                     const std::shared_ptr<KQCalendarStore>& store)
{
    auto attributes = wrapper.attributes();
    if (!attributes) {
        KQLogDefault(phoneLog(),
                     "Asked to set a nonexistent calendar as the default. Ignoring. Calendar identifier = %{public}@, "
                     "store identifier = %{public}@",
                     plain(wrapper.calendarIdentifier), describe(wrapper.storeIdentifier().get()));
        return nullptr;
    }
    // The values 1, 2 and 3 pass through unchanged. Another value, such as 0 or 4, ends here with
    // null before a calendar object has been made, so nothing half-built is left on the
    // connection.
    uint32_t kinds = 0;
    switch (attributes->supportedEntityTypes()) {
    case 1: kinds = 1; break;
    case 2: kinds = 2; break;
    case 3: kinds = 3; break;
    default: return nullptr;
    }
    auto calendar = KQCalendar::calendarForEntityTypesEventStore(kinds, store);
    ZAVCalendarAttributes::configureCalendarInDatabaseWithAttributes(calendar, store, attributes);
    auto source = ZAVSourceID::eventSourceForDatabaseIdentifier(store, wrapper.storeIdentifier());
    // An unknown source does not stop the creation: the calendar goes to the local source instead,
    // and the log line records the identifier that was not found.
    if (!source) {
        KQLogError(phoneLog(), "Source not found with sourceID: %@", describe(wrapper.storeIdentifier().get()));
        source = store->localSource();
    }
    calendar->setSource(source);
    // Has to happen for the calendar to get a row mapping: saveEventStore maps what is on this
    // list after its commit.
    _didCreateEntity(calendar);
    KQLogDefault(phoneLog(), "Created calendar with title %{public}@, identifier %{public}@",
                 JYWObfuscateText(attributes->title()),
                 plain(calendar->calendarIdentifier()));
    return calendar;
}

// ---------------------------------------------------------------------------
// Deletions

void ZAVEventStore::deleteItemStore(const std::shared_ptr<ZAVDeletionWrapper>& wrapper,
                                    const std::shared_ptr<KQCalendarStore>& store)
{
    auto transaction = KQOSTransaction::create("deleteItem:");
    auto self = selfRef();
    // Returns to the caller before anything is deleted. The block holds the transaction, the
    // wrapper and the connection, so they last until the deletion has run; results reach the log,
    // not the caller.
    queue_->async([self, wrapper, store, transaction] {
        KQAutoreleasePool pool;
        if (!wrapper || !store) return;
        // The helpers take a plain string, so a wrapper without an identifier gets one from
        // dbs_garbageUUID() and takes the same path as the others.
        const std::string identifier = wrapper->identifier().value_or(dbs_garbageUUID());
        switch (static_cast<ZAVDeletionType>(wrapper->type())) {
        case ZAVDeletionType::Source: self->_deleteSourceWithIdentifier(identifier, store); break;
        case ZAVDeletionType::Calendar: self->_deleteCalendarWithIdentifier(identifier, store); break;
        case ZAVDeletionType::Reminder:
            self->_deleteReminderWithIdentifier(identifier, wrapper->calendarIdentifier(), store);
            break;
        case ZAVDeletionType::Event: self->_deleteEventWithIdentifier(identifier, wrapper->calendarIdentifier(), store); break;
        // Types other than the four above are ignored without a log line.
        default: break;
        }
    });
}

void ZAVEventStore::_deleteSourceWithIdentifier(const std::string& identifier, const std::shared_ptr<KQCalendarStore>& store)
{
    auto source = store->sourceWithIdentifier(identifier);
    if (!source) {
        KQLogError(phoneLog(), "Cannot delete source; no source exists for %{public}@", identifier);
        return;
    }
    KQErrorRef error;
    // Not committed here. The saveEventStore call at the end commits the removal together with the
    // record map's upkeep; after a failed removal the method returns before that call.
    if (!store->removeSourceCommitError(source, false, &error)) {
        KQLogError(phoneLog(), "Error deleting source with identifier %{public}@", JYWObfuscateText(identifier));
        return;
    }
    KQLogDefault(phoneLog(), "Deleted source with identifier %{public}@", identifier);
    saveEventStore(store);
}

void ZAVEventStore::_deleteCalendarWithIdentifier(const std::string& identifier,
                                                  const std::shared_ptr<KQCalendarStore>& store)
{
    auto calendar = store->calendarWithIdentifier(identifier);
    if (!calendar) {
        KQLogError(phoneLog(), "Cannot delete; no calendar exists for %{public}@", identifier);
        return;
    }
    KQErrorRef error;
    // Works like the source deletion above: the removal stays pending until saveEventStore commits
    // it, and a failure returns without saving.
    if (!store->removeCalendarCommitError(calendar, false, &error)) {
        KQLogError(phoneLog(), "Error deleting calendar with identifier %{public}@", JYWObfuscateText(identifier));
        return;
    }
    KQLogDefault(phoneLog(), "Deleted calendar with identifier %{public}@", identifier);
    saveEventStore(store);
}

void ZAVEventStore::_deleteEventWithIdentifier(const std::string& identifier,
                                               const std::optional<std::string>& calendarIdentifier,
                                               const std::shared_ptr<KQCalendarStore>& store)
{
    // An empty scope means a search in all calendars. That is the case both when the wrapper
    // brought no calendar identifier and when this connection knows no calendar by it.
    std::vector<std::shared_ptr<KQCalendar>> scope;
    if (auto calendar = calendarIdentifier ? store->calendarWithIdentifier(*calendarIdentifier) : nullptr) {
        KQLogDefault(phoneLog(), "Deleting event with identifier %{public}@, from calendar with identifier %{public}@",
                     identifier, *calendarIdentifier);
        scope.push_back(calendar);
    } else {
        KQLogDefault(phoneLog(),
                     "Deleting event with identifier %{public}@, from any calendar, old mapping didn't send calendar "
                     "to delete from so falling back to old code",
                     identifier);
    }
    auto items = store->calendarItemsWithUniqueIdentifierInCalendars(identifier, scope);
    // The identifier must match exactly one item. With no match, or with two calendars holding the
    // same identifier in an unscoped search, nothing is deleted, because the right copy can't be
    // told from the others.
    if (items.size() != 1) {
        KQLogDefault(phoneLog(), "No event exists for %{public}@", identifier);
        return;
    }
    auto event = kq::as<KQCalendarEvent>(items.front());
    if (!event) {
        KQLogError(phoneLog(), "Deleting event %{public}@ failed as we were not handed an event by the store.",
                   JYWObfuscateText(identifier));
        return;
    }
    KQLogDefault(phoneLog(), "Deleting event with identifier %{public}@, recordID %{public}@", identifier,
                 describe(event->objectID().get()));
    // A recurring event or a phantom master is removed together with its future occurrences; with
    // ThisEvent just one occurrence would go. Another event has nothing beyond itself to remove.
    const auto span = event->hasRecurrenceRules() || event->isPhantom() ? KQCalendarSpan::FutureEvents
                                                                        : KQCalendarSpan::ThisEvent;
    KQErrorRef error;
    if (!store->removeEventSpanError(event, span, &error))
        KQLogError(phoneLog(), "Error deleting event %{public}@", errorText(error));
}

void ZAVEventStore::_deleteReminderWithIdentifier(const std::string& identifier,
                                                  const std::optional<std::string>& calendarIdentifier,
                                                  const std::shared_ptr<KQCalendarStore>& store)
{
    // Unlike the event deletion, this one has no fallback to other calendars: without a known
    // calendar the list stays empty and nothing is removed. Reminders are also looked up by their
    // external identifier, where events go by the unique one.
    auto calendar = calendarIdentifier ? store->calendarWithIdentifier(*calendarIdentifier) : nullptr;
    auto reminders = calendar ? store->calendarItemsWithExternalIdentifierInCalendars(identifier, {calendar},
                                                                                     KQCalendarItemKind::Reminder)
                              : std::vector<std::shared_ptr<KQCalendarItem>>{};
    if (reminders.empty()) {
        KQLogDefault(phoneLog(), "No reminder exists for %{public}@", identifier);
        return;
    }
    KQErrorRef error;
    if (!store->removeCalendarItemCommitError(reminders.front(), false, &error))
        KQLogError(phoneLog(), "Failure to delete reminder: %{public}@", identifier);
    saveEventStore(store);
}

// ---------------------------------------------------------------------------
// Remove everything

void ZAVEventStore::deleteStore(const std::shared_ptr<KQCalendarSource>& source)
{
    // This change to the record map and the removal below both stay open until the caller runs
    // saveEventStore, which commits the two or rolls the map back if the store's commit fails.
    _removeIdentifierForDeletedEntity(source);
    auto store = source->store();
    KQErrorRef error;
    if (!store || !store->removeSourceCommitError(source, false, &error))
        KQLogError(phoneLog(), "Failure deleting source \"%{public}@\", %{public}@",
                   JYWObfuscateText(source->title()), errorText(error));
}

void ZAVEventStore::deleteCalendar(const std::shared_ptr<KQCalendar>& calendar)
{
    _removeIdentifierForDeletedEntity(calendar);
    // Cleared first so that the mark can't stand in the way of the removal. As with a source, the
    // removal and the dropped mapping wait for the caller's saveEventStore.
    calendar->setImmutable(false);
    auto store = calendar->store();
    KQErrorRef error;
    if (!store || !store->removeCalendarCommitError(calendar, false, &error))
        KQLogError(phoneLog(), "Error deleting calendar \"%@\": %{public}@", plain(calendar->title()), errorText(error));
}

// Empties a calendar that itself stays in place. None of the removals commits, so the caller has
// to save the connection afterwards. A null calendar, or one without a connection, is left alone.
void ZAVEventStore::removeAllRecordsInCalendar(const std::shared_ptr<KQCalendar>& calendar)
{
    auto store = calendar ? calendar->store() : nullptr;
    if (!store) return;
    for (const auto& id : store->calendarItemObjectIDsInCalendar(calendar, 1)) {
        auto event = store->objectWithObjectIDAs<KQCalendarEvent>(id);
        // The identifiers were listed before the first removal, so one of them may no longer lead
        // to an event by the time its turn comes; it is then skipped.
        if (!event) continue;
        KQErrorRef error;
        // Two removals per event: first with its future occurrences, then the single event. The
        // second is tried whatever the first answered, and each has its own error, so a failure is
        // logged under the step it belongs to.
        if (!store->removeEventSpanCommitError(event, KQCalendarSpan::FutureEvents, false, &error))
            KQLogError(phoneLog(), "Error deleting future events in calendar purge: %{public}@", errorText(error));
        KQErrorRef single;
        if (!store->removeEventSpanCommitError(event, KQCalendarSpan::ThisEvent, false, &single))
            KQLogError(phoneLog(), "Error deleting single event in calendar purge: %{public}@", errorText(single));
    }
    for (const auto& id : store->calendarItemObjectIDsInCalendar(calendar, 2)) {
        auto reminder = store->objectWithObjectIDAs<KQCalendarReminder>(id);
        KQErrorRef error;
        if (reminder && !store->removeCalendarItemCommitError(reminder, false, &error))
            KQLogError(phoneLog(), "Error deleting reminder in calendar purge: %{public}@", errorText(error));
    }
}

void ZAVEventStore::removeDeletableCalendars(const std::shared_ptr<KQCalendarStore>& store)
{
    for (const auto& calendar : store->deletableCalendars())
        deleteCalendar(calendar);
    // The default local calendar is not removed but emptied, so that there is still a local
    // calendar afterwards.
    removeAllRecordsInCalendar(store->defaultLocalCalendar());
}

void ZAVEventStore::removeDeletableSources(const std::shared_ptr<KQCalendarStore>& store)
{
    for (const auto& source : store->deletableSources())
        deleteStore(source);
}

void ZAVEventStore::removeAllItems()
{
    auto transaction = KQOSTransaction::create("removeAllItems");
    auto self = selfRef();
    // Runs later on the queue and on a connection of its own, so the caller can't assume the
    // calendars are empty when removeAllItems returns. The captured transaction lasts as long as
    // the block.
    queue_->async([self, transaction] {
        auto store = self->freshEventStore();
        // The counts are for the log line; the removal steps ask the connection for their lists
        // again.
        const auto calendars = store->deletableCalendars().size();
        const auto sources = store->deletableSources().size();
        KQLogDefault(phoneLog(), "Removing all items: %d calendars and %d sources", static_cast<int>(calendars),
                     static_cast<int>(sources));
        self->removeDeletableCalendars(store);
        // Saved between the two stages, so the calendar removals are already committed when the
        // sources are taken on, and a failed commit of the sources does not undo them.
        self->saveEventStore(store);
        self->removeDeletableSources(store);
        self->saveEventStore(store);
        // Comes last because both saves above still work on the record map. It also clears the
        // rows of items from the emptied local calendar, for which removeAllRecordsInCalendar does
        // not drop the mapping one by one.
        if (auto map = self->recordMap()) map->removeAllRecords();
    });
}

void ZAVEventStore::_sendChangesIfAvailable()
{
    if (changeObserver_) changeObserver_->_sendChangesIfAvailable();
}

// ---------------------------------------------------------------------------
// Answers and completions from the watch

void ZAVEventStore::applyWatchUpdate(const ZAVICSWrapper& wrapper, const std::shared_ptr<KQCalendar>& calendar)
{
    KQLogDefault(phoneLog(), "Processing update from the watch, main identifier is %{public}@", wrapper.objectIdentifier());
    // Works in two passes. The first updates single items directly and gathers answers to series
    // here, keyed by master and then by occurrence; the second handles each series once. For
    // example, "M", "M/RID=100" and "M/RID=200" become one entry "M" with the keys "100" and
    // "200", so the whole series needs one private connection and one commit.
    DetachedEventMap detached;
    wrapper.enumerateCalendarItemIdentifiersUsingBlock([&](const std::string& identifier) {
        const uint64_t type = wrapper.entityTypeForCalendarItemWithIdentifier(identifier);
        if (type == static_cast<uint64_t>(KQCalendarItemKind::Event))
            handleCalendarEventWithUniqueIdentifierFromTrovikCalendarWrapperDetachedEventMap(identifier, calendar, wrapper,
                                                                                   detached);
        else if (type == static_cast<uint64_t>(KQCalendarItemKind::Reminder))
            handleCalendarTaskWithUniqueIdentifierFromTrovikCalendarWrapper(identifier, calendar, wrapper);
        else
            KQLogError(phoneLog(), "Cannot find object of type %d to update.", static_cast<int>(type));
    });
    auto store = calendar->store();
    const auto calendarIdentifier = wrapper.calendarIdentifier ? wrapper.calendarIdentifier->identifier() : std::nullopt;
    for (const auto& [masterIdentifier, occurrences] : detached) {
        auto found = store->calendarItemsWithExternalIdentifierInCalendars(masterIdentifier, {calendar});
        auto master = found.empty() ? nullptr : kq::as<KQCalendarEvent>(found.front());
        // One series that can't be found does not hold up the others in the same wrapper.
        if (!master) {
            KQLogError(phoneLog(),
                       "No calendar item found for main event in recurring series with identifier %{public}@ in "
                       "calendar with identifier %{public}@",
                       masterIdentifier, describe(wrapper.calendarIdentifier.get()));
            continue;
        }
        // With answers for single occurrences the whole series goes through a private connection.
        // An entry without occurrences means that just the master was named, and it is then
        // updated like an ordinary event on the caller's connection.
        if (!occurrences.empty())
            updateMasterEventMasterIdentifierCalendarIdentifierMasterParticipationStatusDetachedEvents(
                master, masterIdentifier, calendarIdentifier.value_or(""),
                wrapper.attendeeStatusForIdentifier(masterIdentifier), occurrences);
        else
            handleUpdatedItemFromTrovikTypeWithWrapperIdentifier(master, kEventType, wrapper, masterIdentifier);
    }
}

std::map<std::string, int64_t>& ZAVEventStore::detacheesForIdentifierCreatingIfNeededDetachedEventMap(
    const std::string& masterIdentifier, DetachedEventMap& detachedEventMap)
{
    // Looking a master up already creates its entry. The caller relies on that: an empty entry is
    // how a master without answered occurrences is remembered for the second pass.
    return detachedEventMap[masterIdentifier];
}

void ZAVEventStore::handleCalendarEventWithUniqueIdentifierFromTrovikCalendarWrapperDetachedEventMap(
    const std::string& identifier, const std::shared_ptr<KQCalendar>& calendar, const ZAVICSWrapper& wrapper,
    DetachedEventMap& detachedEventMap)
{
    auto store = calendar->store();
    auto event = kq::as<KQCalendarEvent>(store->calendarItemWithIdentifier(identifier));
    // An event found in another calendar ends the handling, so an answer is not applied to a copy
    // of the event that the wrapper does not speak of.
    if (event && !sameCalendar(event->calendar(), calendar)) {
        KQLogError(phoneLog(), "Found event with identifer %{public}@ but in the wrong calendar.",
                   JYWObfuscateText(identifier));
        return;
    }
    // A plain event is updated straight away; a real master is just noted, because its occurrences
    // may still follow in the enumeration. A phantom master with rules gets neither, and its
    // occurrences are dealt with by their own identifiers.
    if (event && !event->isDetached()) {
        if (!event->hasRecurrenceRules())
            handleUpdatedItemFromTrovikTypeWithWrapperIdentifier(event, kEventType, wrapper, identifier);
        else if (!event->isPhantom())
            detacheesForIdentifierCreatingIfNeededDetachedEventMap(identifier, detachedEventMap);
        return;
    }
    // Reached for a detached occurrence, and for an identifier the connection does not know. The
    // second is normal when an occurrence was answered that has not been split off from its series
    // here; its master is then found by the first part.
    if (auto parts = splitOccurrence(identifier)) {
        auto masters = store->calendarItemsWithExternalIdentifierInCalendars(parts->first, {calendar},
                                                                            KQCalendarItemKind::Event);
        if (!masters.empty()) {
            auto master = kq::as<KQCalendarEvent>(masters.front());
            // A phantom master has no series that could be answered, so the occurrence is updated
            // by itself if it exists. Otherwise the status is filed under the master, with the
            // text after the separator as key, for the second pass.
            if (master && master->isPhantom()) {
                if (event) handleUpdatedItemFromTrovikTypeWithWrapperIdentifier(event, kEventType, wrapper, identifier);
            } else {
                detacheesForIdentifierCreatingIfNeededDetachedEventMap(parts->first, detachedEventMap)[parts->second] =
                    wrapper.attendeeStatusForIdentifier(identifier);
            }
            // Once a master was found the identifier counts as handled, even if a phantom's
            // occurrence turned out not to exist. The error below is meant for identifiers that
            // lead nowhere.
            return;
        }
    }
    KQLogError(phoneLog(), "%{public}s: No calendar item with identifier %{public}@ in calendar with identifier %{public}@",
               "-[ZAVEventStore handleCalendarEventWithUniqueIdentifierFromTrovik:calendar:wrapper:detachedEventMap:]",
               identifier, describe(wrapper.calendarIdentifier.get()));
}

void ZAVEventStore::handleCalendarTaskWithUniqueIdentifierFromTrovikCalendarWrapper(
    const std::string& identifier, const std::shared_ptr<KQCalendar>& calendar, const ZAVICSWrapper& wrapper)
{
    auto reminders = calendar->store()->calendarItemsWithExternalIdentifierInCalendars(identifier, {calendar},
                                                                                      KQCalendarItemKind::Reminder);
    if (reminders.empty()) {
        KQLogError(phoneLog(),
                   "%{public}s: No calendar item with identifier %{public}@ in calendar with identifier %{public}@",
                   "-[ZAVEventStore handleCalendarTaskWithUniqueIdentifierFromTrovik:calendar:wrapper:]", identifier,
                   describe(wrapper.calendarIdentifier.get()));
        return;
    }
    // The first match is taken; the search was already limited to reminders of the target
    // calendar.
    handleUpdatedItemFromTrovikTypeWithWrapperIdentifier(reminders.front(), kReminderType, wrapper, identifier);
}

// Applies one answer to one item on the item's own connection. Completions and a pending status
// wait for the caller's save; another changed status is committed at once. An item whose class
// does not fit `type` is left unchanged.
void ZAVEventStore::handleUpdatedItemFromTrovikTypeWithWrapperIdentifier(const std::shared_ptr<KQCalendarItem>& item,
                                                                         int32_t type, const ZAVICSWrapper& wrapper,
                                                                         const std::string& identifier)
{
    if (type == kReminderType) {
        auto reminder = kq::as<KQCalendarReminder>(item);
        if (!reminder) return;
        KQLogDefault(phoneLog(), "Handling updated task from trovik with summary \"%{public}@\" and identifier %{public}@",
                     JYWObfuscateText(reminder->title()), identifier);
        // Completion works in one direction: a wrapper whose task is not completed changes
        // nothing, so it does not reopen a reminder that is completed here.
        if (wrapper.isTaskCompleted()) {
            const KQDate completed(wrapper.taskCompletionDate);
            reminder->setCompletionDate(completed);
            KQLogDefault(phoneLog(), "Task with identifier %{public}@ is completed, completion date is %{public}@",
                         identifier, KQValue(completed));
            holdForCallersSave(reminder);
        }
        return;
    }
    if (type != kEventType) return;
    auto event = kq::as<KQCalendarEvent>(item);
    if (!event) return;
    KQLogDefault(phoneLog(), "Handling updated event from trovik with summary %{public}@ and identifier %{public}@",
                 dbs_debugDesc(*event), identifier);
    // Without a self attendee there is no one whose status could be set. The check must also come
    // before the comparison below, which reads through that attendee.
    if (!event->selfAttendee()) return;
    const int64_t status = wrapper.attendeeStatusForIdentifier(identifier);
    // Skipping an equal value avoids a save that would change nothing.
    if (status == event->selfAttendee()->participantStatus) {
        KQLogDefault(phoneLog(),
                     "No need to set attendee status, synced value is the same as existing value: 0x%08x for event "
                     "with identifier %{public}@",
                     static_cast<unsigned>(status), identifier);
        return;
    }
    event->setParticipationStatus(status);
    KQLogDefault(phoneLog(), "Set self attendee status to 0x%08x for event with identifier %{public}@",
                 static_cast<unsigned>(status), identifier);
    // Pending is not an answer yet, so the invitation status stays as it is and the change waits
    // for the caller's save. Another status goes on below, where the invitation status is set to
    // none and the event is committed.
    if (status == kPending) {
        holdForCallersSave(event);
        return;
    }
    event->setInvitationStatus(0);
    KQLogDefault(phoneLog(), "Set invitation status to none for event with identifier %{public}@", identifier);
    KQErrorRef error;
    auto store = event->store();
    if (!store || !store->saveEventSpanCommitError(event, masterSpan(*event, KQCalendarSpan::ThisEvent), true, &error))
        KQLogError(phoneLog(), "Error saving database while setting event invitation status: %{public}@", errorText(error));
}

// Saves one event of a series without committing, so that the caller can commit the master and its
// occurrences together. An unchanged status counts as success and skips the save. Unlike
// handleUpdatedItemFromTrovikTypeWithWrapperIdentifier, it takes the span from `isMaster` and does
// not look at the event's rules.
bool ZAVEventStore::updateEventIdentifierEventStoreOccurrenceDateParticipationStatusMasterIdentifierIsMaster(
    const std::shared_ptr<KQCalendarEvent>& event, const std::string& identifier,
    const std::shared_ptr<KQCalendarStore>& store, const std::optional<KQDate>& /*occurrenceDate*/,
    int64_t participationStatus,
    const std::string& /*masterIdentifier*/, bool isMaster)
{
    if (event->participationStatus() == participationStatus) {
        KQLogDefault(phoneLog(),
                     "Participant status did not change. No need to save event with identifier %{public}@, externalID "
                     "is %{public}@",
                     identifier, JYWObfuscateText(event->externalID()));
        return true;
    }
    event->setParticipationStatus(participationStatus);
    // Compares by order: a status below kAccepted leaves the invitation status as it was, and
    // kAccepted or higher sets it to none.
    if (participationStatus >= kAccepted) {
        event->setInvitationStatus(0);
        KQLogDefault(phoneLog(), "Set invitation status to none for event with identifier %{public}@", identifier);
    }
    KQErrorRef error;
    const bool saved = store->saveEventSpanCommitError(
        event, isMaster ? KQCalendarSpan::Series : KQCalendarSpan::ThisEvent, false, &error);
    if (saved)
        KQLogDefault(phoneLog(), "Saved event with identifier %{public}@, externalID is %{public}@", identifier,
                     JYWObfuscateText(event->externalID()));
    else
        KQLogError(phoneLog(), "Failed to save event with identifier %{public}@. Error =  %{public}@", identifier,
                   errorText(error));
    return saved;
}

bool ZAVEventStore::updateMasterEventMasterIdentifierCalendarIdentifierMasterParticipationStatusDetachedEvents(
    const std::shared_ptr<KQCalendarEvent>& master, const std::string& masterIdentifier,
    const std::string& calendarIdentifier, int64_t masterParticipationStatus,
    const std::map<std::string, int64_t>& detachedEvents)
{
    KQLogDefault(phoneLog(),
                 "Handling updated master event from trovik with participationStatus %d, summary \"%{public}@\", and "
                 "identifier %{public}@",
                 static_cast<int>(masterParticipationStatus), JYWObfuscateText(master->title()), masterIdentifier);
    const int64_t rowID = master->rowID();
    // Compares the low 32 bits, so both -1 and 4294967295 count as "no row". It is checked before
    // the private connection is made, because occurrences that are not yet detached can be fetched
    // through the row alone.
    if (static_cast<int32_t>(rowID) == -1) {
        KQLogError(phoneLog(),
                   "Can't get row id for master with identifier %{public}@ to set attendee status for recurring series",
                   masterIdentifier);
        return false;
    }
    // `master` belongs to the caller's connection, so it is not saved here; its counterpart is
    // looked up on the new connection. The search covers all calendars and compares identifier
    // strings, since calendar objects of the two connections are not the same objects.
    auto store = freshEventStore();
    std::shared_ptr<KQCalendarEvent> own;
    for (const auto& item : store->calendarItemsWithExternalIdentifierInCalendars(masterIdentifier, {})) {
        auto calendar = item->calendar();
        const auto identifier = calendar ? calendar->calendarIdentifier() : std::nullopt;
        KQLogDefault(phoneLog(), "Checking for calendar match for event %{public}@ with identifier %{public}@",
                     dbs_debugDesc(*item), masterIdentifier);
        KQLogDefault(phoneLog(), "Checking for match on calendar, we want %{public}@, calendarIdentifier is %{public}@",
                     calendarIdentifier, plain(identifier));
        // The same external identifier can occur in several calendars; the first event in the
        // wanted one wins, and items of another class are passed over.
        if (identifier && *identifier == calendarIdentifier) {
            own = kq::as<KQCalendarEvent>(item);
            if (own) break;
        }
    }
    // Keyed by the date an occurrence had in the series, not by its present start. An occurrence
    // first due at 1000 and since moved to 4600 is still found under 1000, the date its key in
    // `detachedEvents` stands for.
    std::map<KQDate, std::shared_ptr<KQCalendarEvent>> index;
    if (own) {
        KQLogDefault(phoneLog(),
                     "Handling master event from trovik with participation status %d, summary %{public}@, and "
                     "identifier %{public}@",
                     static_cast<int>(masterParticipationStatus), dbs_debugDesc(*own), masterIdentifier);
        // The master is saved before its occurrences, which then get their own statuses. The start
        // date and the identifier passed along play no part in the save.
        updateEventIdentifierEventStoreOccurrenceDateParticipationStatusMasterIdentifierIsMaster(
            own, masterIdentifier, store, master->startDate(), masterParticipationStatus, masterIdentifier, true);
        for (auto& occurrence : store->detachedOccurrencesOfEvent(own))
            if (auto start = occurrence->originalStartDate()) index[*start] = occurrence;
    } else {
        KQLogError(phoneLog(),
                   "Couldn't get master event for recurring event sequence with identifier %{public}@, but we'll check "
                   "for detached events in case those are still around",
                   masterIdentifier);
    }
    // Also runs when no master was found. The index is then empty, and each occurrence is fetched
    // by row and date instead.
    for (const auto& [key, status] : detachedEvents) {
        KQAutoreleasePool pool;
        const auto seconds = KQString::parseInteger(key);
        // The key came from the watch as text. One that is not an integer is logged and skipped,
        // and the remaining occurrences are still handled.
        if (!seconds) {
            KQLogError(phoneLog(), "Failed to get/create event with identifier %{public}@ to set attendee status %d, skipping event",
                       masterIdentifier + KQCalendarOccurrenceIdentifierSeparator + key, static_cast<int>(status));
            continue;
        }
        const KQDate date(static_cast<double>(*seconds));
        const std::string occurrenceIdentifier =
            masterIdentifier + KQCalendarOccurrenceIdentifierSeparator + std::to_string(*seconds);
        std::shared_ptr<KQCalendarEvent> occurrence;
        // An occurrence that is already detached must be reused, because its own record holds its
        // changes. For other dates the connection produces the occurrence from the master's row,
        // and saving it with ThisEvent keeps the answer to that one date. Key "7200", for
        // instance, looks for the date 7200 in the index first and then in the series.
        if (auto it = index.find(date); it != index.end()) {
            KQLogDefault(phoneLog(), "Using existing detached event");
            occurrence = it->second;
        } else {
            KQLogDefault(phoneLog(), "Grabbing recurrence to use for detached event");
            occurrence = store->eventOccurrenceForRowIDDate(rowID, date);
        }
        if (!occurrence) {
            KQLogError(phoneLog(), "Failed to get/create event with identifier %{public}@ to set attendee status %d, skipping event",
                       occurrenceIdentifier, static_cast<int>(status));
            continue;
        }
        KQLogDefault(phoneLog(),
                     "Handling updated detached event from trovik with participation status %d, summary %{public}@, "
                     "and identifier %{public}@.",
                     static_cast<int>(status), dbs_debugDesc(*occurrence), occurrenceIdentifier);
        // The answer is not checked: a failed save is logged inside, and the loop goes on with the
        // next occurrence.
        updateEventIdentifierEventStoreOccurrenceDateParticipationStatusMasterIdentifierIsMaster(
            occurrence, occurrenceIdentifier, store, date, status, masterIdentifier, false);
    }
    KQErrorRef error;
    // The single commit for all saves above. The method's answer is the result of this commit;
    // without it the private connection's changes would be lost with the connection.
    const bool committed = store->commit(&error);
    if (!committed)
        KQLogError(phoneLog(),
                   "Failed to commit after saving recurring event series with master identifier %{public}@. Error =  "
                   "%{public}@",
                   masterIdentifier, errorText(error));
    return committed;
}

// ---------------------------------------------------------------------------
// ICS objects

void ZAVEventStore::updateICSStoreSession(const std::vector<std::shared_ptr<ZAVICSWrapper>>& wrappers,
                                          const std::shared_ptr<KQCalendarStore>& store,
                                          const std::shared_ptr<ZWSession>& session)
{
    // No session counts as no reset.
    updateICSStoreResetSync(wrappers, store, session && session->isResetSync());
}

void ZAVEventStore::updateICSStoreResetSync(const std::vector<std::shared_ptr<ZAVICSWrapper>>& wrappers,
                                            const std::shared_ptr<KQCalendarStore>& store, bool resetSync)
{
    auto transaction = KQOSTransaction::create("updateICS:");
    auto self = selfRef();
    // The block captures its arguments by reference, which works because sync returns after the
    // block has run. Made asynchronous, it would have to hold copies of them.
    queue_->sync([&] { self->performUpdateWithICSWrappers(wrappers, store, resetSync); });
}

void ZAVEventStore::performUpdateWithICSWrappers(const std::vector<std::shared_ptr<ZAVICSWrapper>>& wrappers,
                                                 const std::shared_ptr<KQCalendarStore>& store, bool resetSync)
{
    KQLogDefault(phoneLog(), "performUpdateWithICSWrappers received %d items", static_cast<int>(wrappers.size()));
    if (!store) return;
    // Finds the calendar of every wrapper before the first change is made. If one is missing the
    // method returns from inside this loop, so a batch is not left half applied. Entry i belongs
    // to wrapper i, and the second loop relies on that.
    std::vector<std::shared_ptr<KQCalendar>> targets;
    for (const auto& wrapper : wrappers) {
        KQAutoreleasePool pool;
        KQLogDefault(phoneLog(), "Received ICS wrapper: %{public}@", describe(wrapper.get()));
        if (auto data = wrapper->ICSData())
            KQLogDebug(icsLog(), "recv: %{public}@", JYWObfuscate(KQValue(std::string(data->begin(), data->end()))));
        auto calendar = ZAVCalendarID::calendarInStoreWithZAVCalendarID(store, wrapper->calendarIdentifier);
        if (!calendar) {
            KQLogFault(phoneLog(), "Calendar %{public}@ does not exist, aborting", describe(wrapper->calendarIdentifier.get()));
            return;
        }
        targets.push_back(calendar);
    }

    // Three lists kept in step: entry i of each belongs to the same object. They hold just the
    // wrappers with ICS data, so their positions can differ from those in `wrappers` and
    // `targets`.
    std::vector<std::shared_ptr<ZAVICSWrapper>> icsWrappers;
    std::vector<std::shared_ptr<KQCalendar>> icsCalendars;
    std::vector<KQData> texts;
    for (size_t i = 0; i < wrappers.size(); ++i) {
        KQAutoreleasePool pool;
        auto& wrapper = *wrappers[i];
        auto data = wrapper.ICSData();
        // An object without ICS data carries an answer or a completion. It is applied right away
        // and takes no part in the import.
        if (!data) {
            applyWatchUpdate(wrapper, targets[i]);
            continue;
        }
        KQLogDefault(phoneLog(), "Processing add/update from companion, or a new record from the watch");
        // When an item got a new identifier, the event under the old one is removed before the
        // import brings it back under the new one; otherwise both would stay. The first source
        // with a match ends the search, and identical or missing identifiers skip the step.
        if (wrapper.oldIdentifier && wrapper.nuevoIdentifier && *wrapper.oldIdentifier != *wrapper.nuevoIdentifier) {
            for (const auto& source : store->sources()) {
                auto events = store->calendarItemsWithExternalIdentifierInSource(*wrapper.oldIdentifier, source,
                                                                                 KQCalendarItemKind::Event);
                if (events.empty()) continue;
                auto event = kq::as<KQCalendarEvent>(events.front());
                KQErrorRef error;
                if (event && !store->removeEventSpanError(
                                 event, isSeriesMaster(*event) ? KQCalendarSpan::FutureEvents : KQCalendarSpan::ThisEvent,
                                 &error))
                    KQLogError(phoneLog(), "Error deleting event for identifier remap: %{public}@", errorText(error));
                KQLogDefault(phoneLog(), "Item ID remapping complete: %{public}@ => %{public}@", *wrapper.oldIdentifier,
                             *wrapper.nuevoIdentifier);
                break;
            }
        }
        const auto current = wrapper.calendarIdentifier ? wrapper.calendarIdentifier->identifier() : std::nullopt;
        // Three cases. Old calendar "A" and current "A": the item did not move and nothing is
        // removed. Old "A" and current "B": its copies in "A" are removed. No old calendar known:
        // the copies in all other calendars are looked for. This must come before the import,
        // which adds the item to its current calendar.
        if (wrapper.oldCalendarIdentifier && current) {
            KQLogDefault(phoneLog(),
                         "Got an update/add for calendar item, old calendar id = %{public}@, current calendar id = %{public}@",
                         *wrapper.oldCalendarIdentifier, *current);
            if (*wrapper.oldCalendarIdentifier == *current) {
                KQLogDefault(phoneLog(),
                             "Calendars match, so event didn't move: old calendar id = %{public}@, current calendar id "
                             "= %{public}@",
                             *wrapper.oldCalendarIdentifier, *current);
            } else {
                KQLogDefault(phoneLog(),
                             "Calendars don't match, so deleting from old calendar: old calendar id = %{public}@, "
                             "current calendar id = %{public}@",
                             *wrapper.oldCalendarIdentifier, *current);
                _deleteCalendarItemsInICSWrapperFromOldCalendar(wrapper, store);
            }
        } else {
            KQLogDefault(phoneLog(),
                         "Got an update/add for event \"%{public}@\", no old calendar id was sent, so this is from an old "
                         "record map and falling back to old code to check and delete from any old calendar. The "
                         "current calendar id = %{public}@",
                         JYWObfuscateText(wrapper.title()), plain(current));
            _deleteCalendarItemsMovedToCalendar(targets[i], wrapper);
        }
        icsWrappers.push_back(wrappers[i]);
        icsCalendars.push_back(targets[i]);
        texts.push_back(*data);
    }
    // A chunk made up of answers and completions ends here, without an import.
    if (icsWrappers.empty()) return;

    auto importTransaction = KQOSTransaction::create("-[ZAVEventStore performUpdateWithICSWrappers:store:session:]");
    KQTracePoint(kImportTraceStart);
    const int64_t started = JYWPerf::wallTime();
    // One call for the whole chunk; the texts and calendars are matched by position, and the
    // result has one list of items per text.
    auto imported = store->importICSDataIntoCalendarsOptions(texts, icsCalendars, kICSImportOptions);
    KQTracePoint(kImportTraceEnd);
    KQLogDefault(phoneLog(), "ICS Import: %fs #perf", static_cast<double>(JYWPerf::wallTime() - started) / 1e9);
    // Both sizes are checked, so a result shorter than the request ends the loop early and does
    // not read past the end.
    for (size_t i = 0; i < imported.size() && i < icsWrappers.size(); ++i) {
        for (const auto& item : imported[i]) {
            KQAutoreleasePool pool;
            handleNewEntity(item, *icsWrappers[i], resetSync);
            auto event = kq::as<KQCalendarEvent>(item);
            // Occurrences that have split off from a series are records of their own, so they need
            // their side properties and row mapping too. They are fetched through the master and
            // use the same wrapper, since they came in the same object.
            if (!event || !(event->hasRecurrenceRules() || event->isPhantom())) continue;
            KQLogDefault(phoneLog(),
                         "We have a recurring event %{public}@ and identifier %{public}@, checking to see if any detached "
                         "events need attention",
                         dbs_debugDesc(*event), plain(event->uniqueIdentifier()));
            for (const auto& occurrence : store->detachedOccurrencesOfEvent(event)) {
                KQAutoreleasePool inner;
                KQLogDefault(phoneLog(), "performUpdateWithICSWrappers: handling detached event %{public}@ identifier %{public}@",
                             dbs_debugDesc(*occurrence), plain(occurrence->uniqueIdentifier()));
                handleNewEntity(occurrence, *icsWrappers[i], resetSync);
            }
        }
    }
}

void ZAVEventStore::_deleteCalendarItemsInICSWrapperFromOldCalendar(const ZAVICSWrapper& wrapper,
                                                                    const std::shared_ptr<KQCalendarStore>& store)
{
    if (!wrapper.oldCalendarIdentifier) return;
    auto old = store->calendarWithIdentifier(*wrapper.oldCalendarIdentifier);
    if (!old) {
        KQLogError(phoneLog(), "No calendar for calendar identifier %{public}@", *wrapper.oldCalendarIdentifier);
        return;
    }
    // Identifiers of occurrences that went with their master. The wrapper may still list them;
    // without this set they would be looked up again and logged as missing.
    std::set<std::string> deleted;
    wrapper.enumerateCalendarItemIdentifiersUsingBlock([&](const std::string& identifier) {
        if (deleted.count(identifier)) {
            KQLogDefault(phoneLog(),
                         "Skipping deletion for event with identifier %{public}@ in calendar with identifier %{public}@, "
                         "we already detected and deleted it as part of a recurring master's detached events",
                         identifier, *wrapper.oldCalendarIdentifier);
            return;
        }
        auto matches = store->calendarItemsWithUniqueIdentifierInCalendars(identifier, {old});
        // Here too exactly one match is required; none or several leaves the old calendar as it is
        // for this identifier.
        if (matches.size() != 1) {
            KQLogError(phoneLog(),
                       matches.empty() ? "Found no matches for potential deletion of calendar item %{public}@"
                                       : "Found multiple matches for potential deletion of calendar item %{public}@",
                       JYWObfuscateText(identifier));
            return;
        }
        auto item = matches.front();
        const uint64_t type = wrapper.entityTypeForCalendarItemWithIdentifier(identifier);
        KQErrorRef error;
        bool removed = true;
        // The kind named by the wrapper and the class of the found object must agree before
        // something is removed. A reminder's removal waits for the caller's save, an event's
        // commits at once.
        if (type == static_cast<uint64_t>(KQCalendarItemKind::Reminder) && kq::as<KQCalendarReminder>(item)) {
            removed = store->removeCalendarItemCommitError(item, false, &error);
        } else if (auto event = kq::as<KQCalendarEvent>(item);
                   event && type == static_cast<uint64_t>(KQCalendarItemKind::Event)) {
            // The occurrences go with the master; collect them while they can still be read.
            auto occurrences = isSeriesMaster(*event) ? store->detachedOccurrencesOfEvent(event)
                                                      : std::vector<std::shared_ptr<KQCalendarEvent>>{};
            removed = store->removeEventSpanCommitError(
                event, isSeriesMaster(*event) ? KQCalendarSpan::FutureEvents : KQCalendarSpan::ThisEvent, true, &error);
            _deleteDetachedCalendarItemsFromOldCalendar(event, occurrences, deleted);
        }
        if (!removed) KQLogError(phoneLog(), "Error deleting item: %{public}@", describe(item->objectID().get()));
        _removeIdentifierForDeletedEntity(item);
    });
}

void ZAVEventStore::_deleteDetachedCalendarItemsFromOldCalendar(
    const std::shared_ptr<KQCalendarEvent>& master, const std::vector<std::shared_ptr<KQCalendarEvent>>& occurrences,
    std::set<std::string>& deletedEvents)
{
    // The caller passes in single events as well; they have no occurrences to clear up.
    if (!master->hasRecurrenceRules()) return;
    KQLogDefault(phoneLog(),
                 "We have a recurring event with summary \"%{public}@\" and identifier %{public}@, deleting all "
                 "detached events too, since they have also moved calendars",
                 JYWObfuscateText(master->title()), plain(master->uniqueIdentifier()));
    auto store = master->store();
    for (const auto& occurrence : occurrences) {
        KQLogDefault(phoneLog(),
                     "Deleting detached event from old calendar since it has moved. Event summary \"%{public}@\", "
                     "identifier %{public}@",
                     JYWObfuscateText(occurrence->title()), plain(occurrence->uniqueIdentifier()));
        // Removing the master took its occurrences already; an error here is of no interest.
        KQErrorRef ignored;
        // An occurrence the master's removal has already taken is not removed a second time, but
        // its row mapping is dropped and its identifier noted all the same.
        if (store && !occurrence->isDeleted())
            store->removeEventSpanCommitError(occurrence, KQCalendarSpan::ThisEvent, true, &ignored);
        _removeIdentifierForDeletedEntity(occurrence);
        if (auto uid = occurrence->uniqueIdentifier()) deletedEvents.insert(*uid);
    }
}

// The fallback for objects that do not say which calendar they came from: it looks for each
// identifier in all calendars and removes the copies outside the target. The copy in the target
// stays for the import to update.
void ZAVEventStore::_deleteCalendarItemsMovedToCalendar(const std::shared_ptr<KQCalendar>& calendar,
                                                        const ZAVICSWrapper& wrapper)
{
    auto store = calendar->store();
    if (!store) return;
    wrapper.enumerateCalendarItemIdentifiersUsingBlock([&](const std::string& identifier) {
        for (const auto& item : store->calendarItemsWithUniqueIdentifierInCalendars(identifier, {})) {
            // Two calendars without an object identifier also count as the same here, so an item
            // is kept when neither can be told apart.
            if (sameCalendar(item->calendar(), calendar)) continue;
            KQErrorRef error;
            if (!removeItem(item, KQCalendarSpan::ThisEvent, &error))
                KQLogError(phoneLog(), "Error deleting item: %{public}@", describe(item->objectID().get()));
            _removeIdentifierForDeletedEntity(item);
        }
    });
}

void ZAVEventStore::handleNewEntity(const std::shared_ptr<KQCalendarItem>& item, ZAVICSWrapper& wrapper, bool resetSync)
{
    if (!item) return;
    auto objectID = item->objectID();
    auto event = kq::as<KQCalendarEvent>(item);
    // A phantom master gets no side properties, but it still goes through the mapping steps below.
    if (objectID && objectID->entityType() == static_cast<int32_t>(KQCalendarEntityType::Event) && event &&
        event->isPhantom())
        KQLogDefault(phoneLog(), "%{public}s: Ignoring sidecar data for phantom master with identifier: [%{public}@]",
                     "-[ZAVEventStore handleNewEntity:withWrapper:session:]", plain(item->uniqueIdentifier()));
    else
        applySidePropertiesToEntity(item, wrapper, resetSync);
    // Read again, because applying the side properties saves the item and its identifier may
    // differ afterwards.
    objectID = item->objectID();
    if (!objectID) return;
    // A temporary identifier would make a useless row, so the item is listed as created and mapped
    // once saveEventStore has committed it. An item with a lasting identifier is mapped now.
    if (objectID->isTemporary())
        _didCreateEntity(item);
    else
        _updateRowMappingForEntity(item);
}

void ZAVEventStore::applySidePropertiesToEntity(const std::shared_ptr<KQCalendarItem>& item, ZAVICSWrapper& wrapper,
                                                bool resetSync)
{
    std::string identifier = item->uniqueIdentifier().value_or("");
    auto event = kq::as<KQCalendarEvent>(item);
    // The import may have given an event an identifier the wrapper has no properties for. The
    // event is then matched by its start date and takes the identifier the wrapper uses. This has
    // to come first, since the lookups below go by `identifier` and would find nothing under the
    // old one.
    if (event && !wrapper.hasPropertiesForIdentifier(identifier) && event->startDate()) {
        const auto& map = wrapper.startDateMap();
        if (auto it = map.find(*event->startDate()); it != map.end()) {
            KQLogDefault(phoneLog(), "Changing event id from %{public}@ to %{public}@", identifier, it->second);
            event->setUniqueIdentifier(it->second);
            identifier = it->second;
        }
    }
    updateSelfAttendeeForCalendarItem(item, identifier, wrapper);
    if (auto external = wrapper.externalIDForIdentifier(identifier)) {
        KQLogDefault(phoneLog(), "setting externalID %{public}@ for event with identifier %{public}@",
                     JYWObfuscateText(external),
                     identifier);
        // Set only when the wrapper brings one; otherwise the item keeps the external identifier
        // it has.
        item->setExternalID(external);
    } else {
        KQLogDefault(phoneLog(), "No externalID in metadata for event with identifier %{public}@", identifier);
    }
    auto store = item->store();
    // The flags, location prediction and invitation status exist for events alone, so a reminder
    // is saved here, without a commit, and is done.
    if (!event) {
        KQErrorRef ignored;
        if (store) store->saveCalendarItemCommitError(item, false, &ignored);
        return;
    }
    // One row per change flag: how to read it from the event, how to write it, and which question
    // to the wrapper gives the wanted value. A new flag needs just another row; its log text must
    // take the value first and the identifier second, as the shared call below passes them.
    struct Flag {
        bool (KQCalendarEvent::*get)() const;
        void (KQCalendarEvent::*set)(bool);
        bool (ZAVICSWrapper::*wanted)(const std::string&) const;
        const char* line;
    };
    static const Flag flags[] = {
        {&KQCalendarEvent::dateChanged, &KQCalendarEvent::setDateChanged, &ZAVICSWrapper::dateChangedForIdentifier,
         "Changed date changed flag to %d for event %{public}@"},
        {&KQCalendarEvent::timeChanged, &KQCalendarEvent::setTimeChanged, &ZAVICSWrapper::timeChangedForIdentifier,
         "Changed time changed flag to %d for event %{public}@"},
        {&KQCalendarEvent::titleChanged, &KQCalendarEvent::setTitleChanged, &ZAVICSWrapper::titleChangedForIdentifier,
         "Changed title changed flag to %d for event %{public}@"},
        {&KQCalendarEvent::locationChanged, &KQCalendarEvent::setLocationChanged,
         &ZAVICSWrapper::locationChangedForIdentifier, "Changed location changed flag to %d for event %{public}@"},
        {&KQCalendarEvent::attendeeCommentChanged, &KQCalendarEvent::setAttendeeCommentChanged,
         &ZAVICSWrapper::attendeeCommentForIdentifier, "Changed attendee comment changed flag to %d for event %{public}@"},
        {&KQCalendarEvent::attendeeStatusChanged, &KQCalendarEvent::setAttendeeStatusChanged,
         &ZAVICSWrapper::attendeeStatusFlagForIdentifier, "Changed attendee status changed flag to %d for event %{public}@"},
    };
    for (const auto& flag : flags) {
        const bool wanted = (wrapper.*flag.wanted)(identifier);
        // A flag that already has the wanted value is not written, so the log shows actual changes
        // only. The comparison works both ways: a flag set here is cleared when the wrapper says
        // no.
        if (((*event).*flag.get)() == wanted) continue;
        ((*event).*flag.set)(wanted);
        KQLogDefault(phoneLog(), flag.line, static_cast<int>(wanted), identifier);
    }
    const auto prediction = static_cast<int64_t>(static_cast<uint64_t>(wrapper.locationPredictionStateForIdentifier(identifier)));
    if (prediction != event->locationPredictionState()) {
        event->setLocationPredictionState(prediction);
        KQLogDefault(phoneLog(), "Setting location prediction state to %d for event %{public}@", static_cast<int>(prediction),
                     identifier);
    }
    // Must come before the save below, which stores the flags, the prediction state and the
    // invitation status together. That save does not commit; the caller's save after the chunk
    // does.
    updateInvitationStatusForCalendarItem(event, identifier, wrapper, resetSync);
    KQErrorRef error;
    if (store && !store->saveEventSpanCommitError(event, masterSpan(*event, KQCalendarSpan::ThisEvent), false, &error))
        KQLogError(phoneLog(), "Error saving event in applySidePropertiesToEntity: %{public}@", errorText(error));
}

// Marks the user among the attendees and, separately, as organizer, going by the addresses in the
// wrapper. The item is saved only if one of the two was found, and without a commit.
void ZAVEventStore::updateSelfAttendeeForCalendarItem(const std::shared_ptr<KQCalendarItem>& item,
                                                      const std::string& identifier, const ZAVICSWrapper& wrapper)
{
    const auto email = wrapper.selfAttendeeEmailForIdentifier(identifier);
    const auto address = wrapper.selfAttendeeUUIDForIdentifier(identifier);
    bool chosen = false, organizerMarked = false;
    int examined = 0;
    if (!email && !address) {
        KQLogDefault(phoneLog(), "No self attendee email in wrapper for event with identifier %{public}@", identifier);
    } else {
        KQLogDefault(phoneLog(), "Self attendee email is %{public}@, and uuid is %{public}@ for event with identifier %{public}@",
                     JYWObfuscateText(email), JYWObfuscateText(address), identifier);
        auto attendees = item->attendees();
        examined = static_cast<int>(attendees.size());
        for (auto& attendee : attendees) {
            // Email or address is enough. The checks in front keep a missing value in the wrapper
            // from matching an attendee who has none either: two empty optionals would compare as
            // equal. The first match ends the search.
            if ((email && attendee.emailAddress == email) || (address && attendee.URL == address)) {
                item->setSelfAttendee(attendee);
                chosen = true;
                KQLogDefault(phoneLog(),
                             "Found self attendee for event with identifier %{public}@, email = %{public}@, address = %{public}@",
                             identifier, JYWObfuscateText(attendee.emailAddress), JYWObfuscateText(attendee.URL));
                break;
            }
        }
    }
    auto organizer = item->organizer();
    const auto organizerEmail = wrapper.selfOrganizerEmailForIdentifier(identifier);
    const auto organizerAddress = wrapper.selfOrganizerUUIDForIdentifier(identifier);
    // Stricter than for attendees: the wrapper and the organizer must both have an email and an
    // address, although one matching pair is then enough. With the address missing on either side,
    // an equal email does not mark the user as organizer.
    if (organizer && organizerEmail && organizerAddress && organizer->emailAddress && organizer->URL &&
        (*organizer->emailAddress == *organizerEmail || *organizer->URL == *organizerAddress)) {
        organizer->isCurrentUser = true;
        // The changed organizer is handed back to the item; the mark set above was made on the
        // value read from it.
        item->setOrganizer(organizer);
        organizerMarked = true;
        KQLogDefault(phoneLog(),
                     "Determined user is organizer for event with identifier %{public}@, email = %{public}@, address = %{public}@",
                     identifier, JYWObfuscateText(organizer->emailAddress), JYWObfuscateText(organizer->URL));
    }
    if (!chosen && !organizerMarked) return;
    auto store = item->store();
    if (!store) return;
    KQErrorRef error;
    bool saved;
    if (auto event = kq::as<KQCalendarEvent>(item)) {
        // Recurring masters are saved with FutureEvents here, not with the Series span that
        // masterSpan gives.
        const auto span = isSeriesMaster(*event) ? KQCalendarSpan::FutureEvents : KQCalendarSpan::ThisEvent;
        KQLogDefault(phoneLog(), "updateSelfAttendeeForCalendarItem saving, attendees: %d, span: %d", examined,
                     static_cast<int>(span));
        saved = store->saveEventSpanCommitError(event, span, false, &error);
    } else {
        saved = store->saveCalendarItemCommitError(item, false, &error);
    }
    if (!saved) KQLogError(phoneLog(), "updateSelfAttendeeForCalendarItem save error: %{public}@", errorText(error));
}

void ZAVEventStore::updateInvitationStatusForCalendarItem(const std::shared_ptr<KQCalendarEvent>& event,
                                                          const std::string& identifier, const ZAVICSWrapper& wrapper,
                                                          bool resetSync)
{
    // The proper status is preferred, and its value 2 is turned into 3. The other status is a
    // fallback and is taken as it stands. So a proper 2 gives 3, a proper 1 stays 1, and a missing
    // proper status with a fallback of 2 gives 2.
    std::optional<uint64_t> status = wrapper.properInvitationStatusForIdentifier(identifier);
    if (status && *status == 2) status = 3;
    // The fallback is asked for only if the wrapper has properties under this identifier;
    // otherwise there is no status, and the event keeps its own.
    if (!status && wrapper.hasPropertiesForIdentifier(identifier)) status = wrapper.invitationStatusForIdentifier(identifier);
    if (!status) {
        KQLogDefault(phoneLog(), "No invitation status in wrapper for event with identifier %{public}@", identifier);
        return;
    }
    // During a reset sync a 3 is not applied and the event keeps the status it has. The check
    // follows the conversion above, so a proper status that arrived as 2 is held back too. Other
    // values are set in a reset as well.
    if (*status == 3 && resetSync) return;
    KQLogDefault(phoneLog(), "Setting invitation status %{public}@ for event with identifier %{public}@",
                 KQValue(static_cast<int64_t>(*status)), identifier);
    event->setInvitationStatus(*status);
}
