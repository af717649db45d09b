#pragma once

#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBFieldAccessors.h"

// The metadata of one calendar item of an ICS wrapper.
class ZAVPBICSWrapperMetadata : public WPCodable {
    KQ_CLASS(ZAVPBICSWrapperMetadata, WPCodable)
    WP_MESSAGE_FACTORIES(ZAVPBICSWrapperMetadata)

    ZAV_PB_STRING(selfAttendeeEmail, SelfAttendeeEmail)
    ZAV_PB_SCALAR(uint64_t, invitationStatus, InvitationStatus)
    ZAV_PB_SCALAR(uint64_t, entityType, EntityType)
    ZAV_PB_SCALAR(bool, invitationChangedPropertyFlagDate, InvitationChangedPropertyFlagDate)
    ZAV_PB_SCALAR(bool, invitationChangedPropertyFlagTime, InvitationChangedPropertyFlagTime)
    ZAV_PB_SCALAR(bool, invitationChangedPropertyFlagTitle, InvitationChangedPropertyFlagTitle)
    ZAV_PB_SCALAR(bool, invitationChangedPropertyFlagLocation, InvitationChangedPropertyFlagLocation)
    ZAV_PB_SCALAR(bool, invitationChangedPropertyFlagAttendeeComment, InvitationChangedPropertyFlagAttendeeComment)
    ZAV_PB_SCALAR(bool, invitationChangedPropertyFlagAttendeeStatus, InvitationChangedPropertyFlagAttendeeStatus)
    ZAV_PB_STRING(selfAttendeeUUID, SelfAttendeeUUID)
    ZAV_PB_STRING(selfOrganizerEmail, SelfOrganizerEmail)
    ZAV_PB_STRING(selfOrganizerUUID, SelfOrganizerUUID)
    ZAV_PB_STRING(externalID, ExternalID)
    ZAV_PB_SCALAR(uint64_t, attendeeStatus, AttendeeStatus)
    ZAV_PB_SCALAR(uint64_t, locationPredictionState, LocationPredictionState)
    ZAV_PB_SCALAR(uint64_t, properInvitationStatus, ProperInvitationStatus)
    ZAV_PB_SCALAR(double, startDate, StartDate)

    const WPFieldTable& fieldTable() const override;

protected:
    ZAVPBICSWrapperMetadata() = default;
};
