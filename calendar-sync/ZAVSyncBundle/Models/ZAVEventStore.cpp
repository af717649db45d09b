/*
 * Maintains the record map's rows, which tie a calendar object ID to the identifier the object
 * had, and decides which sources, calendars and items are synced. Rows of events and reminders
 * join the item's and the calendar's identifier with "::", while other entities store their plain
 * identifier. Updates write that form and the lookups split it again, some of them from the object
 * ID alone. Without a record map, updates and removals do nothing and lookups find nothing.
 */
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEventStore.h"

#include "calendar-sync/ZAVSyncBundle/Models/ZAVCalendarEntityHelpers.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvelopeLog.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvironment.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVRecordMap.h"
#include "calendar-sync/ZAVSyncBundle/ZAVChangeObserver.h"
#include "platform/core/KQString.h"
#include "platform/kits/companionsync/ZWService.h"
#include "platform/stores/calendar/KQCalendarStore.h"
#include "sync-support/JYWLog.h"

KQ_REGISTER_CLASS(ZAVEventStore)

namespace {

const KQLogHandle& phoneLog() { return kq::detail::calendarEnvelopeLog(); }

// Compared with the raw entityType() of an object ID, so they must stay equal to the Event and
// Reminder values of KQCalendarEntityType.
constexpr int32_t kEventType = 2;
constexpr int32_t kReminderType = 3;

bool isEventOrTask(const ZAVEventStore::Entity& entity) {
    return kq::as<KQCalendarEvent>(entity) || kq::as<KQCalendarReminder>(entity);
}

// The "::" parts of a stored row.
std::vector<std::string> parts(const std::string& row) {
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        // "A::B" gives "A" and "B"; a row without a separator gives itself as the only part, and
        // an empty row gives one empty part.
        size_t at = row.find(ZAVCompoundIdentifierSeparator, from);
        out.push_back(row.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return out;
        // Skips the two characters of the separator; a separator of another length would need
        // another step here.
        from = at + 2;
    }
}

std::optional<std::string> part(const std::optional<std::string>& row, size_t index) {
    if (!row) return std::nullopt;
    auto p = parts(*row);
    // A plain row "A" has no part 1, so asking for its calendar gives nil.
    if (p.size() <= index) return std::nullopt;
    return p[index];
}

std::string describe(const ZAVEventStore::Entity& entity) {
    if (auto item = kq::as<KQCalendarItem>(entity)) return dbs_debugDesc(*item);
    return entity ? entity->objectID()->description() : std::string("(null)");
}

bool isBirthdays(const std::shared_ptr<KQCalendarSource>& source) {
    return source && source->sourceType() == KQCalendarSourceType::Birthdays;
}

}  // namespace

std::shared_ptr<ZAVEventStore> ZAVEventStore::initWithEnvironment(std::shared_ptr<ZAVEnvironment> environment) {
    auto store = std::shared_ptr<ZAVEventStore>(new ZAVEventStore());
    store->environment_ = environment;
    store->queue_ = KQQueue::serial(ZAVEventStoreQueueLabel);
    // The observer shares the store's serial queue. Its link back to the store is set afterwards,
    // as it needs the finished shared_ptr.
    store->changeObserver_ = ZAVChangeObserver::initWithQueueEnvironment(store->queue_, environment);
    store->changeObserver_->setWeakDatabaseController(store);
    return store;
}

// Item X in calendar C becomes "X::C". Entities other than events and reminders, and items whose
// calendar or calendar identifier is missing, keep the plain identifier.
std::optional<std::string> ZAVEventStore::_compoundIdentifierForEntity(const Entity& entity) const {
    auto plain = ZAVIdentifierForCalendarEntity(entity);
    if (!isEventOrTask(entity)) return plain;
    auto calendar = kq::as<KQCalendarItem>(entity)->calendar();
    auto calendarIdentifier = calendar ? calendar->calendarIdentifier() : std::nullopt;
    if (!calendarIdentifier) return plain;
    // A missing item identifier still gives "(null)::C", which keeps the calendar at part 1, where
    // the lookups expect it.
    return plain.value_or("(null)") + ZAVCompoundIdentifierSeparator + *calendarIdentifier;
}

// A detached event is recorded through its master: both the object ID and the identifier come from
// the master, so the occurrence gets no row of its own. Without a master nothing is written.
void ZAVEventStore::_updateRowMappingForEntity(const Entity& entity) {
    if (!entity) return;
    Entity mapped = entity;
    if (auto event = kq::as<KQCalendarEvent>(entity); event && event->isDetached()) {
        auto master = event->masterEvent();
        if (!master) {
            KQLogError(phoneLog(),
                       "_updateRowMappingForEntity: Entity %{public}@ and identifier %{public}@ is detached, but has no "
                       "master. Skipping adding to table",
                       describe(entity), JYWObfuscateText(ZAVIdentifierForCalendarEntity(entity)));
            return;
        }
        KQLogDefault(phoneLog(),
                     "_updateRowMappingForEntity: Entity %{public}@ and identifier %{public}@ is detached, master "
                     "identifier is %{public}@",
                     describe(entity), JYWObfuscateText(ZAVIdentifierForCalendarEntity(entity)),
                     JYWObfuscateText(ZAVIdentifierForCalendarEntity(master)));
        mapped = master;
    }
    auto map = recordMap();
    if (auto objectID = mapped->objectID(); objectID && map)
        map->setIdentifierForRecordID(_compoundIdentifierForEntity(mapped), objectID);
}

bool ZAVEventStore::_hasRowMappingForEntity(const Entity& entity) {
    auto map = recordMap();
    if (!entity || !entity->objectID() || !map) return false;
    // Tries the compound form first and then the plain one, so a row stored without its calendar
    // part still counts. An item X that moved from C1 to C2 is looked up as "X::C2" and then as
    // "X".
    if (map->isIdentifierPresentForRecordID(_compoundIdentifierForEntity(entity), entity->objectID())) return true;
    return map->isIdentifierPresentForRecordID(ZAVIdentifierForCalendarEntity(entity), entity->objectID());
}

std::optional<std::string> ZAVEventStore::_identifierInRowMapping(const Entity& entity) {
    auto map = recordMap();
    if (!entity || !entity->objectID() || !map) return std::nullopt;
    // Returns the row as stored, so for an event or reminder the calendar part is still attached.
    return map->identifierForRecordID(entity->objectID());
}

std::optional<std::string> ZAVEventStore::calendarIdentifierInRowMappingForEventOrTask(const Entity& entity) {
    if (!isEventOrTask(entity)) return std::nullopt;
    return part(_identifierInRowMapping(entity), 1);
}

// Needs only the object ID, so it also serves when the entity itself can no longer be loaded. Just
// events and reminders are split, matching the types whose rows are written in compound form.
std::optional<std::string> ZAVEventStore::identifierInRowMappingForRecordIDRef(const KQCalendarObjectIDRef& recordID) {
    auto map = recordMap();
    if (!recordID || !map) return std::nullopt;
    auto row = map->identifierForRecordID(recordID);
    if (recordID->entityType() == kEventType || recordID->entityType() == kReminderType) return part(row, 0);
    return row;
}

std::optional<std::string> ZAVEventStore::calendarIdentifierInRowMappingForRecordIDRef(
    const KQCalendarObjectIDRef& recordID) {
    auto map = recordMap();
    // Other types have no calendar part in their rows, so they are turned away before the map is
    // asked.
    if (!recordID || !map || (recordID->entityType() != kEventType && recordID->entityType() != kReminderType))
        return std::nullopt;
    return part(map->identifierForRecordID(recordID), 1);
}

void ZAVEventStore::_removeIdentifierForDeletedEntity(const Entity& entity) {
    auto map = recordMap();
    // Uses the entity's own object ID, not its master's, so removing a detached event leaves the
    // master's row in place.
    if (entity && entity->objectID() && map) map->deleteIdentifierForRecordID(entity->objectID());
}

void ZAVEventStore::removeIdentifiersForDeletedRecordIDs(const std::vector<KQCalendarObjectIDRef>& recordIDs) {
    auto map = recordMap();
    if (!map) return;
    for (const auto& recordID : recordIDs)
        if (recordID) map->deleteIdentifierForRecordID(recordID);
}

bool ZAVShouldSyncSource(const std::shared_ptr<KQCalendarSource>& source) {
    if (!source) return false;
    // Every source that is not local syncs, except birthdays; a local one depends on the watch's
    // build.
    if (source->sourceType() != KQCalendarSourceType::Local) return !isBirthdays(source);
    // An unknown watch build counts as new enough.
    auto build = ZWTargetDeviceSystemBuildVersion();
    if (!build) return true;
    // Only the first three characters count, so "14A403" is compared as "14A"; a shorter build is
    // compared whole. A build equal to the minimum is new enough.
    return KQString::compareNumeric(std::string_view(*build).substr(0, 3), ZAVLocalSourceMinimumWatchBuild) >= 0;
}

bool ZAVShouldSyncCalendar(const std::shared_ptr<KQCalendarStore>& store, const std::shared_ptr<KQCalendar>& calendar) {
    // Without a store the default local calendar is unknown, and any non-null calendar passes
    // before the tests below.
    if (!store || !calendar) return calendar != nullptr;
    // Matched by identifier, not by pointer. Two nil identifiers compare equal, so a calendar
    // without one is left out if the default local calendar has none either.
    if (auto local = store->defaultLocalCalendar();
        local && local->calendarIdentifier() == calendar->calendarIdentifier())
        return false;
    // A calendar without a source passes, since isBirthdays is false for null.
    return !isBirthdays(calendar->source());
}

// The store is not consulted, so unlike in ZAVShouldSyncCalendar, items of the default local
// calendar pass. An item is rejected only when it is null, has no calendar or belongs to a
// birthdays source.
bool ZAVShouldSyncCalendarItem(const std::shared_ptr<KQCalendarStore>& store,
                               const std::shared_ptr<KQCalendarItem>& item) {
    (void)store;
    if (!item) return false;
    auto calendar = item->calendar();
    if (!calendar) return false;
    return !isBirthdays(calendar->source());
}
