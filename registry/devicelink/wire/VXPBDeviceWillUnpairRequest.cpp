#include "registry/devicelink/wire/VXPBDeviceWillUnpairRequest.h"

KQ_REGISTER_CLASS(VXPBDeviceWillUnpairRequest)

const WPFieldTable& VXPBDeviceWillUnpairRequest::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::String, &VXPBDeviceWillUnpairRequest::_advertisedName>(1, "advertisedName", WPFieldRequired),
        wpField<K::Bool, &VXPBDeviceWillUnpairRequest::_shouldObliterate>(2, "shouldObliterate"),
        wpField<K::Int32, &VXPBDeviceWillUnpairRequest::_pairingFailureCode>(3, "pairingFailureCode"),
        wpField<K::String, &VXPBDeviceWillUnpairRequest::_abortReason>(4, "abortReason"),
        wpField<K::Bool, &VXPBDeviceWillUnpairRequest::_shouldBrick>(5, "shouldBrick"),
        wpField<K::Bool, &VXPBDeviceWillUnpairRequest::_shouldPreserveESim>(6, "shouldPreserveESim"),
    };
    return table;
}
