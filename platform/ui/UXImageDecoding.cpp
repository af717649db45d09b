/*
 * Screens PNG bytes by size, signature and header dimensions, and passes them on for decoding only
 * when each check holds.
 */
#include "platform/ui/UXImageDecoding.h"

#include <cstring>

namespace {

// Each high byte is widened before shifting, as a promoted int could overflow at 24 bits. Bytes 0,
// 0, 1, 0 give 256.
uint32_t bigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

}  // namespace

UXImageRef UXImageWithCheckedDataScale(const std::vector<uint8_t>& data, double scale) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Signature, then the first chunk, which must be a 13-byte IHDR.
    if (data.size() > UXImageDecodingMaxDataLength || data.size() < 8 + 8 + 13) return nullptr;
    if (std::memcmp(data.data(), signature, 8) != 0) return nullptr;
    if (bigEndian32(data.data() + 8) != 13 || std::memcmp(data.data() + 12, "IHDR", 4) != 0) return nullptr;
    // The length check above guarantees 29 bytes, so these reads, ending at offset 23, stay inside
    // the data.
    const uint32_t width = bigEndian32(data.data() + 16), height = bigEndian32(data.data() + 20);
    if (width == 0 || height == 0 || width > UXImageDecodingMaxDimension || height > UXImageDecodingMaxDimension) return nullptr;
    return UXImage::imageWithDataScale(data, scale);
}
