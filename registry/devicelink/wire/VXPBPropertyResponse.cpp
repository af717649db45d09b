#include "registry/devicelink/wire/VXPBPropertyResponse.h"

KQ_REGISTER_CLASS(VXPBPropertyResponse)

const WPFieldTable& VXPBPropertyResponse::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Message, &VXPBPropertyResponse::_properties>(1, "properties"),
    };
    return table;
}
