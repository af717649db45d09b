#pragma once

// Whether a watch whose highest pairing compatibility version is `version`
// can pair with this phone: at least the phone's minimum for its chip and at
// most the phone's maximum.

#include <cstdint>
#include <optional>

bool _XKTIsPairingCompatible(int64_t version, int64_t chipID);

// The same for the page that reads a watch's pairing code: the code's pairing
// version and the chip its metadata named (none: the phone's general minimum).
bool XKTIsPairingCompatible(uint64_t version, std::optional<int64_t> chipID);
