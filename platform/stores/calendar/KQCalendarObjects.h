#pragma once

// Sources, calendars and calendar items of the calendar store. An object
// belongs to one connection (KQCalendarStore); its changes are written only
// after it is saved on that connection and the connection commits. Every
// property lives under its getter's name, which is also the key the test
// face seeds with.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"
#include "platform/core/KQValue.h"
#include "platform/stores/calendar/KQCalendarObjectID.h"
#include "platform/stores/calendar/KQCalendarValues.h"

class KQCalendarStore;
class KQCalendar;
class KQCalendarSource;
class KQCalendarEvent;

#define KQCAL_STRING(name, Cap)                                                          \
    std::optional<std::string> name() const { return stringProperty(#name); }           \
    void set##Cap(std::optional<std::string> value) { setStringProperty(#name, value); }
#define KQCAL_DATA(name, Cap)                                                            \
    std::optional<KQData> name() const { return dataProperty(#name); }                  \
    void set##Cap(std::optional<KQData> value) { setDataProperty(#name, value); }
#define KQCAL_URL(name, Cap)                                                             \
    std::optional<KQURL> name() const { return urlProperty(#name); }                    \
    void set##Cap(const std::optional<KQURL>& value) { setURLProperty(#name, value); }
#define KQCAL_BOOL(name, Cap, fallback)                                                  \
    bool name() const { return boolProperty(#name, fallback); }                          \
    void set##Cap(bool value) { setValueForProperty(#name, value); }
#define KQCAL_NUMBER(Type, name, Cap)                                                    \
    Type name() const { return static_cast<Type>(valueForProperty(#name).integerValue()); } \
    void set##Cap(Type value) { setValueForProperty(#name, value); }

class KQCalendarObject : public KQObject {
    KQ_CLASS(KQCalendarObject, KQObject)

public:
    // Temporary until the commit that writes the object.
    KQCalendarObjectIDRef objectID() const { return objectID_; }
    // nil once the connection is gone.
    std::shared_ptr<KQCalendarStore> store() const { return store_.lock(); }
    bool isNew() const { return objectID_->isTemporary(); }
    bool hasChanges() const { return changed_; }
    bool isDeleted() const { return deleted_; }

    KQValue valueForProperty(const std::string& key) const { return properties_.get(key); }
    void setValueForProperty(const std::string& key, KQValue value);
    const KQDictionary& properties() const { return properties_; }

    std::string description() const override;

protected:
    KQCalendarObject() = default;

    std::optional<std::string> stringProperty(const char* key) const;
    void setStringProperty(const char* key, const std::optional<std::string>& value);
    std::optional<KQData> dataProperty(const char* key) const;
    void setDataProperty(const char* key, const std::optional<KQData>& value);
    std::optional<KQURL> urlProperty(const char* key) const;
    void setURLProperty(const char* key, const std::optional<KQURL>& value);
    bool boolProperty(const char* key, bool fallback) const;
    std::optional<KQDate> dateProperty(const char* key) const;
    void setDateProperty(const char* key, const std::optional<KQDate>& value);

    // The object another property points at (source, calendar, master), through the store.
    std::shared_ptr<KQCalendarObject> related(const KQCalendarObjectIDRef& id) const;

private:
    friend class KQCalendarStore;
    friend struct KQCalendarStoreAccess;

    KQCalendarObjectIDRef objectID_;
    std::weak_ptr<KQCalendarStore> store_;
    KQDictionary properties_;
    // The source of a calendar, the calendar of an item.
    KQCalendarObjectIDRef parentID_;
    // The master of a detached occurrence.
    KQCalendarObjectIDRef masterID_;
    bool changed_ = false;
    bool deleted_ = false;
};

// Calendar types (KQCalendar::type).
enum class KQCalendarType : int64_t { Local = 0, CalDAV = 1, Exchange = 2, Subscribed = 3, Birthday = 4 };

// Source types.
enum class KQCalendarSourceType : int64_t {
    Local = 0,
    Exchange = 1,
    CalDAV = 2,
    Hosted = 3,
    Subscribed = 4,
    Birthdays = 5,
};

class KQCalendarSource : public KQCalendarObject {
    KQ_CLASS(KQCalendarSource, KQCalendarObject)

public:
    // A new source of the connection, written once saved and committed.
    static std::shared_ptr<KQCalendarSource> sourceWithEventStore(const std::shared_ptr<KQCalendarStore>& store);

    KQCAL_STRING(sourceIdentifier, SourceIdentifier)
    KQCAL_STRING(title, Title)
    // nil when the source has none.
    std::optional<int64_t> defaultAlarmOffset() const;
    void setDefaultAlarmOffset(std::optional<int64_t> offset);
    KQCalendarSourceType sourceType() const;
    void setSourceType(KQCalendarSourceType type) { setValueForProperty("sourceType", static_cast<int64_t>(type)); }
    KQCAL_BOOL(isEnabled, Enabled, true)
    KQCAL_BOOL(isSocialNetworkSource, SocialNetworkSource, false)
    KQCAL_BOOL(usesSelfAttendee, UsesSelfAttendee, false)
    KQCAL_STRING(constraintsDescriptionPath, ConstraintsDescriptionPath)
    KQCAL_STRING(externalID, ExternalID)
    KQCAL_STRING(externalModificationTag, ExternalModificationTag)
    KQCAL_STRING(creatorBundleID, CreatorBundleID)
    KQCAL_STRING(creatorCodeSigningIdentity, CreatorCodeSigningIdentity)
    KQCAL_BOOL(supportsSharedCalendars, SupportsSharedCalendars, false)
    KQCAL_BOOL(allowsTasks, AllowsTasks, true)
    KQCAL_BOOL(allowsEvents, AllowsEvents, true)
    KQCAL_BOOL(allowsCalendarAddDeleteModify, AllowsCalendarAddDeleteModify, true)
    KQCAL_BOOL(onlyCreatorCanModify, OnlyCreatorCanModify, false)
    KQCAL_BOOL(snoozeAlarmRequiresDetach, SnoozeAlarmRequiresDetach, false)
    KQCAL_BOOL(supportsAlarmAcknowledgedDate, SupportsAlarmAcknowledgedDate, false)

    // The source's calendars of one kind, as its connection sees them.
    std::vector<std::shared_ptr<KQCalendar>> calendarsForEntityType(KQCalendarItemKind kind) const;

protected:
    KQCalendarSource() = default;
};

class KQCalendar : public KQCalendarObject {
    KQ_CLASS(KQCalendar, KQCalendarObject)

public:
    // A new calendar of the connection for the kinds in `allowedEntityTypes`
    // (KQCalendarAllowsEvents, KQCalendarAllowsReminders).
    static std::shared_ptr<KQCalendar> calendarForEntityTypesEventStore(uint32_t allowedEntityTypes,
                                                                        const std::shared_ptr<KQCalendarStore>& store);
    static std::shared_ptr<KQCalendar> calendarForEntityTypeEventStore(KQCalendarItemKind kind,
                                                                       const std::shared_ptr<KQCalendarStore>& store);

    KQCAL_STRING(calendarIdentifier, CalendarIdentifier)
    KQCAL_STRING(title, Title)
    // This store does not localise titles: the title as stored.
    std::optional<std::string> unlocalizedTitle() const { return title(); }
    std::shared_ptr<KQCalendarSource> source() const;
    void setSource(const std::shared_ptr<KQCalendarSource>& source);

    uint32_t allowedEntityTypes() const;
    void setAllowedEntityTypes(uint32_t types) { setValueForProperty("allowedEntityTypes", static_cast<uint64_t>(types)); }
    bool allowsEntityType(KQCalendarItemKind kind) const;

    KQCAL_BOOL(allowsContentModifications, AllowsContentModifications, true)
    // The digest the phone's calendar choice names a calendar by (shared by
    // copies of one calendar across accounts).
    KQCAL_STRING(syncHash, SyncHash)
    // KQCalendarType: 0 local, 1 CalDAV, 2 Exchange, 3 subscribed, 4 birthdays.
    KQCAL_NUMBER(int64_t, type, Type)
    KQCAL_BOOL(isHidden, Hidden, false)
    KQCAL_BOOL(isImmutable, Immutable, false)
    KQCAL_BOOL(isInbox, Inbox, false)
    KQCAL_BOOL(isNotificationsCollection, NotificationsCollection, false)
    KQCAL_BOOL(isSharingInvitation, SharingInvitation, false)
    KQCAL_BOOL(isSubscribed, Subscribed, false)
    KQCAL_BOOL(isSubscribedHolidayCalendar, SubscribedHolidayCalendar, false)
    KQCAL_BOOL(isFamilyCalendar, FamilyCalendar, false)
    KQCAL_BOOL(isIgnoringEventAlerts, IgnoringEventAlerts, false)
    KQCAL_BOOL(isIgnoringSharedCalendarNotifications, IgnoringSharedCalendarNotifications, false)
    KQCAL_BOOL(allowsScheduling, AllowsScheduling, true)
    KQCAL_BOOL(isDefaultSchedulingCalendar, DefaultSchedulingCalendar, false)
    KQCAL_DATA(digest, Digest)
    KQCAL_STRING(symbolicColorName, SymbolicColorName)
    KQCAL_STRING(colorString, ColorString)
    KQCAL_NUMBER(int32_t, displayOrder, DisplayOrder)
    KQCAL_NUMBER(uint64_t, sharingStatus, SharingStatus)
    KQCAL_STRING(sharedOwnerName, SharedOwnerName)
    KQCAL_STRING(sharedOwnerAddress, SharedOwnerAddress)
    KQCAL_NUMBER(uint64_t, sharingInvitationResponse, SharingInvitationResponse)
    KQCAL_URL(publishURL, PublishURL)
    KQCAL_BOOL(canBePublished, CanBePublished, false)
    KQCAL_BOOL(canBeShared, CanBeShared, false)
    KQCAL_BOOL(isPublished, Published, false)
    KQCAL_STRING(externalID, ExternalID)
    KQCAL_STRING(externalIdentificationTag, ExternalIdentificationTag)
    KQCAL_STRING(syncToken, SyncToken)
    KQCAL_STRING(externalModificationTag, ExternalModificationTag)
    KQCAL_DATA(externalRepresentation, ExternalRepresentation)
    KQCAL_NUMBER(uint64_t, invitationStatus, InvitationStatus)
    KQCAL_STRING(notes, Notes)
    KQCAL_STRING(subCalAccountID, SubCalAccountID)
    KQCAL_STRING(pushKey, PushKey)
    KQCAL_STRING(selfIdentityDisplayName, SelfIdentityDisplayName)
    KQCAL_STRING(selfIdentityEmail, SelfIdentityEmail)
    KQCAL_URL(selfIdentityAddress, SelfIdentityAddress)
    KQCAL_STRING(selfIdentityFirstName, SelfIdentityFirstName)
    KQCAL_STRING(selfIdentityLastName, SelfIdentityLastName)
    KQCAL_STRING(ownerIdentityDisplayName, OwnerIdentityDisplayName)
    KQCAL_STRING(ownerIdentityEmail, OwnerIdentityEmail)
    KQCAL_URL(ownerIdentityAddress, OwnerIdentityAddress)
    KQCAL_STRING(ownerIdentityFirstName, OwnerIdentityFirstName)
    KQCAL_STRING(ownerIdentityLastName, OwnerIdentityLastName)

protected:
    KQCalendar() = default;
};

// Events (entity type 2), reminders (3) and the other item kind (101).
class KQCalendarItem : public KQCalendarObject {
    KQ_CLASS(KQCalendarItem, KQCalendarObject)

public:
    static std::shared_ptr<KQCalendarItem> calendarItemWithEntityTypeEventStore(KQCalendarEntityType type,
                                                                              const std::shared_ptr<KQCalendarStore>& store);

    KQCAL_STRING(uniqueIdentifier, UniqueIdentifier)
    KQCAL_STRING(externalID, ExternalID)
    KQCAL_STRING(title, Title)
    std::shared_ptr<KQCalendar> calendar() const;
    void setCalendar(const std::shared_ptr<KQCalendar>& calendar);
    std::optional<KQDate> startDate() const { return dateProperty("startDate"); }
    void setStartDate(const std::optional<KQDate>& date) { setDateProperty("startDate", date); }
    std::optional<KQDate> endDate() const { return dateProperty("endDate"); }
    void setEndDate(const std::optional<KQDate>& date) { setDateProperty("endDate", date); }
    // The row id of the committed item, -1 before.
    int64_t rowID() const { return isNew() ? -1 : objectID()->rowID(); }
    KQCAL_STRING(location, Location)
    KQCAL_STRING(notes, Notes)

    // Attendees in their order; the self attendee is the one that is the
    // current user.
    std::vector<KQCalendarParticipant> attendees() const;
    void setAttendees(const std::vector<KQCalendarParticipant>& attendees);
    std::optional<KQCalendarParticipant> selfAttendee() const;
    // Marks the attendee that is the same person as the current user (added
    // when the item has none such), and no other.
    void setSelfAttendee(const KQCalendarParticipant& attendee);
    std::optional<KQCalendarParticipant> organizer() const;
    void setOrganizer(const std::optional<KQCalendarParticipant>& organizer);

    std::vector<KQCalendarAlarm> alarms() const;
    void setAlarms(const std::vector<KQCalendarAlarm>& alarms);
    // Snoozes the item's alarm equal to `alarm` (by external identifier when
    // it has one) until now + `seconds`; false when the item has no such alarm.
    bool snoozeAlarmWithTimeIntervalFromNow(const KQCalendarAlarm& alarm, double seconds);

protected:
    KQCalendarItem() = default;
};

class KQCalendarEvent : public KQCalendarItem {
    KQ_CLASS(KQCalendarEvent, KQCalendarItem)

public:
    static std::shared_ptr<KQCalendarEvent> eventWithEventStore(const std::shared_ptr<KQCalendarStore>& store);

    // A detached occurrence: one changed occurrence of a series, saved as an
    // event of its own that names its master and its original start.
    KQCAL_BOOL(isDetached, Detached, false)
    std::shared_ptr<KQCalendarEvent> masterEvent() const;
    void setMasterEvent(const std::shared_ptr<KQCalendarEvent>& master);
    std::optional<KQDate> originalStartDate() const { return dateProperty("originalStartDate"); }
    void setOriginalStartDate(const std::optional<KQDate>& date) { setDateProperty("originalStartDate", date); }
    // A master made for detached occurrences whose own series is not in the
    // store (an invitation to single occurrences): it has no rule and no
    // occurrence of its own.
    KQCAL_BOOL(isPhantom, Phantom, false)
    KQCAL_BOOL(isAllDay, AllDay, false)
    KQCAL_URL(externalURL, ExternalURL)
    // The place with its title and, once geocoded, its coordinates.
    std::optional<KQCalendarStructuredLocation> structuredLocation() const;
    void setStructuredLocation(const std::optional<KQCalendarStructuredLocation>& location);
    // 0 none, 1 confirmed, 2 tentative, 3 cancelled.
    KQCAL_NUMBER(int64_t, status, Status)
    // 0 busy, 1 free, 2 tentative, 3 unavailable; -1 not supported.
    KQCAL_NUMBER(int64_t, availability, Availability)
    // The start of this occurrence (the start date for a single event).
    std::optional<KQDate> occurrenceDate() const;

    std::vector<KQCalendarRecurrenceRule> recurrenceRules() const;
    void setRecurrenceRules(const std::vector<KQCalendarRecurrenceRule>& rules);
    bool hasRecurrenceRules() const { return !recurrenceRules().empty(); }
    // Starts of occurrences removed from the series.
    std::vector<KQDate> exceptionDates() const;
    void setExceptionDates(const std::vector<KQDate>& dates);

    // The user's own answer: the self attendee's status, or the event's own
    // when it has no self attendee. Setting it sets both.
    int64_t participationStatus() const;
    void setParticipationStatus(int64_t status);
    KQCAL_NUMBER(uint64_t, invitationStatus, InvitationStatus)
    // What changed in the invitation since the user last looked at it.
    KQCAL_BOOL(dateChanged, DateChanged, false)
    KQCAL_BOOL(timeChanged, TimeChanged, false)
    KQCAL_BOOL(titleChanged, TitleChanged, false)
    KQCAL_BOOL(locationChanged, LocationChanged, false)
    KQCAL_BOOL(attendeeCommentChanged, AttendeeCommentChanged, false)
    KQCAL_BOOL(attendeeStatusChanged, AttendeeStatusChanged, false)
    KQCAL_NUMBER(int64_t, locationPredictionState, LocationPredictionState)

protected:
    KQCalendarEvent() = default;
};

class KQCalendarReminder : public KQCalendarItem {
    KQ_CLASS(KQCalendarReminder, KQCalendarItem)

public:
    static std::shared_ptr<KQCalendarReminder> reminderWithEventStore(const std::shared_ptr<KQCalendarStore>& store);

    // The moment the due date names; nil when the reminder has none.
    std::optional<KQDate> dueDate() const { return dateProperty("dueDate"); }
    void setDueDate(const std::optional<KQDate>& date) { setDateProperty("dueDate", date); }
    // Also sets the due date to the moment the components name (read in UTC).
    KQCalendarDateComponents dueDateComponents() const;
    void setDueDateComponents(const KQCalendarDateComponents& components);
    KQCalendarDateComponents startDateComponents() const;
    void setStartDateComponents(const KQCalendarDateComponents& components);
    std::optional<KQDate> completionDate() const { return dateProperty("completionDate"); }
    void setCompletionDate(const std::optional<KQDate>& date) { setDateProperty("completionDate", date); }
    bool isCompleted() const { return completionDate().has_value(); }
    // Completing keeps a completion date already set, else takes now.
    void setCompleted(bool completed);
    KQCAL_NUMBER(int64_t, displayOrder, DisplayOrder)

protected:
    KQCalendarReminder() = default;
};
