/*
 * Converts strategy and style values to and from their 6-byte record and gives a strategy its
 * name; the writer packs the low bytes it is given, while the reader checks length and tag and
 * maps unknown bytes to 0.
 */
#include "registry/bluetooth/VXPairingStrategyRecord.h"

#include <cstring>

namespace {
// sizeof counts the closing NUL: 5 - 1 = 4 letters, and two value bytes make the 6 asserted below.
constexpr size_t kTagLength = sizeof(VXPairingStrategyRecordTag) - 1;
static_assert(kTagLength + 2 == VXPairingStrategyRecordLength);
}  // namespace

std::optional<std::string> VXStringFromPairingStrategy(uint64_t strategy) {
    switch (strategy) {
        case 0:
            return "VXPairingStrategyUnknown";
        case 1:
            return "VXPairingStrategySimultaneous";
        case 2:
            return "VXPairingStrategySequential";
        default:
            return std::nullopt;
    }
}

KQData VXDataFromPairingStrategyAndStyle(VXPairingStrategy strategy, VXTethraPairingStyle style) {
    KQData data(VXPairingStrategyRecordTag, VXPairingStrategyRecordTag + kTagLength);
    data.push_back(static_cast<uint8_t>(static_cast<uint64_t>(strategy) & 0xFF));
    data.push_back(static_cast<uint8_t>(static_cast<uint64_t>(style) & 0xFF));
    return data;
}

VXPairingStrategy VXPairingStrategyFromDataAndStyle(const KQData& data, VXTethraPairingStyle* style) {
    // Set first, so a refused record leaves None instead of the caller's old value; a null pointer
    // means the style is not wanted.
    if (style) *style = VXTethraPairingStyle::None;
    if (data.size() != VXPairingStrategyRecordLength ||
        std::memcmp(data.data(), VXPairingStrategyRecordTag, kTagLength) != 0)
        return VXPairingStrategy::Unknown;
    const uint8_t strategy = data[kTagLength];
    const uint8_t styleByte = data[kTagLength + 1];
    if (style && (styleByte == 1 || styleByte == 2)) *style = static_cast<VXTethraPairingStyle>(styleByte);
    return strategy == 1 || strategy == 2 ? static_cast<VXPairingStrategy>(strategy) : VXPairingStrategy::Unknown;
}
