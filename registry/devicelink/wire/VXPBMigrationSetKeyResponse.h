#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"

// The watch's result of taking the migration key; absent reads 0.
class VXPBMigrationSetKeyResponse : public WPCodable {
    KQ_CLASS(VXPBMigrationSetKeyResponse, WPCodable)
    WP_MESSAGE_FACTORIES(VXPBMigrationSetKeyResponse)

    void setErrorCode(int32_t v) { _errorCode.set(v); }
    void setHasErrorCode(bool v) { _errorCode.has = v; }
    bool hasErrorCode() const { return _errorCode.has; }

    const WPFieldTable& fieldTable() const override;

    int32_t errorCode() const { return _errorCode.value; }

protected:
    VXPBMigrationSetKeyResponse() = default;

private:
    WPOptional<int32_t> _errorCode;
};
