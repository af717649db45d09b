#include "registry/devicelink/wire/VXPBKQError.h"

KQ_REGISTER_CLASS(VXPBKQError)

const WPFieldTable& VXPBKQError::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Int64, &VXPBKQError::_code>(1, "code"),
        wpField<K::String, &VXPBKQError::_domain>(2, "domain"),
    };
    return table;
}
