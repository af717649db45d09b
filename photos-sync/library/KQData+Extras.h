#pragma once

// MD5 digests of data (category Extras) and the digest value type.

#include <array>
#include <cstdint>

#include "platform/core/KQValue.h"

struct ZIVAMD5Digest {
    std::array<uint8_t, 16> bytes{};
};

// RFC 1321 MD5 of the data's bytes.
ZIVAMD5Digest KQDataMd5sum(const KQData& data);
// The data's 16 bytes, else 16 zero bytes.
ZIVAMD5Digest ZIVAMD5DigestFromData(const KQData& data);
bool ZIVAMD5DigestsEqual(const ZIVAMD5Digest& a, const ZIVAMD5Digest& b);
