#pragma once

// Whether a watch whose highest pairing compatibility version is `version`
// can pair with this phone: at least the phone's minimum for its chip and at
// most the phone's maximum.

#include <cstdint>

bool _XKTIsPairingCompatible(int64_t version, int64_t chipID);
