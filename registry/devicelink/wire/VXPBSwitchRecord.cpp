#include "registry/devicelink/wire/VXPBSwitchRecord.h"

KQ_REGISTER_CLASS(VXPBSwitchRecord)

const WPFieldTable& VXPBSwitchRecord::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Bytes, &VXPBSwitchRecord::_deviceIDBytes>(1, "deviceIDBytes"),
        wpField<K::Double, &VXPBSwitchRecord::_dateTimeInterval>(2, "dateTimeInterval"),
        wpField<K::Int32, &VXPBSwitchRecord::_switchIndex>(3, "switchIndex"),
    };
    return table;
}
