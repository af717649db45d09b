#include "registry/devicelink/wire/VXPBBTMigrationChallengeWrite.h"

KQ_REGISTER_CLASS(VXPBBTMigrationChallengeWrite)

const WPFieldTable& VXPBBTMigrationChallengeWrite::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Bytes, &VXPBBTMigrationChallengeWrite::_challenge>(1, "challenge"),
        wpField<K::Bytes, &VXPBBTMigrationChallengeWrite::_encryptedPhoneName>(2, "encryptedPhoneName"),
    };
    return table;
}
