#include "registry/devicelink/wire/VXPBMigrationRequest.h"

KQ_REGISTER_CLASS(VXPBMigrationRequest)

const WPFieldTable& VXPBMigrationRequest::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Bool, &VXPBMigrationRequest::_shouldCancel>(1, "shouldCancel"),
    };
    return table;
}
