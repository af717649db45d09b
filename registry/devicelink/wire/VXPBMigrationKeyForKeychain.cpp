#include "registry/devicelink/wire/VXPBMigrationKeyForKeychain.h"

KQ_REGISTER_CLASS(VXPBMigrationKeyForKeychain)

const WPFieldTable& VXPBMigrationKeyForKeychain::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Bytes, &VXPBMigrationKeyForKeychain::_key>(1, "key"),
        wpField<K::Int32, &VXPBMigrationKeyForKeychain::_keyVersion>(2, "keyVersion"),
    };
    return table;
}
