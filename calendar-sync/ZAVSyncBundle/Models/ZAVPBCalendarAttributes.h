#pragma once

#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBFieldAccessors.h"

// Every attribute of one calendar. Tag 38 is unused and skipped like any unknown tag.
class ZAVPBCalendarAttributes : public WPCodable {
    KQ_CLASS(ZAVPBCalendarAttributes, WPCodable)
    WP_MESSAGE_FACTORIES(ZAVPBCalendarAttributes)

    ZAV_PB_STRING(uUID, UUID)
    ZAV_PB_STRING(title, Title)
    ZAV_PB_SCALAR(bool, isReadonly, IsReadonly)
    ZAV_PB_SCALAR(bool, isHidden, IsHidden)
    ZAV_PB_SCALAR(bool, isImmutable, IsImmutable)
    ZAV_PB_SCALAR(bool, isInbox, IsInbox)
    ZAV_PB_SCALAR(bool, isNotificationsCollection, IsNotificationsCollection)
    ZAV_PB_SCALAR(bool, isSharingInvitation, IsSharingInvitation)
    ZAV_PB_SCALAR(bool, isSubscribed, IsSubscribed)
    ZAV_PB_SCALAR(bool, isHolidayCalendar, IsHolidayCalendar)
    ZAV_PB_SCALAR(bool, isFamilyCalendar, IsFamilyCalendar)
    ZAV_PB_SCALAR(bool, isIgnoringEventAlerts, IsIgnoringEventAlerts)
    ZAV_PB_SCALAR(bool, isIgnoringSharedCalendarNotifications, IsIgnoringSharedCalendarNotifications)
    ZAV_PB_SCALAR(bool, isSchedulingProhibited, IsSchedulingProhibited)
    ZAV_PB_SCALAR(bool, isDefaultCalendarForStore, IsDefaultCalendarForStore)
    ZAV_PB_STRING(type, Type)
    ZAV_PB_BYTES(digest, Digest)
    ZAV_PB_STRING(symbolicColorName, SymbolicColorName)
    ZAV_PB_STRING(colorString, ColorString)
    // A plain varint: a negative order is sign-extended to ten bytes.
    ZAV_PB_SCALAR(int32_t, displayOrder, DisplayOrder)
    ZAV_PB_SCALAR(uint64_t, sharingStatus, SharingStatus)
    ZAV_PB_STRING(sharedOwnerName, SharedOwnerName)
    ZAV_PB_STRING(sharedOwnerAddress, SharedOwnerAddress)
    ZAV_PB_SCALAR(uint64_t, sharingInvitationResponse, SharingInvitationResponse)
    ZAV_PB_STRING(publishedURLString, PublishedURLString)
    ZAV_PB_SCALAR(bool, canBePublished, CanBePublished)
    ZAV_PB_SCALAR(bool, canBeShared, CanBeShared)
    ZAV_PB_SCALAR(bool, isPublished, IsPublished)
    ZAV_PB_STRING(externalID, ExternalID)
    ZAV_PB_STRING(externalIdentificationTag, ExternalIdentificationTag)
    ZAV_PB_STRING(syncToken, SyncToken)
    ZAV_PB_STRING(externalModificationTag, ExternalModificationTag)
    ZAV_PB_BYTES(externalRepresentation, ExternalRepresentation)
    ZAV_PB_SCALAR(uint64_t, supportedEntityTypes, SupportedEntityTypes)
    ZAV_PB_SCALAR(uint64_t, invitationStatus, InvitationStatus)
    ZAV_PB_SCALAR(bool, hasBeenAlerted, HasBeenAlerted)
    ZAV_PB_STRING(notes, Notes)
    ZAV_PB_STRING(subCalAccountID, SubCalAccountID)
    ZAV_PB_STRING(pushKey, PushKey)
    ZAV_PB_STRING(selfIdentityDisplayName, SelfIdentityDisplayName)
    ZAV_PB_STRING(selfIdentityEmail, SelfIdentityEmail)
    ZAV_PB_STRING(selfIdentityAddressString, SelfIdentityAddressString)
    ZAV_PB_STRING(selfIdentityFirstName, SelfIdentityFirstName)
    ZAV_PB_STRING(selfIdentityLastName, SelfIdentityLastName)
    ZAV_PB_STRING(ownerIdentityDisplayName, OwnerIdentityDisplayName)
    ZAV_PB_STRING(ownerIdentityEmail, OwnerIdentityEmail)
    ZAV_PB_STRING(ownerIdentityAddressString, OwnerIdentityAddressString)
    ZAV_PB_STRING(ownerIdentityFirstName, OwnerIdentityFirstName)
    ZAV_PB_STRING(ownerIdentityLastName, OwnerIdentityLastName)

    const WPFieldTable& fieldTable() const override;

protected:
    ZAVPBCalendarAttributes() = default;
};
