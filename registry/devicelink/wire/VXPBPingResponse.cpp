#include "registry/devicelink/wire/VXPBPingResponse.h"

KQ_REGISTER_CLASS(VXPBPingResponse)

const WPFieldTable& VXPBPingResponse::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Double, &VXPBPingResponse::_responseDate>(1, "responseDate"),
        wpField<K::Bytes, &VXPBPingResponse::_payload>(2, "payload"),
    };
    return table;
}
