#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"

// Hands the watch the migration key and the version of its key record.
class VXPBMigrationSetKeyRequest : public WPRequest {
    KQ_CLASS(VXPBMigrationSetKeyRequest, WPRequest)
    WP_MESSAGE_FACTORIES(VXPBMigrationSetKeyRequest)

    bool hasKey() const { return _key.has_value(); }
    void setRevision(int32_t v) { _revision.set(v); }
    void setHasRevision(bool v) { _revision.has = v; }
    bool hasRevision() const { return _revision.has; }

    const WPFieldTable& fieldTable() const override;

    const std::optional<KQData>& key() const { return _key; }
    void setKey(std::optional<KQData> v) { _key = std::move(v); }
    int32_t revision() const { return _revision.value; }

protected:
    VXPBMigrationSetKeyRequest() = default;

private:
    std::optional<KQData> _key;
    WPOptional<int32_t> _revision;
};
