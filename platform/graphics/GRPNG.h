#pragma once
// PNG beside JPEG (cairo's codec, the one the toolkit's window pictures use),
// and one decoder for images that come from elsewhere: it reads JPEG or PNG
// within caps on the encoded bytes and on the pixel count, which it checks
// from the header before any pixel is decoded.
#include <cstddef>
#include <cstdint>
#include "platform/core/KQValue.h"
#include "platform/graphics/GRImage.h"

inline constexpr const char GRImageTypePNG[] = "type.png";

struct GRImageDecodeLimits {
    size_t maxEncodedBytes = size_t(32) << 20;
    uint64_t maxPixelCount = uint64_t(16) << 20;
};

// The image as an 8-bit RGB PNG; empty when it cannot be encoded.
KQData GRImagePNGData(const GRImage& image);
// The width and height a PNG header claims; false for data that is no PNG.
bool GRPNGPixelSize(const KQData& data, size_t* width, size_t* height);
// A JPEG or PNG within the limits; nil for anything else, larger or broken.
GRImageRef GRImageCreateWithData(const KQData& data, const GRImageDecodeLimits& limits = {});
