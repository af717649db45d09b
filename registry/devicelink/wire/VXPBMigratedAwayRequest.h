#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"

// Names a watch that has moved to another phone.
class VXPBMigratedAwayRequest : public WPRequest {
    KQ_CLASS(VXPBMigratedAwayRequest, WPRequest)
    WP_MESSAGE_FACTORIES(VXPBMigratedAwayRequest)

    bool hasAdvertisedName() const { return _advertisedName.has_value(); }

    const WPFieldTable& fieldTable() const override;

    const std::optional<std::string>& advertisedName() const { return _advertisedName; }
    void setAdvertisedName(std::optional<std::string> v) { _advertisedName = std::move(v); }

protected:
    VXPBMigratedAwayRequest() = default;

private:
    std::optional<std::string> _advertisedName;
};
