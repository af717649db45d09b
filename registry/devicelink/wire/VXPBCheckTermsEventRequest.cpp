#include "registry/devicelink/wire/VXPBCheckTermsEventRequest.h"

KQ_REGISTER_CLASS(VXPBCheckTermsEventRequest)

const WPFieldTable& VXPBCheckTermsEventRequest::fieldTable() const {
    using K = WPFieldKind;
    static const WPFieldTable table{
        wpField<K::Message, &VXPBCheckTermsEventRequest::_event>(1, "event"),
    };
    return table;
}
