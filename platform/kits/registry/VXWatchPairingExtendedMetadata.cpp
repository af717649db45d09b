/*
 * Builds, archives, compares and prints a small record whose last field has three states: true,
 * false and unstated. Encoding and decoding share the three keys below, and the unstated state
 * travels as a missing key.
 */
#include "platform/kits/registry/VXWatchPairingExtendedMetadata.h"

#include <functional>

#include "platform/core/KQFormat.h"

KQ_REGISTER_SECURE_CODING(VXWatchPairingExtendedMetadata)

namespace {
// Archives are read back by these exact strings, so changing one makes data written earlier lose
// that field.
constexpr const char* kProductType = "productType";
constexpr const char* kChipID = "chipID";
constexpr const char* kPostFailsafeObliteration = "postFailsafeObliteration";
}  // namespace

std::shared_ptr<VXWatchPairingExtendedMetadata>
VXWatchPairingExtendedMetadata::initWithProductTypeChipIDPostFailsafeObliteration(
    std::string productType, uint32_t chipID, std::optional<bool> postFailsafeObliteration) {
    // The constructor is protected, out of reach of make_shared, hence the plain new.
    auto metadata = std::shared_ptr<VXWatchPairingExtendedMetadata>(new VXWatchPairingExtendedMetadata());
    metadata->productType_ = std::move(productType);
    metadata->chipID_ = chipID;
    metadata->postFailsafeObliteration_ = postFailsafeObliteration;
    return metadata;
}

std::shared_ptr<VXWatchPairingExtendedMetadata> VXWatchPairingExtendedMetadata::initWithCoder(KQCoder& coder) {
    auto metadata = std::shared_ptr<VXWatchPairingExtendedMetadata>(new VXWatchPairingExtendedMetadata());
    metadata->productType_ = coder.decodeObjectOfClassForKey(KQValueClasses::string(), kProductType).stringValue();
    const KQValue chipID = coder.decodeObjectOfClassForKey(KQValueClasses::number(), kChipID);
    // A missing or non-numeric chip ID becomes 0, which a reader cannot tell from an encoded 0.
    metadata->chipID_ = chipID.isNumber() ? static_cast<uint32_t>(chipID.unsignedValue()) : 0;
    const KQValue flag = coder.decodeObjectOfClassForKey(KQValueClasses::number(), kPostFailsafeObliteration);
    // Stays empty unless a number arrived, so a silent watch does not turn into one that answered
    // false.
    if (flag.isNumber()) metadata->postFailsafeObliteration_ = flag.boolValue();
    return metadata;
}

void VXWatchPairingExtendedMetadata::encodeWithCoder(KQCoder& coder) const {
    coder.encodeObjectForKey(KQValue(productType_), kProductType);
    coder.encodeObjectForKey(KQValue(uint64_t(chipID_)), kChipID);
    if (postFailsafeObliteration_) coder.encodeObjectForKey(KQValue(*postFailsafeObliteration_), kPostFailsafeObliteration);
}

std::string VXWatchPairingExtendedMetadata::description() const {
    return KQFormat("<VXWatchPairingExtendedMetadata productType=%@ chipID=%llu postFailsafeObliteration=%@>",
                    productType_, static_cast<unsigned long long>(chipID_),
                    std::string(!postFailsafeObliteration_ ? "(null)" : *postFailsafeObliteration_ ? "YES" : "NO"));
}

bool VXWatchPairingExtendedMetadata::isEqual(const KQObject& other) const {
    auto* metadata = dynamic_cast<const VXWatchPairingExtendedMetadata*>(&other);
    // Optionals compare by state first: unstated equals unstated but differs from false.
    return metadata && metadata->productType_ == productType_ && metadata->chipID_ == chipID_ &&
           metadata->postFailsafeObliteration_ == postFailsafeObliteration_;
}

// The flag is left out, so records that differ only there share a hash; equal records still hash
// alike, as they must.
uint64_t VXWatchPairingExtendedMetadata::hash() const { return std::hash<std::string>()(productType_) ^ chipID_; }
