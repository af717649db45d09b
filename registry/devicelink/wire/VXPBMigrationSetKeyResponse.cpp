#include "registry/devicelink/wire/VXPBMigrationSetKeyResponse.h"

KQ_REGISTER_CLASS(VXPBMigrationSetKeyResponse)

const WPFieldTable& VXPBMigrationSetKeyResponse::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Int32, &VXPBMigrationSetKeyResponse::_errorCode>(1, "errorCode"),
    };
    return table;
}
