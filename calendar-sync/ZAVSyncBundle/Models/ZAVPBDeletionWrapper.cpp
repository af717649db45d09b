#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBDeletionWrapper.h"

KQ_REGISTER_CLASS(ZAVPBDeletionWrapper)

const WPFieldTable& ZAVPBDeletionWrapper::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::String, &ZAVPBDeletionWrapper::_syncId>(1, "syncId"),
        wpField<K::UInt32, &ZAVPBDeletionWrapper::_type>(2, "type"),
        wpField<K::String, &ZAVPBDeletionWrapper::_calendarIdentifier>(3, "calendarIdentifier"),
    };
    return table;
}
