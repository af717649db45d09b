#pragma once

// What a watch tells about itself before it pairs: its product type, chip ID
// and whether it asks for obliteration after a failsafe. Crosses the
// registry connection, so it supports secure coding.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQObject.h"

class VXWatchPairingExtendedMetadata : public KQObject, public KQSecureCoding {
    KQ_CLASS(VXWatchPairingExtendedMetadata, KQObject)

public:
    static std::shared_ptr<VXWatchPairingExtendedMetadata> initWithProductTypeChipIDPostFailsafeObliteration(
        std::string productType, uint32_t chipID, std::optional<bool> postFailsafeObliteration);
    static std::shared_ptr<VXWatchPairingExtendedMetadata> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    static bool supportsSecureCoding() { return true; }

    const std::string& productType() const { return productType_; }
    uint32_t chipID() const { return chipID_; }
    // None: the watch did not say.
    const std::optional<bool>& postFailsafeObliteration() const { return postFailsafeObliteration_; }

    std::string description() const override;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;

protected:
    VXWatchPairingExtendedMetadata() = default;

private:
    std::string productType_;
    uint32_t chipID_ = 0;
    std::optional<bool> postFailsafeObliteration_;
};
