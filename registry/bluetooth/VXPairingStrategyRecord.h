#pragma once

// The 6-byte pairing-strategy record a phone and a watch exchange over the
// pairing characteristic: a fixed 4-letter ASCII tag, the strategy byte and
// the style byte. Both sides share the tag; it is not a secret.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/KQValue.h"

enum class VXPairingStrategy : uint64_t { Unknown = 0, Simultaneous = 1, Sequential = 2 };
// 0 none, 1 out-of-band key, 2 passkey.
enum class VXTethraPairingStyle : uint64_t { None = 0, OOB = 1, Passkey = 2 };

inline constexpr char VXPairingStrategyRecordTag[] = "VXPS";
inline constexpr size_t VXPairingStrategyRecordLength = 6;

std::optional<std::string> VXStringFromPairingStrategy(uint64_t strategy);
// The low bytes of both values after the tag.
KQData VXDataFromPairingStrategyAndStyle(VXPairingStrategy strategy, VXTethraPairingStyle style);
// From the air: a record that is not 6 bytes or lacks the tag gives Unknown
// and None; a strategy or style byte other than 1 or 2 reads as 0.
VXPairingStrategy VXPairingStrategyFromDataAndStyle(const KQData& data, VXTethraPairingStyle* style);
