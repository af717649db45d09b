#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"
#include "registry/devicelink/wire/VXPBKQError.h"

// Answer to an add-terms request; error is absent on success.
class VXPBAddTermsEventResponse : public WPCodable {
    KQ_CLASS(VXPBAddTermsEventResponse, WPCodable)
    WP_MESSAGE_FACTORIES(VXPBAddTermsEventResponse)

    bool hasError() const { return _error != nullptr; }

    const WPFieldTable& fieldTable() const override;

    const std::shared_ptr<VXPBKQError>& error() const { return _error; }
    void setError(std::shared_ptr<VXPBKQError> v) { _error = std::move(v); }

protected:
    VXPBAddTermsEventResponse() = default;

private:
    std::shared_ptr<VXPBKQError> _error;
};
