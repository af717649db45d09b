#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"
#include "registry/devicelink/wire/VXPBKQError.h"

// Answer to a check-terms request. The responder always sets acknowledged; error is absent on
// success.
class VXPBCheckTermsEventResponse : public WPCodable {
    KQ_CLASS(VXPBCheckTermsEventResponse, WPCodable)
    WP_MESSAGE_FACTORIES(VXPBCheckTermsEventResponse)

    void setAcknowledged(bool v) { _acknowledged.set(v); }
    void setHasAcknowledged(bool v) { _acknowledged.has = v; }
    bool hasAcknowledged() const { return _acknowledged.has; }
    bool hasError() const { return _error != nullptr; }

    const WPFieldTable& fieldTable() const override;

    bool acknowledged() const { return _acknowledged.value; }
    const std::shared_ptr<VXPBKQError>& error() const { return _error; }
    void setError(std::shared_ptr<VXPBKQError> v) { _error = std::move(v); }

protected:
    VXPBCheckTermsEventResponse() = default;

private:
    WPOptional<bool> _acknowledged;
    std::shared_ptr<VXPBKQError> _error;
};
