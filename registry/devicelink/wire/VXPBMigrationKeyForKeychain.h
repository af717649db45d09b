#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"

// The keychain form of the migration key; never sent on the device link. keyVersion is a random
// positive number.
class VXPBMigrationKeyForKeychain : public WPCodable {
    KQ_CLASS(VXPBMigrationKeyForKeychain, WPCodable)
    WP_MESSAGE_FACTORIES(VXPBMigrationKeyForKeychain)

    bool hasKey() const { return _key.has_value(); }
    void setKeyVersion(int32_t v) { _keyVersion.set(v); }
    void setHasKeyVersion(bool v) { _keyVersion.has = v; }
    bool hasKeyVersion() const { return _keyVersion.has; }

    const WPFieldTable& fieldTable() const override;

    const std::optional<KQData>& key() const { return _key; }
    void setKey(std::optional<KQData> v) { _key = std::move(v); }
    int32_t keyVersion() const { return _keyVersion.value; }

protected:
    VXPBMigrationKeyForKeychain() = default;

private:
    std::optional<KQData> _key;
    WPOptional<int32_t> _keyVersion;
};
