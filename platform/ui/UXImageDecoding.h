#pragma once

// Decoding image bytes that come from outside (a download, another
// process): the PNG header is read first and an image whose data or pixel
// count is out of bounds is refused before anything is decoded.

#include <cstdint>
#include <vector>

#include "platform/ui/UXGraphics.h"

inline constexpr size_t UXImageDecodingMaxDataLength = 8 * 1024 * 1024;
inline constexpr uint32_t UXImageDecodingMaxDimension = 4096;

// nullptr for no PNG, a damaged header, more than UXImageDecodingMaxDataLength
// bytes, or a side of 0 or above UXImageDecodingMaxDimension pixels.
UXImageRef UXImageWithCheckedDataScale(const std::vector<uint8_t>& data, double scale);
