#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"

// Asks the peer for its complete set of properties.
class VXPBPropertyRequest : public WPRequest {
    KQ_CLASS(VXPBPropertyRequest, WPRequest)
    WP_MESSAGE_FACTORIES(VXPBPropertyRequest)

    const WPFieldTable& fieldTable() const override;

protected:
    VXPBPropertyRequest() = default;
};
