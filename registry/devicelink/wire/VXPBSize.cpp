#include "registry/devicelink/wire/VXPBSize.h"

KQ_REGISTER_CLASS(VXPBSize)

const WPFieldTable& VXPBSize::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Float, &VXPBSize::_width>(1, "width"),
        wpField<K::Float, &VXPBSize::_height>(2, "height"),
    };
    return table;
}
