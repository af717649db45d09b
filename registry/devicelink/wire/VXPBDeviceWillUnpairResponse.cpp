#include "registry/devicelink/wire/VXPBDeviceWillUnpairResponse.h"

KQ_REGISTER_CLASS(VXPBDeviceWillUnpairResponse)

const WPFieldTable& VXPBDeviceWillUnpairResponse::fieldTable() const {
    // No fields: every field read is skipped, the encoding is empty.
    static const WPFieldTable table{};
    return table;
}
