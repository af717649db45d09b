/*
 * Translates the sync model's wrappers for calendars, events and reminders, sources, deletions and
 * validation counts into protocol messages and back. The functions come in pairs that keep no
 * state, so a change to one side usually needs its mirror in the other. Attributes with matching
 * names are copied through shared field lists, and the rest by hand. For calendar items, the
 * presence of ICS data chooses between full metadata and a short form with little more than the
 * attendee status, and both directions derive that choice from the same field.
 */
#include "calendar-sync/ZAVSyncBundle/Models/ZAVSyncChangeConverters.h"

#include <map>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvelopeLog.h"
#include "platform/stores/calendar/KQCalendarValues.h"
#include "sync-support/JYWLog.h"

namespace {

const KQLogHandle& phoneLog() { return kq::detail::calendarEnvelopeLog(); }

// URLs travel as their absolute text; an absent URL stays absent instead of becoming an empty
// string.
std::optional<std::string> urlText(const std::optional<KQURL>& url)
{
    return url ? std::optional<std::string>(url->absoluteString()) : std::nullopt;
}

std::optional<KQURL> urlOf(const std::optional<std::string>& text)
{
    return text ? KQURL::URLWithString(*text) : std::nullopt;
}


// Calendar attributes of the same name in snapshot and message.
#define ZAV_CALENDAR_FIELDS(X)                                                                                      \
    X(title, Title) X(isReadonly, IsReadonly) X(isHidden, IsHidden) X(isImmutable, IsImmutable) X(isInbox, IsInbox) \
    X(isNotificationsCollection, IsNotificationsCollection) X(isSharingInvitation, IsSharingInvitation)             \
    X(isSubscribed, IsSubscribed) X(isFamilyCalendar, IsFamilyCalendar) X(isIgnoringEventAlerts, IsIgnoringEventAlerts) \
    X(isIgnoringSharedCalendarNotifications, IsIgnoringSharedCalendarNotifications)                                 \
    X(isSchedulingProhibited, IsSchedulingProhibited) X(isDefaultCalendarForStore, IsDefaultCalendarForStore)       \
    X(digest, Digest) X(symbolicColorName, SymbolicColorName) X(colorString, ColorString)                           \
    X(displayOrder, DisplayOrder) X(sharingStatus, SharingStatus) X(sharedOwnerName, SharedOwnerName)               \
    X(sharedOwnerAddress, SharedOwnerAddress) X(sharingInvitationResponse, SharingInvitationResponse)               \
    X(canBePublished, CanBePublished) X(canBeShared, CanBeShared) X(isPublished, IsPublished)                        \
    X(externalID, ExternalID) X(externalIdentificationTag, ExternalIdentificationTag) X(syncToken, SyncToken)       \
    X(externalModificationTag, ExternalModificationTag) X(externalRepresentation, ExternalRepresentation)           \
    X(invitationStatus, InvitationStatus) X(hasBeenAlerted, HasBeenAlerted) X(notes, Notes)                          \
    X(subCalAccountID, SubCalAccountID) X(pushKey, PushKey) X(selfIdentityDisplayName, SelfIdentityDisplayName)     \
    X(selfIdentityEmail, SelfIdentityEmail) X(selfIdentityFirstName, SelfIdentityFirstName)                         \
    X(selfIdentityLastName, SelfIdentityLastName) X(ownerIdentityDisplayName, OwnerIdentityDisplayName)             \
    X(ownerIdentityEmail, OwnerIdentityEmail) X(ownerIdentityFirstName, OwnerIdentityFirstName)                     \
    X(ownerIdentityLastName, OwnerIdentityLastName)

// Source attributes copied unchanged in both directions. An entry holds the getter name and the
// capitalized part of the setter name, so one line here extends the encoder and the decoder
// together, provided both classes have matching accessors of compatible types. The alarm offset
// and the type are left out because they need casts and are handled in the functions themselves.
#define ZAV_SOURCE_FIELDS(X)                                                                                        \
    X(name, Name) X(isEnabled, IsEnabled) X(isSocialNetworkSource, IsSocialNetworkSource)                            \
    X(usesSelfAttendee, UsesSelfAttendee) X(constraintsDescriptionPath, ConstraintsDescriptionPath)                 \
    X(externalID, ExternalID) X(externalModificationTag, ExternalModificationTag) X(creatorBundleID, CreatorBundleID) \
    X(creatorCodeSigningIdentity, CreatorCodeSigningIdentity) X(accountPersistentID, AccountPersistentID)           \
    X(supportsSharedCalendars, SupportsSharedCalendars) X(allowsTasks, AllowsTasks) X(allowsEvents, AllowsEvents)    \
    X(allowsCalendarAddDeleteModify, AllowsCalendarAddDeleteModify) X(onlyCreatorCanModify, OnlyCreatorCanModify)   \
    X(snoozeAlarmRequiresDetach, SnoozeAlarmRequiresDetach)                                                          \
    X(supportsAlarmAcknowledgedDate, SupportsAlarmAcknowledgedDate) X(isLocalStore, IsLocalStore)

// These two rely on the local names at the place of use: a is the snapshot and m the message, with
// the target a pointer and the origin a reference. For X(title, Title) the encoder gets
// m->setTitle(a.title()); and the decoder a->setTitle(m.title());. The semicolon is part of the
// expansion, which is why the list is used without one.
#define ZAV_ENCODE(name, Cap) m->set##Cap(a.name());
#define ZAV_DECODE(name, Cap) a->set##Cap(m.name());

std::shared_ptr<ZAVPBCalendarAttributes> encodeCalendarAttributes(const ZAVCalendarAttributes& a)
{
    auto m = ZAVPBCalendarAttributes::init();
    ZAV_CALENDAR_FIELDS(ZAV_ENCODE)
    m->setUUID(a.UUID());
    // From here on come the attributes the list cannot express, because the two sides differ in
    // name or type. The snapshot spells this one isHolidyCalendar, and the message
    // isHolidayCalendar.
    m->setIsHolidayCalendar(a.isHolidyCalendar());
    m->setPublishedURLString(urlText(a.publishedURL()));
    m->setSelfIdentityAddressString(urlText(a.selfIdentityAddress()));
    m->setOwnerIdentityAddressString(urlText(a.ownerIdentityAddress()));
    // Going through 32 unsigned bits first keeps a negative value from being sign-extended to 64
    // bits. A value of -1 is sent as 4294967295, and the decoder's cast to 32 signed bits turns
    // that back into -1.
    m->setSupportedEntityTypes(static_cast<uint64_t>(static_cast<uint32_t>(a.supportedEntityTypes())));
    return m;
}

std::shared_ptr<ZAVCalendarAttributes> decodeCalendarAttributes(const ZAVPBCalendarAttributes& m)
{
    auto a = ZAVCalendarAttributes::init();
    ZAV_CALENDAR_FIELDS(ZAV_DECODE)
    a->setUUID(m.uUID());
    a->setIsHolidyCalendar(m.isHolidayCalendar());
    a->setPublishedURL(urlOf(m.publishedURLString()));
    a->setSelfIdentityAddress(urlOf(m.selfIdentityAddressString()));
    a->setOwnerIdentityAddress(urlOf(m.ownerIdentityAddressString()));
    // Keeps the low 32 bits, which undoes the widening done by the encoder.
    a->setSupportedEntityTypes(static_cast<int32_t>(m.supportedEntityTypes()));
    return a;
}

}  // namespace

// ---- calendars --------------------------------------------------------------------

std::shared_ptr<ZAVPBCalendarWrapper> ZAVPBCalendarWrapperFromCalendarWrapper(const ZAVCalendarWrapper& wrapper)
{
    auto message = ZAVPBCalendarWrapper::init();
    auto source = ZAVPBSourceID::init();
    // The local store is marked by its flag alone, and the flag takes precedence over a persistent
    // ID. With no store identifier, or one that has neither, the source message is still attached
    // but stays empty.
    if (auto& identity = wrapper.storeIdentifier()) {
        if (identity->isLocalStore())
            source->setIsLocalStore(true);
        else if (identity->persistentID())
            source->setPersistentID(identity->persistentID());
    }
    message->setSourceIdentifier(source);
    message->setCalendarIdentifier(wrapper.calendarIdentifier);
    // Attributes are optional. Leaving them unset lets the decoder hand back a wrapper with null
    // attributes, which differs from attributes that hold default values.
    if (wrapper.attributes())
        message->setAttributes(encodeCalendarAttributes(*wrapper.attributes()));
    message->setIsDefaultTaskCalendar(wrapper.isDefaultTaskCalendar);
    message->setIsDefaultEventCalendar(wrapper.isDefaultEventCalendar);
    if (wrapper.oldCalendarIdentifier)
        message->setOldCalendarIdentifier(wrapper.oldCalendarIdentifier);
    return message;
}

std::shared_ptr<ZAVCalendarWrapper> ZAVCalendarWrapperFromPBCalendarWrapper(const ZAVPBCalendarWrapper& message)
{
    const auto& source = message.sourceIdentifier();
    // A message without a source is treated like one with an empty source: no persistent ID and
    // not the local store.
    auto identity = ZAVSourceID::initWithPersistentIDIsLocalStore(source ? source->persistentID() : std::nullopt,
                                                                  source && source->isLocalStore());
    auto attributes = message.attributes() ? decodeCalendarAttributes(*message.attributes()) : nullptr;
    auto wrapper = ZAVCalendarWrapper::initWithSourceIdentifierAttributesCalendarIdentifier(identity, attributes,
                                                                                            message.calendarIdentifier());
    wrapper->isDefaultTaskCalendar = message.isDefaultTaskCalendar();
    wrapper->isDefaultEventCalendar = message.isDefaultEventCalendar();
    return wrapper;
}

// ---- events and reminders ------------------------------------------------------------

std::shared_ptr<ZAVPBICSWrapperMetadata> ZAVPBICSWrapperMetadataFromICSWrapper(const ZAVICSWrapper& wrapper,
                                                                               const std::string& identifier, bool full)
{
    auto m = ZAVPBICSWrapperMetadata::init();
    // The entity type belongs to both forms, so it is set before the short form returns.
    m->setEntityType(static_cast<uint64_t>(wrapper.objectTypeForCalendarItemWithIdentifier(identifier)));
    // In the short form the attendee status is the payload. It is converted from the participant
    // numbering to the attendee numbering used on the wire, and the decoder applies the opposite
    // conversion. The full form does not send this status, because it goes along with the ICS
    // data.
    if (!full) {
        const int64_t status = wrapper.attendeeStatusForIdentifier(identifier);
        const int64_t wire = KQCalendarAttendeeStatusFromParticipantStatus(status);
        KQLogDefault(phoneLog(), "For %{public}@ we are sending attendee stats (ek %d, wire %d)", JYWObfuscate(KQValue(identifier)),
                     static_cast<int>(status), static_cast<int>(wire));
        m->setAttendeeStatus(static_cast<uint64_t>(wire));
        return m;
    }
    m->setSelfAttendeeEmail(wrapper.selfAttendeeEmailForIdentifier(identifier));
    m->setSelfAttendeeUUID(wrapper.selfAttendeeUUIDForIdentifier(identifier));
    m->setSelfOrganizerEmail(wrapper.selfOrganizerEmailForIdentifier(identifier));
    m->setSelfOrganizerUUID(wrapper.selfOrganizerUUIDForIdentifier(identifier));
    m->setExternalID(wrapper.externalIDForIdentifier(identifier));
    m->setInvitationStatus(wrapper.invitationStatusForIdentifier(identifier));
    m->setLocationPredictionState(static_cast<uint64_t>(wrapper.locationPredictionStateForIdentifier(identifier)));
    // Set just when there is a value, so that the receiver can tell a missing status from a status
    // of 0 by the field's presence.
    if (auto proper = wrapper.properInvitationStatusForIdentifier(identifier))
        m->setProperInvitationStatus(*proper);
    m->setInvitationChangedPropertyFlagDate(wrapper.dateChangedForIdentifier(identifier));
    m->setInvitationChangedPropertyFlagTime(wrapper.timeChangedForIdentifier(identifier));
    m->setInvitationChangedPropertyFlagTitle(wrapper.titleChangedForIdentifier(identifier));
    m->setInvitationChangedPropertyFlagLocation(wrapper.locationChangedForIdentifier(identifier));
    m->setInvitationChangedPropertyFlagAttendeeComment(wrapper.attendeeCommentForIdentifier(identifier));
    m->setInvitationChangedPropertyFlagAttendeeStatus(wrapper.attendeeStatusFlagForIdentifier(identifier));
    auto start = wrapper.startDateForIdentifier(identifier);
    // Dates travel as seconds from the reference date. A 0 on the wire therefore covers both an
    // item without a start date and one that starts exactly at the reference date.
    m->setStartDate(start ? start->timeIntervalSinceReferenceDate() : 0);
    return m;
}

// Rebuilds one item's metadata. The message does not say which form it has, so the caller must
// pass the same choice the sender made; ZAVICSWrapperFromPBICSWrapper takes it from the presence
// of ICS data. With the wrong choice, the fields read would be ones the sender left unset.
ZAVICSWrapperMetadataRef ZAVICSWrapperMetadataFromPBICSWrapperMetadata(const ZAVPBICSWrapperMetadata& m,
                                                                       const std::string& identifier, bool full)
{
    auto record = ZAVICSWrapperMetadata::init();
    record->identifier = identifier;
    record->entityType = m.entityType();
    if (!full) {
        // Converts the wire's attendee numbering back to the participant numbering that the sender
        // started from.
        const int64_t status = KQCalendarParticipantStatusFromAttendeeStatus(static_cast<int64_t>(m.attendeeStatus()));
        KQLogDefault(phoneLog(), "For %{public}@ setting attendee status to (wire %d, ek %d)", JYWObfuscate(KQValue(identifier)),
                     static_cast<int>(m.attendeeStatus()), static_cast<int>(status));
        record->attendeeStatus = status;
        return record;
    }
    // An absent string becomes an empty KQValue and not an empty string, so "not sent" and "sent
    // as empty text" stay distinct in the record.
    auto text = [](const std::optional<std::string>& s) { return s ? KQValue(*s) : KQValue(); };
    record->selfAttendeeEmail = text(m.selfAttendeeEmail());
    record->selfAttendeeUUID = text(m.selfAttendeeUUID());
    record->selfOrganizerEmail = text(m.selfOrganizerEmail());
    record->selfOrganizerUUID = text(m.selfOrganizerUUID());
    record->externalID = m.externalID();
    record->invitationStatus = m.invitationStatus();
    // The separate flag carries the field's presence into the record, since the number alone could
    // not show whether a 0 was sent.
    if (m.hasProperInvitationStatus()) {
        record->properInvitationStatus = m.properInvitationStatus();
        record->hasProperInvitationStatus = true;
    }
    record->locationPredictionState = static_cast<int64_t>(m.locationPredictionState());
    // For the change flags a field that was not sent counts as false, so a record always ends up
    // with a definite answer.
    record->dateChanged = m.hasInvitationChangedPropertyFlagDate() && m.invitationChangedPropertyFlagDate();
    record->timeChanged = m.hasInvitationChangedPropertyFlagTime() && m.invitationChangedPropertyFlagTime();
    record->titleChanged = m.hasInvitationChangedPropertyFlagTitle() && m.invitationChangedPropertyFlagTitle();
    record->locationChanged = m.hasInvitationChangedPropertyFlagLocation() && m.invitationChangedPropertyFlagLocation();
    record->attendeeComment = m.hasInvitationChangedPropertyFlagAttendeeComment() && m.invitationChangedPropertyFlagAttendeeComment();
    record->attendeeStatusFlag = m.hasInvitationChangedPropertyFlagAttendeeStatus() && m.invitationChangedPropertyFlagAttendeeStatus();
    record->startDate = KQDate(m.startDate());
    return record;
}

// Packs a wrapper with one metadata record per calendar item. A wrapper with ICS data yields a
// full message; one without it yields a message for attendee statuses, and its old identifiers are
// not sent.
std::shared_ptr<ZAVPBICSWrapper> ZAVPBICSWrapperFromICSWrapper(const ZAVICSWrapper& wrapper)
{
    auto message = ZAVPBICSWrapper::init();
    auto calendar = ZAVPBCalendarIdentifier::init();
    // The calendar message is attached even when the wrapper has no calendar. It then has the
    // default-local flag off and no identifier.
    calendar->setIsDefaultLocalCalendar(wrapper.calendarIdentifier && wrapper.calendarIdentifier->isDefaultLocalCalendar());
    if (wrapper.calendarIdentifier)
        calendar->setIdentifier(wrapper.calendarIdentifier->identifier());
    message->setCalendarIdentifier(calendar);
    message->setSyncID(wrapper.syncId);
    message->setCalendarItemCount(static_cast<uint32_t>(wrapper.calendarItemCount));
    message->setDisplayOrder(static_cast<uint64_t>(wrapper.displayOrder));
    // The date doubles as the completion mark: the decoder sets taskCompleted when the field is
    // present. Sending a date for an open task would make it arrive as completed.
    if (wrapper.isTaskCompleted())
        message->setTaskCompletionDate(wrapper.taskCompletionDate);
    // Read once and used for both the payload and the metadata form, so the two cannot disagree
    // within a message.
    const auto text = wrapper.ICSData();
    if (text) {
        message->setICSData(text);
        if (wrapper.oldCalendarIdentifier)
            message->setOldCalendarIdentifier(wrapper.oldCalendarIdentifier);
        // The new identifier has a meaning just as the counterpart of an old one, so the two are
        // sent as a pair or not at all.
        if (wrapper.oldIdentifier) {
            message->setOldIdentifier(wrapper.oldIdentifier);
            message->setNuevoIdentifier(wrapper.nuevoIdentifier);
        }
    }
    // Collecting into a map first gives one record per identifier and a fixed order. If the
    // wrapper lists "b", "a" and "b" again, the message holds "a" and then "b", with the record
    // built last for "b".
    std::map<std::string, std::shared_ptr<ZAVPBICSWrapperMetadata>> records;
    wrapper.enumerateCalendarItemIdentifiersUsingBlock([&](const std::string& identifier) {
        records[identifier] = ZAVPBICSWrapperMetadataFromICSWrapper(wrapper, identifier, text.has_value());
    });
    for (auto& [identifier, record] : records) {
        // Keys and values are parallel lists joined by index, so both must grow in the same step.
        // An extra or missing entry in one would attach later records to the wrong items.
        message->addMetadataKeys(identifier);
        message->addMetadataValues(record);
    }
    return message;
}

std::shared_ptr<ZAVICSWrapper> ZAVICSWrapperFromPBICSWrapper(const ZAVPBICSWrapper& message)
{
    const auto& calendar = message.calendarIdentifier();
    auto wrapper = ZAVICSWrapper::init();
    // Without a calendar message the wrapper keeps the calendar identifier that init() gave it.
    if (calendar)
        wrapper->calendarIdentifier =
            ZAVCalendarID::initWithIdentifierIsDefaultLocalCalendar(calendar->identifier(), calendar->isDefaultLocalCalendar());
    wrapper->calendarItemCount = message.calendarItemCount();
    wrapper->syncId = message.syncID();
    if (message.hasTaskCompletionDate()) {
        wrapper->taskCompleted = true;
        wrapper->taskCompletionDate = message.taskCompletionDate();
    }
    wrapper->displayOrder = static_cast<int64_t>(message.displayOrder());
    // Presence decides here, not length, as in the encoder: ICS data that is present but empty
    // still means full metadata. The result applies to the whole message, including the metadata
    // records read further down.
    const bool full = message.iCSData().has_value();
    if (full) {
        wrapper->setICSData(message.iCSData());
        wrapper->oldCalendarIdentifier = message.oldCalendarIdentifier();
        if (message.oldIdentifier()) {
            wrapper->oldIdentifier = message.oldIdentifier();
            wrapper->nuevoIdentifier = message.nuevoIdentifier();
        }
    }
    for (size_t i = 0; i < message.metadataPairCount(); ++i) {
        // A key whose value is null is skipped, so that item gets no metadata and the remaining
        // pairs are still read.
        const auto& value = message.metadataValuesAtIndex(i);
        if (!value)
            continue;
        const std::string& key = message.metadataKeysAtIndex(i);
        // The identifier is passed twice: once to be stored inside the record and once as the key
        // under which the wrapper files it.
        wrapper->setMetadataForCalendarItemIdentifier(ZAVICSWrapperMetadataFromPBICSWrapperMetadata(*value, key, full), key);
    }
    return wrapper;
}

// ---- sources --------------------------------------------------------------------------

std::shared_ptr<ZAVPBSourceWrapper> ZAVPBSourceWrapperFromSourceWrapper(const ZAVSourceWrapper& wrapper)
{
    auto message = ZAVPBSourceWrapper::init();
    auto m = ZAVPBSourceAttributes::init();
    // The attributes message is attached in either case; a wrapper without attributes sends it
    // empty.
    if (auto& attributes = wrapper.attributes()) {
        const ZAVSourceAttributes& a = *attributes;
        ZAV_SOURCE_FIELDS(ZAV_ENCODE)
        if (a.defaultAlarmOffset())
            m->setDefaultAlarmOffset(static_cast<uint32_t>(static_cast<int32_t>(*a.defaultAlarmOffset())));
        m->setType(static_cast<uint32_t>(a.type()));
    }
    message->setAttributes(m);
    return message;
}

std::shared_ptr<ZAVSourceWrapper> ZAVSourceWrapperFromPBSourceWrapper(const ZAVPBSourceWrapper& message)
{
    // Created before the check, so a message without attributes still gives a wrapper with an
    // attributes object in its initial state, not a null one.
    auto a = ZAVSourceAttributes::init();
    if (auto& attributes = message.attributes()) {
        const ZAVPBSourceAttributes& m = *attributes;
        ZAV_SOURCE_FIELDS(ZAV_DECODE)
        if (m.hasDefaultAlarmOffset())
            a->setDefaultAlarmOffset(static_cast<int64_t>(m.defaultAlarmOffset()));
        a->setType(static_cast<int64_t>(m.type()));
    }
    return ZAVSourceWrapper::initWithAttributes(a);
}

#undef ZAV_ENCODE
#undef ZAV_DECODE

// ---- deletions and censuses --------------------------------------------------------------

std::shared_ptr<ZAVPBDeletionWrapper> ZAVPBDeletionWrapperFromDeletionWrapper(const ZAVDeletionWrapper& wrapper)
{
    auto message = ZAVPBDeletionWrapper::init();
    message->setSyncId(wrapper.objectIdentifier());
    // The type crosses the wire as an unsigned 32-bit number, and the decoder casts it back to a
    // signed one, so its bits are kept in both directions.
    message->setType(static_cast<uint32_t>(wrapper.type()));
    // A deletion need not name a calendar; the field is then left unset.
    if (wrapper.calendarIdentifier())
        message->setCalendarIdentifier(wrapper.calendarIdentifier());
    return message;
}

std::shared_ptr<ZAVDeletionWrapper> ZAVDeletionWrapperFromPBDeletionWrapper(const ZAVPBDeletionWrapper& message)
{
    return ZAVDeletionWrapper::initWithIdentifierCalendarIdentifierType(message.syncId(), message.calendarIdentifier(),
                                                                        static_cast<int32_t>(message.type()));
}

std::shared_ptr<ZAVPBValidationWrapper> ZAVPBValidationWrapperFromValidationWrapper(const ZAVValidationWrapper& wrapper)
{
    auto message = ZAVPBValidationWrapper::init();
    // Both ends of the checked range are sent as seconds from the reference date, next to the
    // counts found for it.
    message->setStartDate(wrapper.start().timeIntervalSinceReferenceDate());
    message->setEndDate(wrapper.end().timeIntervalSinceReferenceDate());
    message->setMasterCount(static_cast<uint64_t>(wrapper.masterCount()));
    message->setOccurrenceCount(static_cast<uint64_t>(wrapper.occurrenceCount()));
    message->setShowAlert(wrapper.showAlert());
    return message;
}

std::shared_ptr<ZAVValidationWrapper> ZAVValidationWrapperFromPBValidationWrapper(const ZAVPBValidationWrapper& message)
{
    // Unpacking is left to the wrapper's own factory, so a field added to the encoder above has to
    // be read there and not here.
    return ZAVValidationWrapper::validationWrapperForPb(message);
}
