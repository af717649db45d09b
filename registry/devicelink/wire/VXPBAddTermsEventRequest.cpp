#include "registry/devicelink/wire/VXPBAddTermsEventRequest.h"

KQ_REGISTER_CLASS(VXPBAddTermsEventRequest)

const WPFieldTable& VXPBAddTermsEventRequest::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Message, &VXPBAddTermsEventRequest::_event>(1, "event"),
    };
    return table;
}
