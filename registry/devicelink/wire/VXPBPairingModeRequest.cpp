#include "registry/devicelink/wire/VXPBPairingModeRequest.h"

KQ_REGISTER_CLASS(VXPBPairingModeRequest)

const WPFieldTable& VXPBPairingModeRequest::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Int32, &VXPBPairingModeRequest::_pairingMode>(1, "pairingMode"),
        wpField<K::Int32, &VXPBPairingModeRequest::_phonePairingProtocolVersionMax>(2, "phonePairingProtocolVersionMax"),
        wpField<K::Int32, &VXPBPairingModeRequest::_watchPairingProtocolVersion>(3, "watchPairingProtocolVersion"),
        wpField<K::Int32, &VXPBPairingModeRequest::_phonePairingProtocolVersionMin>(4, "phonePairingProtocolVersionMin"),
    };
    return table;
}
