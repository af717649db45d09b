#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"

// The watch's result of a migration request; absent reads 0.
class VXPBMigrationResponse : public WPCodable {
    KQ_CLASS(VXPBMigrationResponse, WPCodable)
    WP_MESSAGE_FACTORIES(VXPBMigrationResponse)

    void setErrorCode(int32_t v) { _errorCode.set(v); }
    void setHasErrorCode(bool v) { _errorCode.has = v; }
    bool hasErrorCode() const { return _errorCode.has; }

    const WPFieldTable& fieldTable() const override;

    int32_t errorCode() const { return _errorCode.value; }

protected:
    VXPBMigrationResponse() = default;

private:
    WPOptional<int32_t> _errorCode;
};
