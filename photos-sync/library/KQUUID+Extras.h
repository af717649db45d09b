#pragma once

// UUIDs as their 16 raw bytes (category Extras).

#include <optional>

#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"

KQData KQUUIDUuidData(const KQUUID& uuid);
// None unless the data is exactly 16 bytes.
std::optional<KQUUID> KQUUIDUuidWithData(const KQData& data);
