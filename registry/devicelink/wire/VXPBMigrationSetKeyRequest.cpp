#include "registry/devicelink/wire/VXPBMigrationSetKeyRequest.h"

KQ_REGISTER_CLASS(VXPBMigrationSetKeyRequest)

const WPFieldTable& VXPBMigrationSetKeyRequest::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Bytes, &VXPBMigrationSetKeyRequest::_key>(1, "key"),
        wpField<K::Int32, &VXPBMigrationSetKeyRequest::_revision>(2, "revision"),
    };
    return table;
}
