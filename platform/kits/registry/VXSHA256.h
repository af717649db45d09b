#pragma once

#include "platform/core/KQValue.h"

// The SHA-256 digest of the bytes (32 bytes).
KQData VXSHA256(const KQData& data);
