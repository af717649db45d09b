#pragma once

#include <cstdint>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"

inline constexpr const char* VXPairingErrorDomain = "com.orvane.veskaregistry.pairingerror";

// An error of the pairing error domain for `code`, described by the code's name.
KQErrorRef vxGetPairingError(int64_t code);
// "internalError" for 5 and so on; "missingError<code>" for a code without a name.
std::string VXPairingErrorCodeName(int64_t code);
// The code of a recorded pairing error: the daemon stores the error itself; a bare code is taken too. 0: none.
int64_t VXPairingErrorCode(const KQValue& value);
