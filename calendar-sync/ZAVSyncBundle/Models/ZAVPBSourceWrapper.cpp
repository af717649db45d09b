/*
 * Describes the wrapper's single field, a nested message, to the WPCodable base class.
 */
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBSourceWrapper.h"

KQ_REGISTER_CLASS(ZAVPBSourceWrapper)

const WPFieldTable& ZAVPBSourceWrapper::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Message, &ZAVPBSourceWrapper::_attributes>(1, "attributes"),
    };
    return table;
}
