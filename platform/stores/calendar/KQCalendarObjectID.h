#pragma once

// The name of one calendar-store row: its entity type code and row id. An
// object not yet committed has a temporary id, which the commit replaces by
// a permanent one on the object itself (an id once made never changes).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"

// Entity type codes of object IDs. 4 and 5 are valid codes of kinds this
// store does not make yet.
enum class KQCalendarEntityType : int32_t {
    Calendar = 1,
    Event = 2,
    Reminder = 3,
    Source = 6,
    Attendee = 7,
    OtherItem = 101,
};

// Kinds a calendar can hold, as calendars and queries name them.
enum class KQCalendarItemKind : int32_t {
    Event = 0,
    Reminder = 1,
};

// Bits of a calendar's allowed entity types.
inline constexpr uint32_t KQCalendarAllowsEvents = 1u << 0;
inline constexpr uint32_t KQCalendarAllowsReminders = 1u << 1;

class KQCalendarObjectID : public KQObject {
    KQ_CLASS(KQCalendarObjectID, KQObject)

public:
    static std::shared_ptr<KQCalendarObjectID> objectIDWithEntityTypeRowID(int32_t entityType, int64_t rowID);
    static std::shared_ptr<KQCalendarObjectID> temporaryObjectIDWithEntityType(int32_t entityType);
    static std::shared_ptr<KQCalendarObjectID> objectIDWithEntityTypeRowID(KQCalendarEntityType type, int64_t rowID) {
        return objectIDWithEntityTypeRowID(static_cast<int32_t>(type), rowID);
    }
    // The string form back to an id; nil when the text is not one.
    static std::shared_ptr<KQCalendarObjectID> objectIDWithString(const std::string& text);

    int32_t entityType() const { return entityType_; }
    // For a temporary id, a number unique within the process.
    int64_t rowID() const { return rowID_; }
    bool isTemporary() const { return temporary_; }
    // "x-kqcal://<type>/<row>", or "x-kqcal-temp://<type>/<n>".
    std::string stringRepresentation() const;

    std::string description() const override { return stringRepresentation(); }
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;
    std::shared_ptr<KQObject> copy() const override;

protected:
    KQCalendarObjectID(int32_t entityType, int64_t rowID, bool temporary)
        : entityType_(entityType), rowID_(rowID), temporary_(temporary) {}

private:
    int32_t entityType_;
    int64_t rowID_;
    bool temporary_;
};

using KQCalendarObjectIDRef = std::shared_ptr<KQCalendarObjectID>;
using KQCalendarObjectIDs = std::vector<KQCalendarObjectIDRef>;
