#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"

// Plaintext written to the migration characteristic: the echoed challenge and the phone's name,
// sealed on its own (absent when the name is not available).
class VXPBBTMigrationChallengeWrite : public WPCodable {
    KQ_CLASS(VXPBBTMigrationChallengeWrite, WPCodable)
    WP_MESSAGE_FACTORIES(VXPBBTMigrationChallengeWrite)

    bool hasChallenge() const { return _challenge.has_value(); }
    bool hasEncryptedPhoneName() const { return _encryptedPhoneName.has_value(); }

    const WPFieldTable& fieldTable() const override;

    const std::optional<KQData>& challenge() const { return _challenge; }
    void setChallenge(std::optional<KQData> v) { _challenge = std::move(v); }
    const std::optional<KQData>& encryptedPhoneName() const { return _encryptedPhoneName; }
    void setEncryptedPhoneName(std::optional<KQData> v) { _encryptedPhoneName = std::move(v); }

protected:
    VXPBBTMigrationChallengeWrite() = default;

private:
    std::optional<KQData> _challenge;
    std::optional<KQData> _encryptedPhoneName;
};
