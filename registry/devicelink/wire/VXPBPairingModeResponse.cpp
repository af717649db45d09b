#include "registry/devicelink/wire/VXPBPairingModeResponse.h"

KQ_REGISTER_CLASS(VXPBPairingModeResponse)

const WPFieldTable& VXPBPairingModeResponse::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Bool, &VXPBPairingModeResponse::_success>(1, "success"),
    };
    return table;
}
