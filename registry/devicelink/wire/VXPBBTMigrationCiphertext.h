#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"

// Envelope of a payload sealed with the migration key: a fresh salt per sealing and the
// ciphertext.
class VXPBBTMigrationCiphertext : public WPCodable {
    KQ_CLASS(VXPBBTMigrationCiphertext, WPCodable)
    WP_MESSAGE_FACTORIES(VXPBBTMigrationCiphertext)

    bool hasSalt() const { return _salt.has_value(); }
    bool hasCiphertext() const { return _ciphertext.has_value(); }

    const WPFieldTable& fieldTable() const override;

    const std::optional<KQData>& salt() const { return _salt; }
    void setSalt(std::optional<KQData> v) { _salt = std::move(v); }
    const std::optional<KQData>& ciphertext() const { return _ciphertext; }
    void setCiphertext(std::optional<KQData> v) { _ciphertext = std::move(v); }

protected:
    VXPBBTMigrationCiphertext() = default;

private:
    std::optional<KQData> _salt;
    std::optional<KQData> _ciphertext;
};
