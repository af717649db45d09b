#pragma once

// Gzip (RFC 1952) output: zlib deflate with window bits 31, default level,
// memory level 8 and the default strategy, the input given at once.

#include <optional>

#include "platform/core/KQValue.h"

// nullopt when the compressor cannot start or fails.
std::optional<KQData> KQGzipCompress(const KQData& input);
// Test face: the next start of the compressor fails.
void KQGzipFailNextStartForTesting();
