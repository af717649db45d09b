/*
 * Declares a flat message that holds the name, type, identifiers and capability flags of one
 * account source. Each macro line pairs a value with the two spellings its members are built from,
 * and fieldTable() is the override that describes these fields to the WPCodable base class.
 * ZAVPBSourceWrapper carries an object of this type as its only field.
 */
#pragma once

#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBFieldAccessors.h"

// Every attribute of one account source, its identity included.
class ZAVPBSourceAttributes : public WPCodable {
    KQ_CLASS(ZAVPBSourceAttributes, WPCodable)
    WP_MESSAGE_FACTORIES(ZAVPBSourceAttributes)

    ZAV_PB_STRING(name, Name)
    ZAV_PB_SCALAR(uint32_t, defaultAlarmOffset, DefaultAlarmOffset)
    ZAV_PB_SCALAR(uint32_t, type, Type)
    ZAV_PB_SCALAR(bool, isEnabled, IsEnabled)
    ZAV_PB_SCALAR(bool, isSocialNetworkSource, IsSocialNetworkSource)
    ZAV_PB_SCALAR(bool, usesSelfAttendee, UsesSelfAttendee)
    ZAV_PB_STRING(constraintsDescriptionPath, ConstraintsDescriptionPath)
    ZAV_PB_STRING(externalID, ExternalID)
    ZAV_PB_STRING(externalModificationTag, ExternalModificationTag)
    ZAV_PB_STRING(creatorBundleID, CreatorBundleID)
    ZAV_PB_STRING(creatorCodeSigningIdentity, CreatorCodeSigningIdentity)
    ZAV_PB_STRING(accountPersistentID, AccountPersistentID)
    ZAV_PB_SCALAR(bool, supportsSharedCalendars, SupportsSharedCalendars)
    ZAV_PB_SCALAR(bool, allowsTasks, AllowsTasks)
    ZAV_PB_SCALAR(bool, allowsEvents, AllowsEvents)
    ZAV_PB_SCALAR(bool, allowsCalendarAddDeleteModify, AllowsCalendarAddDeleteModify)
    ZAV_PB_SCALAR(bool, onlyCreatorCanModify, OnlyCreatorCanModify)
    ZAV_PB_SCALAR(bool, snoozeAlarmRequiresDetach, SnoozeAlarmRequiresDetach)
    ZAV_PB_SCALAR(bool, supportsAlarmAcknowledgedDate, SupportsAlarmAcknowledgedDate)
    ZAV_PB_SCALAR(bool, isLocalStore, IsLocalStore)

    const WPFieldTable& fieldTable() const override;

protected:
    // Protected, so code outside the class hierarchy cannot declare one on the stack or call new
    // on it directly.
    ZAVPBSourceAttributes() = default;
};
