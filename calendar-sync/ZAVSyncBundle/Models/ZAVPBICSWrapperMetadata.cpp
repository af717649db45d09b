#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBICSWrapperMetadata.h"

KQ_REGISTER_CLASS(ZAVPBICSWrapperMetadata)

const WPFieldTable& ZAVPBICSWrapperMetadata::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::String, &ZAVPBICSWrapperMetadata::_selfAttendeeEmail>(1, "selfAttendeeEmail"),
        wpField<K::UInt64, &ZAVPBICSWrapperMetadata::_invitationStatus>(2, "invitationStatus"),
        wpField<K::UInt64, &ZAVPBICSWrapperMetadata::_entityType>(3, "entityType"),
        wpField<K::Bool, &ZAVPBICSWrapperMetadata::_invitationChangedPropertyFlagDate>(4, "invitationChangedPropertyFlagDate"),
        wpField<K::Bool, &ZAVPBICSWrapperMetadata::_invitationChangedPropertyFlagTime>(5, "invitationChangedPropertyFlagTime"),
        wpField<K::Bool, &ZAVPBICSWrapperMetadata::_invitationChangedPropertyFlagTitle>(6, "invitationChangedPropertyFlagTitle"),
        wpField<K::Bool, &ZAVPBICSWrapperMetadata::_invitationChangedPropertyFlagLocation>(7, "invitationChangedPropertyFlagLocation"),
        wpField<K::Bool, &ZAVPBICSWrapperMetadata::_invitationChangedPropertyFlagAttendeeComment>(8, "invitationChangedPropertyFlagAttendeeComment"),
        wpField<K::Bool, &ZAVPBICSWrapperMetadata::_invitationChangedPropertyFlagAttendeeStatus>(9, "invitationChangedPropertyFlagAttendeeStatus"),
        wpField<K::String, &ZAVPBICSWrapperMetadata::_selfAttendeeUUID>(10, "selfAttendeeUUID"),
        wpField<K::String, &ZAVPBICSWrapperMetadata::_selfOrganizerEmail>(11, "selfOrganizerEmail"),
        wpField<K::String, &ZAVPBICSWrapperMetadata::_selfOrganizerUUID>(12, "selfOrganizerUUID"),
        wpField<K::String, &ZAVPBICSWrapperMetadata::_externalID>(13, "externalID"),
        wpField<K::UInt64, &ZAVPBICSWrapperMetadata::_attendeeStatus>(14, "attendeeStatus"),
        wpField<K::UInt64, &ZAVPBICSWrapperMetadata::_locationPredictionState>(15, "locationPredictionState"),
        wpField<K::UInt64, &ZAVPBICSWrapperMetadata::_properInvitationStatus>(16, "properInvitationStatus"),
        wpField<K::Double, &ZAVPBICSWrapperMetadata::_startDate>(17, "startDate"),
    };
    return table;
}
