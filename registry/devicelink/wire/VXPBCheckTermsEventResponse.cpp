#include "registry/devicelink/wire/VXPBCheckTermsEventResponse.h"

KQ_REGISTER_CLASS(VXPBCheckTermsEventResponse)

const WPFieldTable& VXPBCheckTermsEventResponse::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Bool, &VXPBCheckTermsEventResponse::_acknowledged>(1, "acknowledged"),
        wpField<K::Message, &VXPBCheckTermsEventResponse::_error>(2, "error"),
    };
    return table;
}
