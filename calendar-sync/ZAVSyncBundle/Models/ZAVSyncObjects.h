#pragma once

// The calendar sync objects: one per change that travels to or from the
// watch. An event (a single one, or a series with its detached occurrences)
// or a reminder goes as ICS text with one metadata record per item; a
// calendar with its source's identity and its snapshot; a source as its
// snapshot; a deletion by identifier. Each is a companion-sync change.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVAttributes.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVCalendarEntityHelpers.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVCalendarID.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/kits/companionsync/ZWChange.h"
#include "platform/stores/calendar/KQCalendarStore.h"

class ZAVEventStore;

// Three numberings of item kinds meet here; they never mix. The store's
// record kind is `KQCalendarEntityType` (1 calendar, 2 event, 3 task, 6 source).
// An item kind in a record built on this side:
enum class ZAVLocalItemKind : uint64_t { Event = 0, Reminder = 1 };
// An item kind on the wire and in records decoded from a message:
enum class ZAVWireItemKind : uint64_t { Event = 2, Reminder = 3 };
// The public item kind answered for anything but a decoded event or reminder.
inline constexpr uint64_t ZAVUnknownItemKind = ~uint64_t{0};

// The self-identity strings are interned for this long, at most this many.
inline constexpr double ZAVInternedStringLifetime = 30;
inline constexpr size_t ZAVInternedStringCountLimit = 200;
// ICS text from this length on is kept compressed in memory.
inline constexpr size_t ZAVICSCompressionThreshold = 2048;
inline constexpr const char ZAVTransmissionLoggerTag[] = "watch.eventsync";

// Kinds of deletion.
enum class ZAVDeletionType : int32_t { None = 0, Source = 1, Calendar = 2, Reminder = 3, Event = 4 };

class ZAVICSWrapperMetadata : public KQObject {
    KQ_CLASS(ZAVICSWrapperMetadata, KQObject)

public:
    static std::shared_ptr<ZAVICSWrapperMetadata> init() { return std::shared_ptr<ZAVICSWrapperMetadata>(new ZAVICSWrapperMetadata()); }
    std::string description() const override;

    // Local numbering when built here, wire numbering when decoded.
    uint64_t entityType = 0;
    // Interned strings (a shared buffer each); nil when unset.
    KQValue selfAttendeeEmail, selfAttendeeUUID, selfOrganizerEmail, selfOrganizerUUID;
    int64_t attendeeStatus = 0;  // the calendar store's participant status
    uint64_t invitationStatus = 0;
    uint64_t properInvitationStatus = 0;
    bool hasProperInvitationStatus = false;
    std::optional<std::string> identifier;  // decoded records only
    bool dateChanged = false, timeChanged = false, titleChanged = false, locationChanged = false,
         attendeeComment = false, attendeeStatusFlag = false;
    std::optional<KQDate> startDate;
    std::optional<std::string> externalID;
    int64_t locationPredictionState = 0;

protected:
    ZAVICSWrapperMetadata() = default;
};
using ZAVICSWrapperMetadataRef = std::shared_ptr<ZAVICSWrapperMetadata>;

class ZAVICSWrapper : public KQObject, public ZWChange {
    KQ_CLASS(ZAVICSWrapper, KQObject)

public:
    using Identifiers = std::optional<std::set<std::string>>;

    // `syncId` a new random UUID, no metadata.
    static std::shared_ptr<ZAVICSWrapper> init();
    // The object for an event (a series: its master with every detached
    // occurrence) or a reminder. `needsInvite` names the items whose
    // invitation status is sent; `eventStore` gives the row mapping.
    static std::shared_ptr<ZAVICSWrapper> wrapperForCalendarItemNeedsInviteEventStore(
        const std::shared_ptr<KQCalendarItem>& item, const Identifiers& needsInvite,
        const std::shared_ptr<ZAVEventStore>& eventStore);
    static void setPropertiesForWrapperWithCalendarItems(ZAVICSWrapper& wrapper,
                                                        const std::vector<std::shared_ptr<KQCalendarItem>>& items,
                                                        const Identifiers& needsInvite, bool sendAllProperties,
                                                        const std::shared_ptr<ZAVEventStore>& eventStore,
                                                        const std::shared_ptr<KQCalendar>& calendar);
    static void setAllPropertiesForItem(const KQCalendarItem& item, const std::string& identifier, ZAVICSWrapper& wrapper,
                                        const Identifiers& needsInvite, const std::shared_ptr<ZAVEventStore>& eventStore,
                                        const std::shared_ptr<KQCalendar>& calendar);
    static void setMinimalPropertiesForItem(const KQCalendarItem& item, const std::string& identifier, ZAVICSWrapper& wrapper);

    std::vector<ZAVICSWrapperMetadataRef> ICSWrapperMetadata() const;
    // Text below 2048 bytes is kept as it is, longer text compressed (kept
    // as it is when compression fails); nil empties both.
    std::optional<KQData> ICSData() const;
    void setICSData(const std::optional<KQData>& data);
    bool holdsCompressedICSData() const { return compressed_.has_value(); }

    std::string objectIdentifier() const override;
    std::string sequencer() const override { return {}; }
    int32_t changeType() const override { return 2; }

    ZAVICSWrapperMetadataRef propertiesForCalendarItemIdentifier(const std::string& identifier) const;
    ZAVICSWrapperMetadataRef settablePropertiesForCalendarItemIdentifier(const std::string& identifier);
    bool hasPropertiesForIdentifier(const std::string& identifier) const;
    void setMetadataForCalendarItemIdentifier(const ZAVICSWrapperMetadataRef& metadata,
                                              const std::optional<std::string>& identifier);
    // Start date to item identifier, built on first read and kept.
    const std::map<KQDate, std::string>& startDateMap();

    void setDateChangedForIdentifier(bool value, const std::string& id);
    bool dateChangedForIdentifier(const std::string& id) const;
    void setTimeChangedForIdentifier(bool value, const std::string& id);
    bool timeChangedForIdentifier(const std::string& id) const;
    void setTitleChangedForIdentifier(bool value, const std::string& id);
    bool titleChangedForIdentifier(const std::string& id) const;
    void setLocationChangedForIdentifier(bool value, const std::string& id);
    bool locationChangedForIdentifier(const std::string& id) const;
    void setAttendeeCommentForIdentifier(bool value, const std::string& id);
    bool attendeeCommentForIdentifier(const std::string& id) const;
    void setSelfAttendeeEmailForIdentifier(const std::optional<std::string>& value, const std::string& id);
    std::optional<std::string> selfAttendeeEmailForIdentifier(const std::string& id) const;
    void setSelfAttendeeUUIDForIdentifier(const std::optional<std::string>& value, const std::string& id);
    std::optional<std::string> selfAttendeeUUIDForIdentifier(const std::string& id) const;
    void setSelfOrganizerEmailForIdentifier(const std::optional<std::string>& value, const std::string& id);
    std::optional<std::string> selfOrganizerEmailForIdentifier(const std::string& id) const;
    void setSelfOrganizerUUIDForIdentifier(const std::optional<std::string>& value, const std::string& id);
    std::optional<std::string> selfOrganizerUUIDForIdentifier(const std::string& id) const;
    void setInvitationStatusForIdentifier(uint64_t value, const std::string& id);
    uint64_t invitationStatusForIdentifier(const std::string& id) const;  // never nil: 0 without a record
    void setProperInvitationStatusForIdentifier(uint64_t value, const std::string& id);
    std::optional<uint64_t> properInvitationStatusForIdentifier(const std::string& id) const;
    void setLocationPredictionStateForIdentifier(int64_t value, const std::string& id);
    int64_t locationPredictionStateForIdentifier(const std::string& id) const;
    void setAttendeeStatusForIdentifier(int64_t value, const std::string& id);
    int64_t attendeeStatusForIdentifier(const std::string& id) const;
    void setAttendeeStatusFlagForIdentifier(bool value, const std::string& id);
    bool attendeeStatusFlagForIdentifier(const std::string& id) const;
    void setExternalIDForIdentifier(const std::optional<std::string>& value, const std::string& id);
    std::optional<std::string> externalIDForIdentifier(const std::string& id) const;
    void setStartDateForIdentifier(const std::optional<KQDate>& value, const std::string& id);
    std::optional<KQDate> startDateForIdentifier(const std::string& id) const;

    void enumerateCalendarItemIdentifiersUsingBlock(const std::function<void(const std::string&)>& block) const;
    // The public item kind of a decoded record (0 event, 1 reminder), else unknown.
    uint64_t entityTypeForCalendarItemWithIdentifier(const std::string& id) const;
    // The wire kind of a record built here (3 reminder, else 2).
    ZAVWireItemKind objectTypeForCalendarItemWithIdentifier(const std::string& id) const;

    std::string description() const override;

    int64_t calendarItemCount = 0;
    std::optional<std::string> syncId;
    std::shared_ptr<ZAVCalendarID> calendarIdentifier;
    std::optional<std::string> oldCalendarIdentifier;
    std::optional<std::string> oldIdentifier;
    std::optional<std::string> nuevoIdentifier;
    bool taskCompleted = false;
    double taskCompletionDate = 0;
    int64_t displayOrder = 0;
    bool isReminderWithLocation = false;
    const std::optional<std::string>& title() const { return title_; }
    bool isTaskCompleted() const { return taskCompleted; }

protected:
    ZAVICSWrapper() = default;

private:
    std::map<std::string, ZAVICSWrapperMetadataRef> properties_;
    std::optional<KQData> raw_;
    std::optional<KQData> compressed_;
    std::optional<std::string> title_;
    std::optional<std::map<KQDate, std::string>> startDateMap_;
    ZAVPlaceholderIdentifier placeholder_;
};

class ZAVCalendarWrapper : public KQObject, public ZWChange {
    KQ_CLASS(ZAVCalendarWrapper, KQObject)

public:
    static std::shared_ptr<ZAVCalendarWrapper> initWithCalendarRefUseAttributes(const std::shared_ptr<KQCalendar>& calendar,
                                                                                bool useAttributes);
    static std::shared_ptr<ZAVCalendarWrapper> initWithCalendarRef(const std::shared_ptr<KQCalendar>& calendar) {
        return initWithCalendarRefUseAttributes(calendar, true);
    }
    static std::shared_ptr<ZAVCalendarWrapper> initWithSourceIdentifierAttributesCalendarIdentifier(
        std::shared_ptr<ZAVSourceID> source, std::shared_ptr<ZAVCalendarAttributes> attributes,
        std::optional<std::string> calendarIdentifier);

    std::string objectIdentifier() const override;
    std::string sequencer() const override { return {}; }
    int32_t changeType() const override { return 2; }
    std::string description() const override;

    std::optional<std::string> calendarIdentifier;
    std::optional<std::string> oldCalendarIdentifier;
    bool isDefaultTaskCalendar = false;
    bool isDefaultEventCalendar = false;
    const std::shared_ptr<ZAVSourceID>& storeIdentifier() const { return storeIdentifier_; }
    const std::shared_ptr<ZAVCalendarAttributes>& attributes() const { return attributes_; }

protected:
    ZAVCalendarWrapper() = default;

private:
    std::shared_ptr<ZAVSourceID> storeIdentifier_;
    std::shared_ptr<ZAVCalendarAttributes> attributes_;
    ZAVPlaceholderIdentifier placeholder_;
};

class ZAVSourceWrapper : public KQObject, public ZWChange {
    KQ_CLASS(ZAVSourceWrapper, KQObject)

public:
    // nil for a nil source. `identifierWhenNone` stands in for a missing persistent identifier.
    static std::shared_ptr<ZAVSourceWrapper> initWithSource(const std::shared_ptr<KQCalendarSource>& source,
                                                            std::optional<std::string> identifierWhenNone = std::nullopt);
    static std::shared_ptr<ZAVSourceWrapper> initWithAttributes(std::shared_ptr<ZAVSourceAttributes> attributes);

    std::string objectIdentifier() const override;
    std::string sequencer() const override { return {}; }
    int32_t changeType() const override { return 2; }
    std::string description() const override;
    const std::shared_ptr<ZAVSourceAttributes>& attributes() const { return attributes_; }

protected:
    ZAVSourceWrapper() = default;

private:
    std::shared_ptr<ZAVSourceAttributes> attributes_;
    std::optional<std::string> identifierWhenNone_;
    ZAVPlaceholderIdentifier placeholder_;
};

class ZAVDeletionWrapper : public KQObject, public ZWChange {
    KQ_CLASS(ZAVDeletionWrapper, KQObject)

public:
    // nil without a record ID or event store, for a record of another kind
    // than calendar, event, task or source, or without a row mapping.
    static std::shared_ptr<ZAVDeletionWrapper> deletionWrapperForRecordIDEventStore(
        const KQCalendarObjectIDRef& recordID, const std::shared_ptr<ZAVEventStore>& eventStore);
    static std::shared_ptr<ZAVDeletionWrapper> initWithIdentifierCalendarIdentifierType(
        std::optional<std::string> identifier, std::optional<std::string> calendarIdentifier, int32_t type);

    const std::optional<std::string>& identifier() const { return identifier_; }
    const std::optional<std::string>& calendarIdentifier() const { return calendarIdentifier_; }
    int32_t type() const { return type_; }

    std::string objectIdentifier() const override;
    std::string sequencer() const override { return {}; }
    int32_t changeType() const override { return 3; }
    std::string description() const override;

protected:
    ZAVDeletionWrapper() = default;

private:
    std::optional<std::string> identifier_;
    std::optional<std::string> calendarIdentifier_;
    int32_t type_ = 0;
    ZAVPlaceholderIdentifier placeholder_;
};

// The names of source types in descriptions.
std::string ZAVSourceTypeName(int64_t type);
