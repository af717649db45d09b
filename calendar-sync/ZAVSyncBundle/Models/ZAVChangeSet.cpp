/*
 * Holds one batch of changed object IDs and hands them out one at a time, filtered by change kind
 * and entity class. Enumeration walks inserts, then updates, then deletes, and passes each ID with
 * the kind bit of the list it came from.
 */
#include "calendar-sync/ZAVSyncBundle/Models/ZAVChangeSet.h"

#include "platform/core/KQFormat.h"
#include "platform/stores/calendar/KQCalendarStore.h"

KQ_REGISTER_CLASS(ZAVChangeSet)

std::shared_ptr<ZAVChangeSet> ZAVChangeSet::initWithInsertsUpdatesDeletesDatabaseChangeNumber(
    KQCalendarObjectIDs inserts, KQCalendarObjectIDs updates, KQCalendarObjectIDs deletes,
    std::shared_ptr<KQCalendarStore> database, int64_t changeNumber)
{
    auto set = init();
    // The truncated flag and the completion are not parameters: they stay false and empty until
    // their setters are called.
    set->inserts_ = std::move(inserts);
    set->updates_ = std::move(updates);
    set->deletes_ = std::move(deletes);
    set->database_ = std::move(database);
    set->changeNumber_ = changeNumber;
    return set;
}

void ZAVChangeSet::enumerateChangesForEntitiesOfClassWithBlock(
    uint32_t mask, ZAVChangeEntityClass entityClass, const std::function<void(const KQCalendarObjectIDRef&, uint32_t)>& block) const
{
    // Events, reminders and other items fold into one class, CalendarItem. The switch has no
    // default, so an ID whose type is outside the enum reaches the final false and is skipped.
    auto passes = [entityClass](const KQCalendarObjectIDRef& id) {
        switch (static_cast<KQCalendarEntityType>(id->entityType())) {
        case KQCalendarEntityType::Calendar:
            return entityClass == ZAVChangeEntityClass::Calendar;
        case KQCalendarEntityType::Event:
        case KQCalendarEntityType::Reminder:
        case KQCalendarEntityType::OtherItem:
            return entityClass == ZAVChangeEntityClass::CalendarItem;
        case KQCalendarEntityType::Source:
            return entityClass == ZAVChangeEntityClass::Source;
        case KQCalendarEntityType::Attendee:
            return entityClass == ZAVChangeEntityClass::Attendee;
        }
        return false;
    };
    const std::pair<uint32_t, const KQCalendarObjectIDs*> lists[] = {
        {ZAVChangeInsert, &inserts_}, {ZAVChangeUpdate, &updates_}, {ZAVChangeDelete, &deletes_}};
    for (const auto& [kind, list] : lists) {
        // The mask combines bits: 5 (insert 1 + delete 4) visits inserts and deletes but not
        // updates, and 0 visits nothing.
        if (!(mask & kind))
            continue;
        // A copy: a stage may append to the set it enumerates.
        const KQCalendarObjectIDs ids = *list;
        // Null IDs never reach the block. IDs it appends to the current list wait for another
        // enumeration, but those added to a later list are still seen, since each list is copied
        // only at its turn.
        for (const auto& id : ids)
            if (id && passes(id))
                block(id, kind);
    }
}

std::string ZAVChangeSet::description() const
{
    if (isEmpty())
        return KQFormat("<%@ %p; empty changeset>", className(), static_cast<const void*>(this));
    return KQFormat("<%@ %p; %d inserts; %d updates; %d deletes>", className(), static_cast<const void*>(this),
                    static_cast<int>(inserts_.size()), static_cast<int>(updates_.size()), static_cast<int>(deletes_.size()));
}
