#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"

// Measures the device link. The payload is random filler that brings the message up to a requested
// size.
class VXPBPingRequest : public WPRequest {
    KQ_CLASS(VXPBPingRequest, WPRequest)
    WP_MESSAGE_FACTORIES(VXPBPingRequest)

    bool hasPayload() const { return _payload.has_value(); }

    const WPFieldTable& fieldTable() const override;

    int32_t responseQLXPriority() const { return _responseQLXPriority; }
    void setResponseQLXPriority(int32_t v) { _responseQLXPriority = v; }
    double timeout() const { return _timeout; }
    void setTimeout(double v) { _timeout = v; }
    int32_t pingType() const { return _pingType; }
    void setPingType(int32_t v) { _pingType = v; }
    const std::optional<KQData>& payload() const { return _payload; }
    void setPayload(std::optional<KQData> v) { _payload = std::move(v); }

protected:
    VXPBPingRequest() = default;

private:
    int32_t _responseQLXPriority = 0;
    double _timeout = 0;
    int32_t _pingType = 0;
    std::optional<KQData> _payload;
};
