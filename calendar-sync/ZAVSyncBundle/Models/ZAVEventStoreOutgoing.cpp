// The event store's lifecycle, send rules and its two producers.

#include "calendar-sync/ZAVSyncBundle/Models/ZAVCalendarEntityHelpers.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVChangeSet.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvelopeLog.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvironment.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEventStore.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVRecordMap.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVSeenMap.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVSyncObjects.h"
#include "calendar-sync/ZAVSyncBundle/ZAVChangeObserver.h"
#include "calendar-sync/ZAVSyncBundle/ZAVResultsPipe.h"
#include "calendar-sync/ZAVSyncBundle/ZAVSyncWindow.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/log/KQLog.h"
#include "platform/log/KQTransmissionLogger.h"
#include "platform/stores/calendar/KQCalendarStore.h"
#include "sync-support/JYWLog.h"
#include "sync-support/JYWPerf.h"

namespace {

const KQLogHandle& phoneLog() { return kq::detail::calendarEnvelopeLog(); }

KQValue plain(const std::optional<std::string>& text) { return text ? KQValue(*text) : KQValue(); }
KQValue summary(const KQCalendarItem& item) { return JYWObfuscate(KQValue(dbs_debugDesc(item))); }

// One full or nightly enumeration at a time, per process.
struct Guardian {
    KQSemaphoreRef semaphore = KQSemaphore::create(1);
    static std::shared_ptr<Guardian> shared()
    {
        return KQShared<Guardian>::get([] { return std::make_shared<Guardian>(); });
    }
};

void supply(ZAVResultsPipe& pipe, const std::shared_ptr<KQObject>& object) { pipe.supplyOneResult(KQValue(object)); }

bool sameObject(const std::shared_ptr<KQCalendarObject>& a, const std::shared_ptr<KQCalendarObject>& b)
{
    return a && b && a->objectID()->isEqual(*b->objectID());
}

std::vector<std::shared_ptr<KQCalendar>> calendarsOfSource(const std::shared_ptr<KQCalendarStore>& store,
                                                           const std::shared_ptr<KQCalendarSource>& source)
{
    std::vector<std::shared_ptr<KQCalendar>> out;
    for (auto& calendar : store->calendars())
        if (sameObject(calendar->source(), source))
            out.push_back(calendar);
    return out;
}

// A connection renewed before every ZAVEventStoreConnectionRenewal items,
// counted across everything one producer reads.
class RenewedConnection {
public:
    explicit RenewedConnection(ZAVEventStore& owner) : owner_(owner), store_(owner.freshEventStore()) {}
    const std::shared_ptr<KQCalendarStore>& next()
    {
        if (count_ > 0 && count_ % ZAVEventStoreConnectionRenewal == 0)
            store_ = owner_.freshEventStore();
        ++count_;
        return store_;
    }
    const std::shared_ptr<KQCalendarStore>& current() const { return store_; }

private:
    ZAVEventStore& owner_;
    std::shared_ptr<KQCalendarStore> store_;
    int64_t count_ = 0;
};

}  // namespace

// ---- connections and saving ------------------------------------------------------------

std::shared_ptr<ZAVRecordMap> ZAVEventStore::recordMap() const {
    auto environment = this->environment();
    return environment ? environment->recordMap() : nullptr;
}

std::shared_ptr<ZAVSeenMap> ZAVEventStore::seenMap() const {
    auto environment = this->environment();
    return environment ? environment->seenMap() : nullptr;
}

std::shared_ptr<KQCalendarStore> ZAVEventStore::freshEventStore()
{
    auto client = KQChangeTrackingClient::clientWithCustomClientIdentifier(changeObserver_->clientName());
    return KQCalendarStore::initWithOptionsPathChangeTrackingClientEnablePropertyModificationLogging(
        ZAVEventStoreConnectionOptions, "", client, false);
}

void ZAVEventStore::saveEventStore(const std::shared_ptr<KQCalendarStore>& store)
{
    auto transaction = KQOSTransaction::create("SaveDB");
    auto before = JYWPerf::init();
    KQTracePoint(ZAVSaveTraceStart);
    KQErrorRef error;
    const bool saved = store && store->commit(&error);
    KQTracePoint(ZAVSaveTraceEnd);
    if (auto after = JYWPerf::init(); after && before) {
        auto delta = after->nowMinusPrevious(*before);
        KQLogDefault(phoneLog(), "Memory delta from save: %lld #perf", static_cast<long long>(delta->dirtyMemoryValue()));
        KQLogDefault(phoneLog(), "Database save time: %fs #perf", static_cast<double>(delta->wallTimeValue()) / 1e9);
    }
    auto map = recordMap();
    if (!saved) {
        KQLogError(phoneLog(), "Error saving Datebook database: %{public}@", error ? KQValue(error) : KQValue("no connection"));
        if (map)
            map->reset();
        return;
    }
    KQLogDefault(phoneLog(), "Database changes saved successfully");
    _commitPendingRecordMapChanges();
}

void ZAVEventStore::_commitPendingRecordMapChanges()
{
    // Only committed entities have the row ids the record map keys on; the others wait for a later save.
    std::vector<Entity> waiting;
    for (auto& entity : createdEntities_) {
        if (entity->objectID()->isTemporary())
            waiting.push_back(entity);
        else
            _updateRowMappingForEntity(entity);
    }
    createdEntities_ = std::move(waiting);
    auto map = recordMap();
    if (!map)
        return;
    KQErrorRef error;
    if (!map->commit(&error)) {
        KQLogError(phoneLog(), "Error committing record map: %{public}@", error ? KQValue(error) : KQValue());
        map->reset();
    }
}

void ZAVEventStore::commitRecordMap()
{
    if (auto map = recordMap())
        map->commit(nullptr);
}

void ZAVEventStore::purgeRecordMap()
{
    if (auto map = recordMap())
        map->removeAllRecords();
}

void ZAVEventStore::_didCreateEntity(const Entity& entity)
{
    if (entity)
        createdEntities_.push_back(entity);
}

void ZAVEventStore::sweepSeenMap()
{
    if (auto map = seenMap())
        map->sweep();
}

std::pair<std::shared_ptr<KQCalendar>, std::shared_ptr<KQCalendar>>
ZAVEventStore::_getDefaultTaskCalendarDefaultEventCalendarStore(const std::shared_ptr<KQCalendarStore>& store)
{
    if (!store)
        return {};
    auto task = store->defaultCalendarForNewReminders();
    auto event = store->defaultCalendarForNewEvents();
    if (auto local = store->defaultLocalCalendar()) {
        if (sameObject(task, local))
            task = nullptr;
        if (sameObject(event, local))
            event = nullptr;
    }
    return {task, event};
}

// ---- send rules and single objects ----------------------------------------------------------

void ZAVEventStore::startMappingEntities() { syncedEntityUniqueIdentifiers_.emplace(); }

void ZAVEventStore::endMappingEntities() { syncedEntityUniqueIdentifiers_.reset(); }

bool ZAVEventStore::shouldSendEntity(const std::shared_ptr<KQCalendarItem>& item)
{
    if (item && item->objectID()->entityType() == static_cast<int32_t>(KQCalendarEntityType::Event))
        return _shouldSendEvent(kq::as<KQCalendarEvent>(item));
    return _shouldSendReminder(item);
}

bool ZAVEventStore::_shouldSendReminder(const std::shared_ptr<KQCalendarItem>& reminder)
{
    KQLogDefault(phoneLog(), "Selecting reminder %{public}@", reminder ? summary(*reminder) : KQValue());
    return true;
}

bool ZAVEventStore::_shouldSendEvent(const std::shared_ptr<KQCalendarEvent>& event)
{
    auto identifier = event ? event->uniqueIdentifier() : std::nullopt;
    if (!identifier) {
        KQLogError(phoneLog(), "_shouldSendEvent: Got a nil identifier for event: %p", static_cast<const void*>(event.get()));
        return false;
    }
    if (event->isPhantom()) {
        KQLogDefault(phoneLog(), "Entity with summary %{public}@ identifier %{public}@ is a phantom master.  Ignoring.",
                     summary(*event), plain(identifier));
        return false;
    }
    if (event->isDetached()) {
        if (auto master = event->masterEvent()) {
            auto masterIdentifier = master->uniqueIdentifier();
            KQLogDefault(phoneLog(),
                         "_shouldSendEvent: Entity with summary %{public}@ identifier %{public}@ is detached, master identifier is %{public}@",
                         summary(*event), plain(identifier), plain(masterIdentifier));
            identifier = masterIdentifier;
        } else {
            KQLogDefault(phoneLog(),
                         "_shouldSendEvent: Entity with summary %{public}@ identifier %{public}@ is detached, but can't get master, so using the actual detached event",
                         summary(*event), plain(identifier));
        }
    }
    auto calendar = event->calendar();
    if (!calendar) {
        KQLogError(phoneLog(),
                   "No calendar for event with summary %{public}@ identifier %{public}@, event won't be tracked for sending duplicates, but we'll soldier on and likely fail somewhere later down the line.",
                   summary(*event), plain(identifier));
        return true;
    }
    auto calendarIdentifier = calendar->calendarIdentifier();
    if (!calendarIdentifier) {
        KQLogError(phoneLog(), "Calendar identifier is nil for event %{public}@ identifier %{public}@. This is probably very bad.",
                   summary(*event), plain(identifier));
        return true;
    }
    std::set<std::string> outsideAPass;
    auto& selected = syncedEntityUniqueIdentifiers_ ? (*syncedEntityUniqueIdentifiers_)[*calendarIdentifier] : outsideAPass;
    if (!identifier) {
        KQLogError(phoneLog(), "Identifier is nil after much fiddling. Perhaps the master identifier is to blame?");
        return true;
    }
    if (selected.count(*identifier)) {
        KQLogDefault(phoneLog(),
                     "Entity with summary %{public}@ and identifier %{public}@ already in set for calendar with identifier %{public}@, not sending again",
                     summary(*event), plain(identifier), plain(calendarIdentifier));
        return false;
    }
    KQLogDefault(phoneLog(),
                 "Entity with summary %{public}@ and identifier %{public}@ not in set for calendar with identifier %{public}@, adding",
                 summary(*event), plain(identifier), plain(calendarIdentifier));
    selected.insert(*identifier);
    return true;
}

std::shared_ptr<KQObject> ZAVEventStore::wrapperForCalEntity(const Entity& entity)
{
    std::shared_ptr<KQObject> wrapper;
    if (auto source = kq::as<KQCalendarSource>(entity))
        wrapper = wrapperForSource(source);
    else if (auto calendar = kq::as<KQCalendar>(entity))
        wrapper = wrapperForCalendar(calendar);
    else if (auto item = kq::as<KQCalendarItem>(entity))
        wrapper = wrapperForCalendarItem(item);
    else
        KQLogError(phoneLog(), "Attempt to create wrapper for unknown type: %{public}@",
                   KQValue(entity ? entity->className() : std::string("(null)")));
    if (wrapper)
        _updateRowMappingForEntity(entity);
    return wrapper;
}

std::shared_ptr<ZAVSourceWrapper> ZAVEventStore::wrapperForSource(const std::shared_ptr<KQCalendarSource>& source)
{
    if (!ZAVShouldSyncSource(source))
        return nullptr;
    return ZAVSourceWrapper::initWithSource(source, _placeholderIdentifierForSource(*source));
}

std::optional<std::string> ZAVEventStore::_placeholderIdentifierForSource(const KQCalendarSource& source)
{
    if (source.sourceIdentifier())
        return std::nullopt;
    std::lock_guard lock(placeholderMutex_);
    auto& slot = placeholderSourceIdentifiers_[source.objectID()->stringRepresentation()];
    if (slot.empty())
        slot = dbs_garbageUUID();
    return slot;
}

std::shared_ptr<ZAVCalendarWrapper> ZAVEventStore::wrapperForCalendarUseAttributes(const std::shared_ptr<KQCalendar>& calendar,
                                                                                 bool useAttributes)
{
    if (!calendar || !ZAVShouldSyncCalendar(calendar->store(), calendar))
        return nullptr;
    return ZAVCalendarWrapper::initWithCalendarRefUseAttributes(calendar, useAttributes);
}

std::shared_ptr<ZAVICSWrapper> ZAVEventStore::wrapperForCalendarItem(const std::shared_ptr<KQCalendarItem>& item)
{
    if (!item || !ZAVShouldSyncCalendarItem(item->store(), item))
        return nullptr;
    return ZAVICSWrapper::wrapperForCalendarItemNeedsInviteEventStore(item, std::nullopt, selfRef());
}

// ---- full and nightly enumeration ----------------------------------------------------------

std::shared_ptr<ZAVResultsPipe> ZAVEventStore::allItemsWithEventFilterTaskWindow(ZAVEventFilter filter,
                                                                                const std::shared_ptr<ZAVSyncWindow>& window)
{
    KQLogDefault(phoneLog(), "allItemsWithEventFilter:taskWindow:");
    auto pipe = ZAVResultsPipe::init();
    auto guardian = Guardian::shared();
    if (!guardian->semaphore->wait(0)) {
        KQLogFault(phoneLog(), "allItemsWithEventFilter: guardian tripped.");
        guardian->semaphore->wait();
    }
    auto self = selfRef();
    auto transaction = KQOSTransaction::create("allItemsWithEventFilter:taskWindow:");
    KQQueue::global()->async([self, pipe, filter, window, guardian, transaction] {
        auto logger = KQTransmissionLogger::createWithTag(ZAVTransmissionLoggerTag);
        auto passes = [&](const std::shared_ptr<KQCalendarItem>& item, const std::shared_ptr<KQCalendarStore>& store) {
            if (filter == ZAVEventFilter::Sendable)
                return self->shouldSendEntity(item) && ZAVShouldSyncCalendarItem(store, item);
            std::shared_ptr<KQCalendarObject> key = item;
            if (auto event = kq::as<KQCalendarEvent>(item); event && event->isDetached())
                if (auto master = event->masterEvent())
                    key = master;
            return !self->_hasRowMappingForEntity(key) && self->shouldSendEntity(item);
        };
        {
            auto b = self->freshEventStore();
            if (b) {
                auto sources = b->sources();
                for (auto& source : sources)
                    if (ZAVShouldSyncSource(source)) {
                        supply(*pipe, ZAVSourceWrapper::initWithSource(source, self->_placeholderIdentifierForSource(*source)));
                        self->_updateRowMappingForEntity(source);
                    }
                auto [task, event] = self->_getDefaultTaskCalendarDefaultEventCalendarStore(b);
                for (auto& source : sources)
                    for (auto& calendar : calendarsOfSource(b, source)) {
                        if (!ZAVShouldSyncCalendar(b, calendar))
                            continue;
                        auto wrapper = ZAVCalendarWrapper::initWithCalendarRef(calendar);
                        if (sameObject(calendar, task)) {
                            KQLogDefault(phoneLog(), "Marking default task calendar in wrapper to calendar with name %{public}@, identifier %{public}@",
                                         JYWObfuscateText(calendar->title()), plain(calendar->calendarIdentifier()));
                            wrapper->isDefaultTaskCalendar = true;
                        }
                        if (sameObject(calendar, event)) {
                            KQLogDefault(phoneLog(), "Marking default event calendar in wrapper to calendar with name %{public}@, identifier %{public}@",
                                         JYWObfuscateText(calendar->title()), plain(calendar->calendarIdentifier()));
                            wrapper->isDefaultEventCalendar = true;
                        }
                        supply(*pipe, wrapper);
                        self->_updateRowMappingForEntity(calendar);
                    }
            }
        }
        RenewedConnection c(*self);
        auto each = [&](const KQCalendarObjectIDs& ids, bool events) {
            for (const auto& id : ids) {
                const auto& store = c.next();
                if (!store)
                    continue;
                auto item = store->objectWithObjectIDAs<KQCalendarItem>(id);
                if (!item) {
                    if (events)
                        KQLogError(phoneLog(), "publicObjectWithObjectID returned nil. ObjectID: %{public}@", KQValue(id->stringRepresentation()));
                    continue;
                }
                if (events)
                    logger->logInfo("Reading events");
                if (window && window->eventInWindowInStore(item, store) && passes(item, store)) {
                    supply(*pipe, ZAVICSWrapper::wrapperForCalendarItemNeedsInviteEventStore(item, std::nullopt, self));
                    self->_updateRowMappingForEntity(item);
                }
            }
        };
        if (c.current()) {
            each(c.current()->masterEventObjectIDs(), true);
            each(c.current()->reminderObjectIDs(), false);
        }
        logger.reset();
        pipe->finish();
        guardian->semaphore->signal();
    });
    return pipe;
}

// ---- change sets -----------------------------------------------------------------------------

std::shared_ptr<ZAVResultsPipe> ZAVEventStore::wrappersForChangeSet(const std::shared_ptr<ZAVChangeSet>& changeSet)
{
    auto s = freshEventStore();
    auto pipe = ZAVResultsPipe::init();
    pipe->setCompletion(changeSet->completion());
    pipe->setIsEffectivelyEmpty(changeSet->isEmpty());
    pipe->setIsTruncated(changeSet->truncated());
    if (pipe->isTruncated() || pipe->isEffectivelyEmpty())
        return pipe;
    auto self = selfRef();
    auto transaction = KQOSTransaction::create("wrappersForChangeSet:");
    KQQueue::global()->async([self, pipe, changeSet, s, transaction] {
        self->addAttendeeEventsStore(*changeSet, s);
        self->storeWrappersForChangeSetPipeStore(*changeSet, *pipe, s);
        self->calendarWrappersForChangeSetPipeStore(*changeSet, *pipe, s);
        self->deletionWrappersForChangeSetPipe(*changeSet, *pipe);
        self->ICSWrappersForChangeSetPipeStore(*changeSet, *pipe, s);
        pipe->finish();
    });
    return pipe;
}

void ZAVEventStore::addAttendeeEventsStore(ZAVChangeSet& changeSet, const std::shared_ptr<KQCalendarStore>&)
{
    // Attendees are values inside their events in this store, so it reports
    // no attendee rows; any that a store reports are looked up and skipped
    // when they cannot be read.
    RenewedConnection connection(*this);
    changeSet.enumerateChangesForEntitiesOfClassWithBlock(ZAVChangeInsert | ZAVChangeUpdate, ZAVChangeEntityClass::Attendee,
                                                          [&](const KQCalendarObjectIDRef& id, uint32_t) {
                                                              if (auto& store = connection.next())
                                                                  (void)store->objectWithObjectID(id);
                                                          });
}

void ZAVEventStore::storeWrappersForChangeSetPipeStore(ZAVChangeSet& changeSet, ZAVResultsPipe& pipe,
                                                       const std::shared_ptr<KQCalendarStore>& store)
{
    changeSet.enumerateChangesForEntitiesOfClassWithBlock(ZAVChangeInsert | ZAVChangeUpdate, ZAVChangeEntityClass::Source,
                                                          [&](const KQCalendarObjectIDRef& id, uint32_t) {
                                                              if (auto source = store->objectWithObjectIDAs<KQCalendarSource>(id))
                                                                  if (auto wrapper = wrapperForCalEntity(source))
                                                                      supply(pipe, wrapper);
                                                          });
}

void ZAVEventStore::calendarWrappersForChangeSetPipeStore(ZAVChangeSet& changeSet, ZAVResultsPipe& pipe,
                                                          const std::shared_ptr<KQCalendarStore>& store)
{
    auto [task, event] = _getDefaultTaskCalendarDefaultEventCalendarStore(store);
    bool taskSeen = false, eventSeen = false;
    auto markTask = [&](ZAVCalendarWrapper& wrapper, const std::shared_ptr<KQCalendar>& calendar) {
        wrapper.isDefaultTaskCalendar = true;
        KQLogDefault(phoneLog(), "Marking default task calendar in wrapper to calendar with name %{public}@, identifier %{public}@",
                     JYWObfuscateText(calendar->title()), plain(calendar->calendarIdentifier()));
    };
    auto markEvent = [&](ZAVCalendarWrapper& wrapper, const std::shared_ptr<KQCalendar>& calendar) {
        wrapper.isDefaultEventCalendar = true;
        KQLogDefault(phoneLog(), "Marking default event calendar in wrapper to calendar with name %{public}@, identifier %{public}@",
                     JYWObfuscateText(calendar->title()), plain(calendar->calendarIdentifier()));
    };
    changeSet.enumerateChangesForEntitiesOfClassWithBlock(
        ZAVChangeInsert | ZAVChangeUpdate, ZAVChangeEntityClass::Calendar, [&](const KQCalendarObjectIDRef& id, uint32_t) {
            auto calendar = store->objectWithObjectIDAs<KQCalendar>(id);
            if (!calendar)
                return;
            // Read before the factory rewrites the row, or no remap would ever show.
            auto map = recordMap();
            auto stored = map ? map->identifierForRecordID(id) : std::nullopt;
            auto wrapper = kq::as<ZAVCalendarWrapper>(wrapperForCalEntity(calendar));
            if (!wrapper) {
                KQLogError(phoneLog(), "Could not create calendar wrapper for entity: %{public}@", KQValue(id->stringRepresentation()));
                return;
            }
            if (sameObject(calendar, task)) {
                taskSeen = true;
                markTask(*wrapper, calendar);
            }
            if (sameObject(calendar, event)) {
                eventSeen = true;
                markEvent(*wrapper, calendar);
            }
            auto current = _compoundIdentifierForEntity(calendar);
            if (stored != current) {
                KQLogDefault(phoneLog(), "CalendarID remap detected: %{public}@ => %{public}@", plain(stored), plain(current));
                wrapper->oldCalendarIdentifier = stored;
            }
            supply(pipe, wrapper);
        });
    bool bothCovered = false;
    if (task && !taskSeen) {
        if (auto wrapper = wrapperForCalendarUseAttributes(task, false)) {
            wrapper->isDefaultTaskCalendar = true;
            if (sameObject(task, event)) {
                wrapper->isDefaultEventCalendar = true;
                bothCovered = true;
                KQLogDefault(phoneLog(), "Default reminder and event calendar are the same.");
            }
            supply(pipe, wrapper);
            KQLogDefault(phoneLog(), "Marking default task calendar in wrapper to calendar with name %{public}@, identifier %{public}@",
                         JYWObfuscateText(task->title()), plain(task->calendarIdentifier()));
        }
    }
    if (!bothCovered && event && !eventSeen)
        if (auto wrapper = wrapperForCalendarUseAttributes(event, false)) {
            // A supply that fills the batch hands it to the session at once: mark first.
            markEvent(*wrapper, event);
            supply(pipe, wrapper);
        }
}

void ZAVEventStore::deletionWrappersForChangeSetPipe(ZAVChangeSet& changeSet, ZAVResultsPipe& pipe)
{
    auto self = selfRef();
    for (const auto& id : changeSet.deletes()) {
        if (!id)
            continue;
        if (auto deletion = ZAVDeletionWrapper::deletionWrapperForRecordIDEventStore(id, self)) {
            KQLogDefault(phoneLog(), "Deletion wrapper: %@", KQValue(deletion->description()));
            supply(pipe, deletion);
        } else if (id->entityType() == static_cast<int32_t>(KQCalendarEntityType::Event)
                   || id->entityType() == static_cast<int32_t>(KQCalendarEntityType::Reminder)) {
            KQLogError(phoneLog(), "Could not create deletion wrapper for recordID: %{public}@", KQValue(id->stringRepresentation()));
        }
    }
}

void ZAVEventStore::ICSWrappersForChangeSetPipeStore(ZAVChangeSet& changeSet, ZAVResultsPipe& pipe,
                                                     const std::shared_ptr<KQCalendarStore>&)
{
    startMappingEntities();
    auto environment = this->environment();
    auto window = ZAVSyncWindow::initForFullSyncTinyStore(false, environment ? environment->tinyStore() : nullptr);
    RenewedConnection connection(*this);
    auto isEvent = [](const KQCalendarObjectIDRef& id) { return id->entityType() == static_cast<int32_t>(KQCalendarEntityType::Event); };
    auto invited = [](const std::shared_ptr<KQCalendarItem>& item) {
        auto event = kq::as<KQCalendarEvent>(item);
        return event && event->invitationStatus() != 0;
    };

    changeSet.enumerateChangesForEntitiesOfClassWithBlock(
        ZAVChangeUpdate, ZAVChangeEntityClass::CalendarItem, [&](const KQCalendarObjectIDRef& id, uint32_t) {
            const auto& store = connection.next();
            auto item = store ? store->objectWithObjectIDAs<KQCalendarItem>(id) : nullptr;
            if (!item)
                return;
            if (!_hasRowMappingForEntity(item)) {
                bool qualifies = true;
                if (isEvent(id))
                    qualifies = window->eventInWindowInStore(item, store) || (invited(item) && window->eventInFutureInStore(item, store));
                else if (id->entityType() == static_cast<int32_t>(KQCalendarEntityType::Reminder))
                    qualifies = window->eventInWindowInStore(item, store);
                if (!qualifies) {
                    KQLogDefault(phoneLog(), "Decided not to send %{public}@", KQValue(id->stringRepresentation()));
                    return;
                }
            }
            if (!shouldSendEntity(item)) {
                KQLogDefault(phoneLog(), "Decided not to send %{public}@", KQValue(id->stringRepresentation()));
                return;
            }
            auto map = recordMap();
            auto stored = map ? map->identifierForRecordID(id) : std::nullopt;
            auto current = _compoundIdentifierForEntity(item);
            if (stored && current && stored != current)
                KQLogDefault(phoneLog(), "CalendarItem remap detected: %{public}@ => %{public}@", plain(stored), plain(current));
            auto wrapper = kq::as<ZAVICSWrapper>(wrapperForCalEntity(item));
            if (!wrapper)
                return;
            if (stored) {
                const size_t split = stored->find(ZAVCompoundIdentifierSeparator);
                const bool twoParts = split != std::string::npos && stored->find(ZAVCompoundIdentifierSeparator, split + 2) == std::string::npos;
                if (twoParts) {
                    wrapper->oldIdentifier = stored->substr(0, split);
                    wrapper->nuevoIdentifier = current ? current->substr(0, current->find(ZAVCompoundIdentifierSeparator)) : std::string();
                }
            }
            supply(pipe, wrapper);
        });

    changeSet.enumerateChangesForEntitiesOfClassWithBlock(
        ZAVChangeInsert, ZAVChangeEntityClass::CalendarItem, [&](const KQCalendarObjectIDRef& id, uint32_t) {
            const auto& store = connection.next();
            auto item = store ? store->objectWithObjectIDAs<KQCalendarItem>(id) : nullptr;
            if (!item) {
                KQLogError(phoneLog(), "publicObjectWithObjectID returned nil, objectID: %{public}@", KQValue(id->stringRepresentation()));
                return;
            }
            std::set<std::string> invitees;
            bool invitation = false;
            if (isEvent(id) && invited(item) && window->eventInFutureInStore(item, store)) {
                if (auto identifier = item->uniqueIdentifier())
                    invitees.insert(*identifier);
                else
                    KQLogError(phoneLog(), "Event %{public}@ returned a unique id of nil.", KQValue(id->stringRepresentation()));
                invitation = true;
            }
            const bool inWindow = window->eventInWindowInStore(item, store);
            if ((invitation || inWindow) && ZAVShouldSyncCalendarItem(store, item) && shouldSendEntity(item)) {
                supply(pipe, ZAVICSWrapper::wrapperForCalendarItemNeedsInviteEventStore(item, invitees, nullptr));
                _updateRowMappingForEntity(item);
            }
        });
    endMappingEntities();
}
