#include "registry/devicelink/wire/VXPBPropertiesChanged.h"

KQ_REGISTER_CLASS(VXPBPropertiesChanged)

const WPFieldTable& VXPBPropertiesChanged::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Bool, &VXPBPropertiesChanged::_thisIsAllOfThem>(1, "thisIsAllOfThem"),
        wpField<K::Message, &VXPBPropertiesChanged::_properties>(2, "properties"),
        wpField<K::Double, &VXPBPropertiesChanged::_bornOn>(3, "bornOn"),
    };
    return table;
}
