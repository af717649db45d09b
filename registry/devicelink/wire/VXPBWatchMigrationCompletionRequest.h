#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"

// Reports how migration ended on the sender's side: status 0 (or absent) is success, anything else
// a failure.
class VXPBWatchMigrationCompletionRequest : public WPRequest {
    KQ_CLASS(VXPBWatchMigrationCompletionRequest, WPRequest)
    WP_MESSAGE_FACTORIES(VXPBWatchMigrationCompletionRequest)

    void setStatus(int32_t v) { _status.set(v); }
    void setHasStatus(bool v) { _status.has = v; }
    bool hasStatus() const { return _status.has; }

    const WPFieldTable& fieldTable() const override;

    int32_t status() const { return _status.value; }

protected:
    VXPBWatchMigrationCompletionRequest() = default;

private:
    WPOptional<int32_t> _status;
};
