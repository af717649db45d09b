#pragma once

// Keyed message digests.

#include <optional>

#include "platform/core/KQValue.h"

// The 20-byte HMAC-SHA1 of `data` under `key`; nullopt when the digest fails.
std::optional<KQData> KQHMACSHA1(const KQData& key, const KQData& data);
