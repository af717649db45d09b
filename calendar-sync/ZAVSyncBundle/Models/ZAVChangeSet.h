#pragma once

// One batch of calendar-database changes, as the change observer collects
// them: the object IDs inserted, updated and deleted up to a change number.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/stores/calendar/KQCalendarObjectID.h"

class KQCalendarStore;

// Change kinds, as mask bits and as the kind handed to an enumeration.
inline constexpr uint32_t ZAVChangeInsert = 1;
inline constexpr uint32_t ZAVChangeUpdate = 2;
inline constexpr uint32_t ZAVChangeDelete = 4;

// What an enumeration looks at, by the entity type of the object IDs.
enum class ZAVChangeEntityClass {
    Calendar,      // type 1
    CalendarItem,  // types 2, 3 and 101
    Source,        // type 6
    Attendee,      // type 7
};

class ZAVChangeSet : public KQObject {
    KQ_CLASS(ZAVChangeSet, KQObject)

public:
    static std::shared_ptr<ZAVChangeSet> init() { return std::shared_ptr<ZAVChangeSet>(new ZAVChangeSet()); }
    static std::shared_ptr<ZAVChangeSet> initWithInsertsUpdatesDeletesDatabaseChangeNumber(
        KQCalendarObjectIDs inserts, KQCalendarObjectIDs updates, KQCalendarObjectIDs deletes,
        std::shared_ptr<KQCalendarStore> database, int64_t changeNumber);

    bool isEmpty() const { return inserts_.empty() && updates_.empty() && deletes_.empty(); }
    const KQCalendarObjectIDs& inserts() const { return inserts_; }
    const KQCalendarObjectIDs& updates() const { return updates_; }
    const KQCalendarObjectIDs& deletes() const { return deletes_; }
    void setInserts(KQCalendarObjectIDs ids) { inserts_ = std::move(ids); }
    void setUpdates(KQCalendarObjectIDs ids) { updates_ = std::move(ids); }
    void setDeletes(KQCalendarObjectIDs ids) { deletes_ = std::move(ids); }
    void enumerateChangesForEntitiesOfClassWithBlock(uint32_t mask, ZAVChangeEntityClass entityClass,
                                                     const std::function<void(const KQCalendarObjectIDRef&, uint32_t kind)>& block) const;
    std::string description() const override;
    int64_t changeNumber() const { return changeNumber_; }
    void setChangeNumber(int64_t number) { changeNumber_ = number; }
    const std::function<void()>& completion() const { return completion_; }
    void setCompletion(std::function<void()> completion) { completion_ = std::move(completion); }
    bool truncated() const { return truncated_; }
    void setTruncated(bool truncated) { truncated_ = truncated; }
    const std::shared_ptr<KQCalendarStore>& database() const { return database_; }

protected:
    ZAVChangeSet() = default;

private:
    KQCalendarObjectIDs inserts_, updates_, deletes_;
    std::shared_ptr<KQCalendarStore> database_;
    bool truncated_ = false;
    int64_t changeNumber_ = 0;
    std::function<void()> completion_;
};
