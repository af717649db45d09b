#include "registry/devicelink/wire/VXPBPingRequest.h"

KQ_REGISTER_CLASS(VXPBPingRequest)

const WPFieldTable& VXPBPingRequest::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Int32, &VXPBPingRequest::_responseQLXPriority>(1, "responseQLXPriority"),
        wpField<K::Double, &VXPBPingRequest::_timeout>(2, "timeout"),
        wpField<K::Int32, &VXPBPingRequest::_pingType>(3, "pingType"),
        wpField<K::Bytes, &VXPBPingRequest::_payload>(4, "payload"),
    };
    return table;
}
