#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"

// Plaintext of the migration characteristic's value: the out-of-band key, the migration's
// challenge and, when errorCode is not 0, a refusal.
class VXPBBTMigrationOOBRead : public WPCodable {
    KQ_CLASS(VXPBBTMigrationOOBRead, WPCodable)
    WP_MESSAGE_FACTORIES(VXPBBTMigrationOOBRead)

    bool hasOobKey() const { return _oobKey.has_value(); }
    bool hasChallenge() const { return _challenge.has_value(); }
    void setErrorCode(int32_t v) { _errorCode.set(v); }
    void setHasErrorCode(bool v) { _errorCode.has = v; }
    bool hasErrorCode() const { return _errorCode.has; }
    void setErrorIsFatal(bool v) { _errorIsFatal.set(v); }
    void setHasErrorIsFatal(bool v) { _errorIsFatal.has = v; }
    bool hasErrorIsFatal() const { return _errorIsFatal.has; }

    const WPFieldTable& fieldTable() const override;

    const std::optional<KQData>& oobKey() const { return _oobKey; }
    void setOobKey(std::optional<KQData> v) { _oobKey = std::move(v); }
    const std::optional<KQData>& challenge() const { return _challenge; }
    void setChallenge(std::optional<KQData> v) { _challenge = std::move(v); }
    int32_t errorCode() const { return _errorCode.value; }
    bool errorIsFatal() const { return _errorIsFatal.value; }

protected:
    VXPBBTMigrationOOBRead() = default;

private:
    std::optional<KQData> _oobKey;
    std::optional<KQData> _challenge;
    WPOptional<int32_t> _errorCode;
    WPOptional<bool> _errorIsFatal;
};
