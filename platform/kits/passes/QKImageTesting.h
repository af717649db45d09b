#pragma once

// Test face of the pass images: PNG data of a picture that is transparent but
// for one opaque rectangle, and the pixel size of PNG data.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "platform/core/KQValue.h"
#include "platform/fs/KQBitmapStore.h"
#include "platform/ui/UXGraphics.h"

inline KQData QKTestPNG(uint32_t width, uint32_t height, uint32_t left = 0, uint32_t top = 0, uint32_t right = ~0u,
                        uint32_t bottom = ~0u) {
    auto bitmap = std::make_shared<KQBitmap>();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->pixels.assign(size_t(width) * height * 4, 0);
    const uint32_t opaque = 0xff336699;
    for (uint32_t y = top; y < std::min(bottom, height); ++y)
        for (uint32_t x = left; x < std::min(right, width); ++x)
            std::memcpy(bitmap->pixels.data() + (size_t(y) * width + x) * 4, &opaque, 4);
    return UXImagePNGRepresentation(UXImage::imageWithBitmap(bitmap)).value_or(KQData{});
}

inline std::optional<std::pair<uint32_t, uint32_t>> QKTestPNGPixelSize(const std::optional<KQData>& data) {
    UXImageRef image = data ? UXImage::imageWithDataScale(*data, 1) : nullptr;
    if (!image || !image->bitmap()) return std::nullopt;
    return std::pair{image->bitmap()->width, image->bitmap()->height};
}
