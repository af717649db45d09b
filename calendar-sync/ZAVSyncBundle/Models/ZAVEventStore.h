#pragma once

// The calendar daemon's event store. For now only its row mapping: which
// identifier the watch knows each calendar-store object by, kept in the
// environment's record map; and the should-sync rules, which decide which
// sources, calendars and items may go to the watch at all.
//
// Row identifiers: a source's or calendar's own identifier; for an event or
// reminder whose calendar has an identifier, "<item identifier>::<calendar
// identifier>". Rows written by older versions hold the bare item identifier
// and are still recognised. Every write goes into the record map's open
// transaction and becomes durable at its next commit.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/stores/calendar/KQCalendarObjectID.h"
#include "platform/stores/calendar/KQCalendarObjects.h"

class ZAVEnvironment;
class KQCalendarStore;

inline constexpr const char ZAVCompoundIdentifierSeparator[] = "::";
// The first watch build whose calendar sync takes the local source.
inline constexpr const char ZAVLocalSourceMinimumWatchBuild[] = "14S";

class ZAVEventStore : public KQObject {
    KQ_CLASS(ZAVEventStore, KQObject)

public:
    using Entity = std::shared_ptr<KQCalendarObject>;

    static std::shared_ptr<ZAVEventStore> initWithEnvironment(std::shared_ptr<ZAVEnvironment> environment);
    const std::shared_ptr<ZAVEnvironment>& environment() const { return environment_; }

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
    std::shared_ptr<ZAVEnvironment> environment_;
};

bool ZAVShouldSyncSource(const std::shared_ptr<KQCalendarSource>& source);
// Without a store (or a calendar) the answer is only whether there is a calendar.
bool ZAVShouldSyncCalendar(const std::shared_ptr<KQCalendarStore>& store, const std::shared_ptr<KQCalendar>& calendar);
// The store is not consulted; items of the default local calendar pass.
bool ZAVShouldSyncCalendarItem(const std::shared_ptr<KQCalendarStore>& store,
                               const std::shared_ptr<KQCalendarItem>& item);
