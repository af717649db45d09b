#include "registry/devicelink/wire/VXPBBTMigrationCiphertext.h"

KQ_REGISTER_CLASS(VXPBBTMigrationCiphertext)

const WPFieldTable& VXPBBTMigrationCiphertext::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Bytes, &VXPBBTMigrationCiphertext::_salt>(1, "salt"),
        wpField<K::Bytes, &VXPBBTMigrationCiphertext::_ciphertext>(2, "ciphertext"),
    };
    return table;
}
