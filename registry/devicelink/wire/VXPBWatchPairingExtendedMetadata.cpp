#include "registry/devicelink/wire/VXPBWatchPairingExtendedMetadata.h"

KQ_REGISTER_CLASS(VXPBWatchPairingExtendedMetadata)

const WPFieldTable& VXPBWatchPairingExtendedMetadata::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::String, &VXPBWatchPairingExtendedMetadata::_productType>(1, "productType"),
        wpField<K::Int32, &VXPBWatchPairingExtendedMetadata::_chipID>(2, "chipID"),
        wpField<K::Bool, &VXPBWatchPairingExtendedMetadata::_postFailsafeObliteration>(3, "postFailsafeObliteration"),
    };
    return table;
}
