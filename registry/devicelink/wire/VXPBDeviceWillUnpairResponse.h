#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"

// Acknowledges a will-unpair request; it carries nothing.
class VXPBDeviceWillUnpairResponse : public WPCodable {
    KQ_CLASS(VXPBDeviceWillUnpairResponse, WPCodable)
    WP_MESSAGE_FACTORIES(VXPBDeviceWillUnpairResponse)

    const WPFieldTable& fieldTable() const override;

protected:
    VXPBDeviceWillUnpairResponse() = default;
};
