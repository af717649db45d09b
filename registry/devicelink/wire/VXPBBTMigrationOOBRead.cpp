#include "registry/devicelink/wire/VXPBBTMigrationOOBRead.h"

KQ_REGISTER_CLASS(VXPBBTMigrationOOBRead)

const WPFieldTable& VXPBBTMigrationOOBRead::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Bytes, &VXPBBTMigrationOOBRead::_oobKey>(1, "oobKey"),
        wpField<K::Bytes, &VXPBBTMigrationOOBRead::_challenge>(2, "challenge"),
        wpField<K::Int32, &VXPBBTMigrationOOBRead::_errorCode>(3, "errorCode"),
        wpField<K::Bool, &VXPBBTMigrationOOBRead::_errorIsFatal>(4, "errorIsFatal"),
    };
    return table;
}
