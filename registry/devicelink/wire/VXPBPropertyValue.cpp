#include "registry/devicelink/wire/VXPBPropertyValue.h"

KQ_REGISTER_CLASS(VXPBPropertyValue)

const WPFieldTable& VXPBPropertyValue::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Message, &VXPBPropertyValue::_numberValue>(1, "numberValue"),
        wpField<K::Message, &VXPBPropertyValue::_sizeValue>(2, "sizeValue"),
        wpField<K::String, &VXPBPropertyValue::_stringValue>(3, "stringValue"),
        wpField<K::Bytes, &VXPBPropertyValue::_uUIDValue>(4, "uUIDValue"),
        wpField<K::Bytes, &VXPBPropertyValue::_dataValue>(5, "dataValue"),
        wpField<K::Message, &VXPBPropertyValue::_arrayValues>(6, "arrayValues"),
        wpField<K::Bool, &VXPBPropertyValue::_isSet>(7, "isSet"),
        wpField<K::Message, &VXPBPropertyValue::_dictionaryKey>(8, "dictionaryKey"),
    };
    return table;
}
