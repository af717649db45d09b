#pragma once

// The stream cipher of sealed payloads: AES-256 in counter mode under the
// fixed initial counter block, 16384 bytes at a time. The same run encrypts
// and decrypts. Answers 0, or -36 when the output takes no bytes or fails
// (also when the cipher cannot be set up).

#include <cstdint>

#include "platform/security/KQByteStream.h"

inline constexpr int KWCryptStreamIOError = -36;
inline constexpr size_t KWCryptStreamChunkLength = 16384;

int KWCryptStream(KQInputStream& input, KQOutputStream& output, const uint8_t* key32);
