#pragma once

// Snapshots of a calendar and of an account source: every property the other
// side needs to recreate it, compared with and written back into live
// calendar-store objects.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"
#include "platform/core/KQValue.h"
#include "platform/stores/calendar/KQCalendarStore.h"

#define ZAV_ATTRIBUTE(Type, name, Cap)                            \
public:                                                           \
    const Type& name() const { return _##name; }                  \
    void set##Cap(Type value) { _##name = std::move(value); }     \
                                                                  \
private:                                                          \
    Type _##name{};                                               \
                                                                  \
public:

using ZAVOptionalString = std::optional<std::string>;
using ZAVOptionalData = std::optional<KQData>;
using ZAVOptionalURL = std::optional<KQURL>;

// Bits of `supportedEntityTypes`.
inline constexpr int32_t ZAVSupportsEvents = 1;
inline constexpr int32_t ZAVSupportsReminders = 2;

class ZAVCalendarAttributes : public KQObject {
    KQ_CLASS(ZAVCalendarAttributes, KQObject)

public:
    static std::shared_ptr<ZAVCalendarAttributes> init();
    // nil for a nil calendar.
    static std::shared_ptr<ZAVCalendarAttributes> initWithCalendar(const std::shared_ptr<KQCalendar>& calendar);
    // True when the calendar differs from this snapshot (nil counts as changed).
    bool didCalendarChange(const std::shared_ptr<KQCalendar>& calendar) const;
    // Writes the snapshot into the calendar; does nothing when any argument is nil. Saves nothing.
    static void configureCalendarInDatabaseWithAttributes(const std::shared_ptr<KQCalendar>& calendar,
                                                          const std::shared_ptr<KQCalendarStore>& store,
                                                          const std::shared_ptr<ZAVCalendarAttributes>& attributes);

    ZAV_ATTRIBUTE(ZAVOptionalString, UUID, UUID)
    ZAV_ATTRIBUTE(ZAVOptionalString, title, Title)
    ZAV_ATTRIBUTE(bool, isReadonly, IsReadonly)
    ZAV_ATTRIBUTE(bool, isHidden, IsHidden)
    ZAV_ATTRIBUTE(bool, isImmutable, IsImmutable)
    ZAV_ATTRIBUTE(bool, isInbox, IsInbox)
    ZAV_ATTRIBUTE(bool, isNotificationsCollection, IsNotificationsCollection)
    ZAV_ATTRIBUTE(bool, isSharingInvitation, IsSharingInvitation)
    ZAV_ATTRIBUTE(bool, isSubscribed, IsSubscribed)
    ZAV_ATTRIBUTE(bool, isHolidyCalendar, IsHolidyCalendar)
    ZAV_ATTRIBUTE(bool, isFamilyCalendar, IsFamilyCalendar)
    ZAV_ATTRIBUTE(bool, isIgnoringEventAlerts, IsIgnoringEventAlerts)
    ZAV_ATTRIBUTE(bool, isIgnoringSharedCalendarNotifications, IsIgnoringSharedCalendarNotifications)
    ZAV_ATTRIBUTE(bool, isSchedulingProhibited, IsSchedulingProhibited)
    ZAV_ATTRIBUTE(bool, isDefaultCalendarForStore, IsDefaultCalendarForStore)
    ZAV_ATTRIBUTE(ZAVOptionalData, digest, Digest)
    ZAV_ATTRIBUTE(ZAVOptionalString, symbolicColorName, SymbolicColorName)
    ZAV_ATTRIBUTE(ZAVOptionalString, colorString, ColorString)
    ZAV_ATTRIBUTE(int32_t, displayOrder, DisplayOrder)
    ZAV_ATTRIBUTE(uint64_t, sharingStatus, SharingStatus)
    ZAV_ATTRIBUTE(ZAVOptionalString, sharedOwnerName, SharedOwnerName)
    ZAV_ATTRIBUTE(ZAVOptionalString, sharedOwnerAddress, SharedOwnerAddress)
    ZAV_ATTRIBUTE(uint64_t, sharingInvitationResponse, SharingInvitationResponse)
    ZAV_ATTRIBUTE(ZAVOptionalURL, publishedURL, PublishedURL)
    ZAV_ATTRIBUTE(bool, canBePublished, CanBePublished)
    ZAV_ATTRIBUTE(bool, canBeShared, CanBeShared)
    ZAV_ATTRIBUTE(bool, isPublished, IsPublished)
    ZAV_ATTRIBUTE(ZAVOptionalString, externalID, ExternalID)
    ZAV_ATTRIBUTE(ZAVOptionalString, externalIdentificationTag, ExternalIdentificationTag)
    ZAV_ATTRIBUTE(ZAVOptionalString, syncToken, SyncToken)
    ZAV_ATTRIBUTE(ZAVOptionalString, externalModificationTag, ExternalModificationTag)
    ZAV_ATTRIBUTE(ZAVOptionalData, externalRepresentation, ExternalRepresentation)
    ZAV_ATTRIBUTE(int32_t, supportedEntityTypes, SupportedEntityTypes)
    ZAV_ATTRIBUTE(uint64_t, invitationStatus, InvitationStatus)
    ZAV_ATTRIBUTE(bool, hasBeenAlerted, HasBeenAlerted)
    ZAV_ATTRIBUTE(ZAVOptionalString, notes, Notes)
    ZAV_ATTRIBUTE(ZAVOptionalString, subCalAccountID, SubCalAccountID)
    ZAV_ATTRIBUTE(ZAVOptionalString, pushKey, PushKey)
    ZAV_ATTRIBUTE(ZAVOptionalString, selfIdentityDisplayName, SelfIdentityDisplayName)
    ZAV_ATTRIBUTE(ZAVOptionalString, selfIdentityEmail, SelfIdentityEmail)
    ZAV_ATTRIBUTE(ZAVOptionalURL, selfIdentityAddress, SelfIdentityAddress)
    ZAV_ATTRIBUTE(ZAVOptionalString, selfIdentityFirstName, SelfIdentityFirstName)
    ZAV_ATTRIBUTE(ZAVOptionalString, selfIdentityLastName, SelfIdentityLastName)
    ZAV_ATTRIBUTE(ZAVOptionalString, ownerIdentityDisplayName, OwnerIdentityDisplayName)
    ZAV_ATTRIBUTE(ZAVOptionalString, ownerIdentityEmail, OwnerIdentityEmail)
    ZAV_ATTRIBUTE(ZAVOptionalURL, ownerIdentityAddress, OwnerIdentityAddress)
    ZAV_ATTRIBUTE(ZAVOptionalString, ownerIdentityFirstName, OwnerIdentityFirstName)
    ZAV_ATTRIBUTE(ZAVOptionalString, ownerIdentityLastName, OwnerIdentityLastName)

protected:
    ZAVCalendarAttributes() = default;
};

class ZAVSourceAttributes : public KQObject {
    KQ_CLASS(ZAVSourceAttributes, KQObject)

public:
    static std::shared_ptr<ZAVSourceAttributes> init();
    // nil for a nil source.
    static std::shared_ptr<ZAVSourceAttributes> initWithSource(const std::shared_ptr<KQCalendarSource>& source);

    // Removes every calendar of `kind` in the source without committing each,
    // then commits the store once.
    static void deleteWhateverCalendarsInSourceInStore(KQCalendarItemKind kind,
                                                       const std::shared_ptr<KQCalendarSource>& source,
                                                       const std::shared_ptr<KQCalendarStore>& store);
    static void deleteSourcesTaskCalendarsInStore(const std::shared_ptr<KQCalendarSource>& source,
                                                  const std::shared_ptr<KQCalendarStore>& store) {
        deleteWhateverCalendarsInSourceInStore(KQCalendarItemKind::Reminder, source, store);
    }
    static void deleteSourcesEventCalendarsInStore(const std::shared_ptr<KQCalendarSource>& source,
                                                   const std::shared_ptr<KQCalendarStore>& store) {
        deleteWhateverCalendarsInSourceInStore(KQCalendarItemKind::Event, source, store);
    }
    // Writes what differs into the source and answers whether anything did;
    // false, doing nothing, when any argument is nil. The caller saves.
    static bool configureSourceInStoreWithAttributes(const std::shared_ptr<KQCalendarSource>& source,
                                                     const std::shared_ptr<KQCalendarStore>& store,
                                                     const std::shared_ptr<ZAVSourceAttributes>& attributes);

    std::string description() const override;

    ZAV_ATTRIBUTE(ZAVOptionalString, name, Name)
    ZAV_ATTRIBUTE(std::optional<int64_t>, defaultAlarmOffset, DefaultAlarmOffset)
    ZAV_ATTRIBUTE(int64_t, type, Type)
    ZAV_ATTRIBUTE(bool, isEnabled, IsEnabled)
    ZAV_ATTRIBUTE(bool, isSocialNetworkSource, IsSocialNetworkSource)
    ZAV_ATTRIBUTE(bool, usesSelfAttendee, UsesSelfAttendee)
    ZAV_ATTRIBUTE(ZAVOptionalString, constraintsDescriptionPath, ConstraintsDescriptionPath)
    ZAV_ATTRIBUTE(ZAVOptionalString, externalID, ExternalID)
    ZAV_ATTRIBUTE(ZAVOptionalString, externalModificationTag, ExternalModificationTag)
    ZAV_ATTRIBUTE(ZAVOptionalString, creatorBundleID, CreatorBundleID)
    ZAV_ATTRIBUTE(ZAVOptionalString, creatorCodeSigningIdentity, CreatorCodeSigningIdentity)
    ZAV_ATTRIBUTE(ZAVOptionalString, accountPersistentID, AccountPersistentID)
    ZAV_ATTRIBUTE(bool, supportsSharedCalendars, SupportsSharedCalendars)
    ZAV_ATTRIBUTE(bool, allowsTasks, AllowsTasks)
    ZAV_ATTRIBUTE(bool, allowsEvents, AllowsEvents)
    ZAV_ATTRIBUTE(bool, allowsCalendarAddDeleteModify, AllowsCalendarAddDeleteModify)
    ZAV_ATTRIBUTE(bool, onlyCreatorCanModify, OnlyCreatorCanModify)
    ZAV_ATTRIBUTE(bool, snoozeAlarmRequiresDetach, SnoozeAlarmRequiresDetach)
    ZAV_ATTRIBUTE(bool, supportsAlarmAcknowledgedDate, SupportsAlarmAcknowledgedDate)
    ZAV_ATTRIBUTE(bool, isLocalStore, IsLocalStore)

protected:
    ZAVSourceAttributes() = default;
};

#undef ZAV_ATTRIBUTE
