#include "registry/devicelink/wire/VXPBMigrationResponse.h"

KQ_REGISTER_CLASS(VXPBMigrationResponse)

const WPFieldTable& VXPBMigrationResponse::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Int32, &VXPBMigrationResponse::_errorCode>(1, "errorCode"),
    };
    return table;
}
