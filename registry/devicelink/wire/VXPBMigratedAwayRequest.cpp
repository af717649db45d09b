#include "registry/devicelink/wire/VXPBMigratedAwayRequest.h"

KQ_REGISTER_CLASS(VXPBMigratedAwayRequest)

const WPFieldTable& VXPBMigratedAwayRequest::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::String, &VXPBMigratedAwayRequest::_advertisedName>(1, "advertisedName"),
    };
    return table;
}
