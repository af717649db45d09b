#include "registry/devicelink/wire/VXPBNumber.h"

KQ_REGISTER_CLASS(VXPBNumber)

const WPFieldTable& VXPBNumber::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Int32, &VXPBNumber::_int32Value>(1, "int32Value"),
        wpField<K::Int64, &VXPBNumber::_int64Value>(2, "int64Value"),
        wpField<K::Bool, &VXPBNumber::_isUnsigned>(3, "isUnsigned"),
        wpField<K::Bool, &VXPBNumber::_isShortOrChar>(4, "isShortOrChar"),
        wpField<K::Bool, &VXPBNumber::_boolValue>(5, "boolValue"),
        wpField<K::Float, &VXPBNumber::_floatValue>(6, "floatValue"),
        wpField<K::Double, &VXPBNumber::_doubleValue>(7, "doubleValue"),
    };
    return table;
}
