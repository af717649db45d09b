#include "registry/devicelink/wire/VXPBPropertyRequest.h"

KQ_REGISTER_CLASS(VXPBPropertyRequest)

const WPFieldTable& VXPBPropertyRequest::fieldTable() const {
    // No fields: every field read is skipped, the encoding is empty.
    static const WPFieldTable table{};
    return table;
}
