#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBSourceAttributes.h"

KQ_REGISTER_CLASS(ZAVPBSourceAttributes)

const WPFieldTable& ZAVPBSourceAttributes::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::String, &ZAVPBSourceAttributes::_name>(1, "name"),
        wpField<K::UInt32, &ZAVPBSourceAttributes::_defaultAlarmOffset>(2, "defaultAlarmOffset"),
        wpField<K::UInt32, &ZAVPBSourceAttributes::_type>(3, "type"),
        wpField<K::Bool, &ZAVPBSourceAttributes::_isEnabled>(4, "isEnabled"),
        wpField<K::Bool, &ZAVPBSourceAttributes::_isSocialNetworkSource>(5, "isSocialNetworkSource"),
        wpField<K::Bool, &ZAVPBSourceAttributes::_usesSelfAttendee>(6, "usesSelfAttendee"),
        wpField<K::String, &ZAVPBSourceAttributes::_constraintsDescriptionPath>(7, "constraintsDescriptionPath"),
        wpField<K::String, &ZAVPBSourceAttributes::_externalID>(8, "externalID"),
        wpField<K::String, &ZAVPBSourceAttributes::_externalModificationTag>(9, "externalModificationTag"),
        wpField<K::String, &ZAVPBSourceAttributes::_creatorBundleID>(10, "creatorBundleID"),
        wpField<K::String, &ZAVPBSourceAttributes::_creatorCodeSigningIdentity>(11, "creatorCodeSigningIdentity"),
        wpField<K::String, &ZAVPBSourceAttributes::_accountPersistentID>(12, "accountPersistentID"),
        wpField<K::Bool, &ZAVPBSourceAttributes::_supportsSharedCalendars>(13, "supportsSharedCalendars"),
        wpField<K::Bool, &ZAVPBSourceAttributes::_allowsTasks>(14, "allowsTasks"),
        wpField<K::Bool, &ZAVPBSourceAttributes::_allowsEvents>(15, "allowsEvents"),
        wpField<K::Bool, &ZAVPBSourceAttributes::_allowsCalendarAddDeleteModify>(16, "allowsCalendarAddDeleteModify"),
        wpField<K::Bool, &ZAVPBSourceAttributes::_onlyCreatorCanModify>(17, "onlyCreatorCanModify"),
        wpField<K::Bool, &ZAVPBSourceAttributes::_snoozeAlarmRequiresDetach>(18, "snoozeAlarmRequiresDetach"),
        wpField<K::Bool, &ZAVPBSourceAttributes::_supportsAlarmAcknowledgedDate>(19, "supportsAlarmAcknowledgedDate"),
        wpField<K::Bool, &ZAVPBSourceAttributes::_isLocalStore>(20, "isLocalStore"),
    };
    return table;
}
