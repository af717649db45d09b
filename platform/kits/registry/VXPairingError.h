#pragma once

#include <cstdint>
#include <string>

#include "platform/core/KQError.h"

inline constexpr const char* VXPairingErrorDomain = "com.orvane.veskaregistry.pairingerror";

// An error of the pairing error domain for `code`, described by the code's name.
KQErrorRef vxGetPairingError(int64_t code);
// "internalError" for 5 and so on; "missingError<code>" for a code without a name.
std::string VXPairingErrorCodeName(int64_t code);
