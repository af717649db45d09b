#include "registry/devicelink/wire/VXPBAddTermsEventResponse.h"

KQ_REGISTER_CLASS(VXPBAddTermsEventResponse)

const WPFieldTable& VXPBAddTermsEventResponse::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Message, &VXPBAddTermsEventResponse::_error>(1, "error"),
    };
    return table;
}
