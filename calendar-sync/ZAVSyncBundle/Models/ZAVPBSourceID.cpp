/*
 * Ties the two members of a source identity to field numbers 1 and 2 for the WPCodable base class.
 */
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBSourceID.h"

KQ_REGISTER_CLASS(ZAVPBSourceID)

const WPFieldTable& ZAVPBSourceID::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::String, &ZAVPBSourceID::_persistentID>(1, "persistentID"),
        wpField<K::Bool, &ZAVPBSourceID::_isLocalStore>(2, "isLocalStore"),
    };
    return table;
}
