#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"

// The responder's clock (seconds since 2001-01-01 UTC) when it answered a ping, with filler up to
// the request's size.
class VXPBPingResponse : public WPCodable {
    KQ_CLASS(VXPBPingResponse, WPCodable)
    WP_MESSAGE_FACTORIES(VXPBPingResponse)

    bool hasPayload() const { return _payload.has_value(); }

    const WPFieldTable& fieldTable() const override;

    double responseDate() const { return _responseDate; }
    void setResponseDate(double v) { _responseDate = v; }
    const std::optional<KQData>& payload() const { return _payload; }
    void setPayload(std::optional<KQData> v) { _payload = std::move(v); }

protected:
    VXPBPingResponse() = default;

private:
    double _responseDate = 0;
    std::optional<KQData> _payload;
};
