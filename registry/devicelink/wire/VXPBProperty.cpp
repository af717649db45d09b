#include "registry/devicelink/wire/VXPBProperty.h"

KQ_REGISTER_CLASS(VXPBProperty)

const WPFieldTable& VXPBProperty::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::String, &VXPBProperty::_name>(1, "name"),
        wpField<K::Message, &VXPBProperty::_value>(2, "value"),
    };
    return table;
}

bool VXPBPropertyReadFrom(VXPBProperty& record, WPDataReader& reader) { return record.readFrom(reader); }
