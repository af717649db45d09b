#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"

// Extended pairing metadata of the device that serves it, read over Bluetooth before pairing.
class VXPBWatchPairingExtendedMetadata : public WPCodable {
    KQ_CLASS(VXPBWatchPairingExtendedMetadata, WPCodable)
    WP_MESSAGE_FACTORIES(VXPBWatchPairingExtendedMetadata)

    bool hasProductType() const { return _productType.has_value(); }
    void setChipID(int32_t v) { _chipID.set(v); }
    void setHasChipID(bool v) { _chipID.has = v; }
    bool hasChipID() const { return _chipID.has; }
    void setPostFailsafeObliteration(bool v) { _postFailsafeObliteration.set(v); }
    void setHasPostFailsafeObliteration(bool v) { _postFailsafeObliteration.has = v; }
    bool hasPostFailsafeObliteration() const { return _postFailsafeObliteration.has; }

    const WPFieldTable& fieldTable() const override;

    const std::optional<std::string>& productType() const { return _productType; }
    void setProductType(std::optional<std::string> v) { _productType = std::move(v); }
    int32_t chipID() const { return _chipID.value; }
    bool postFailsafeObliteration() const { return _postFailsafeObliteration.value; }

protected:
    VXPBWatchPairingExtendedMetadata() = default;

private:
    std::optional<std::string> _productType;
    WPOptional<int32_t> _chipID;
    WPOptional<bool> _postFailsafeObliteration;
};
