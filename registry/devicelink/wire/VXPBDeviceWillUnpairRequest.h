#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"

// Tells the peer it is about to be unpaired, and how. Senders set the three flags always, so a
// flag that is off travels as present with NO.
class VXPBDeviceWillUnpairRequest : public WPRequest {
    KQ_CLASS(VXPBDeviceWillUnpairRequest, WPRequest)
    WP_MESSAGE_FACTORIES(VXPBDeviceWillUnpairRequest)

    void setShouldObliterate(bool v) { _shouldObliterate.set(v); }
    void setHasShouldObliterate(bool v) { _shouldObliterate.has = v; }
    bool hasShouldObliterate() const { return _shouldObliterate.has; }
    void setPairingFailureCode(int32_t v) { _pairingFailureCode.set(v); }
    void setHasPairingFailureCode(bool v) { _pairingFailureCode.has = v; }
    bool hasPairingFailureCode() const { return _pairingFailureCode.has; }
    bool hasAbortReason() const { return _abortReason.has_value(); }
    void setShouldBrick(bool v) { _shouldBrick.set(v); }
    void setHasShouldBrick(bool v) { _shouldBrick.has = v; }
    bool hasShouldBrick() const { return _shouldBrick.has; }
    void setShouldPreserveESim(bool v) { _shouldPreserveESim.set(v); }
    void setHasShouldPreserveESim(bool v) { _shouldPreserveESim.has = v; }
    bool hasShouldPreserveESim() const { return _shouldPreserveESim.has; }

    const WPFieldTable& fieldTable() const override;

    const std::optional<std::string>& advertisedName() const { return _advertisedName; }
    void setAdvertisedName(std::optional<std::string> v) { _advertisedName = std::move(v); }
    bool shouldObliterate() const { return _shouldObliterate.value; }
    int32_t pairingFailureCode() const { return _pairingFailureCode.value; }
    const std::optional<std::string>& abortReason() const { return _abortReason; }
    void setAbortReason(std::optional<std::string> v) { _abortReason = std::move(v); }
    bool shouldBrick() const { return _shouldBrick.value; }
    bool shouldPreserveESim() const { return _shouldPreserveESim.value; }

protected:
    VXPBDeviceWillUnpairRequest() = default;

private:
    std::optional<std::string> _advertisedName;
    WPOptional<bool> _shouldObliterate;
    WPOptional<int32_t> _pairingFailureCode;
    std::optional<std::string> _abortReason;
    WPOptional<bool> _shouldBrick;
    WPOptional<bool> _shouldPreserveESim;
};
