#include "registry/devicelink/wire/VXPBSwitchRecordCollection.h"

KQ_REGISTER_CLASS(VXPBSwitchRecordCollection)

const WPFieldTable& VXPBSwitchRecordCollection::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Message, &VXPBSwitchRecordCollection::_records>(1, "records"),
    };
    return table;
}
