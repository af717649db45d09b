#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"

// Asks the watch to advertise for migration to this phone; shouldCancel YES withdraws an earlier
// request.
class VXPBMigrationRequest : public WPRequest {
    KQ_CLASS(VXPBMigrationRequest, WPRequest)
    WP_MESSAGE_FACTORIES(VXPBMigrationRequest)

    void setShouldCancel(bool v) { _shouldCancel.set(v); }
    void setHasShouldCancel(bool v) { _shouldCancel.has = v; }
    bool hasShouldCancel() const { return _shouldCancel.has; }

    const WPFieldTable& fieldTable() const override;

    bool shouldCancel() const { return _shouldCancel.value; }

protected:
    VXPBMigrationRequest() = default;

private:
    WPOptional<bool> _shouldCancel;
};
