#pragma once

// Constants of the pairing pattern and of the decoder's fixed geometry. The
// watch's pattern generator must use the same values; later additions (chip
// index generators, the key record) belong here too.

#include <cstdint>

namespace PatternFormat {

// Chroma-to-signal projection: Q15 coefficients and offset that map neutral
// chroma (Cb = Cr = 128) to signal 128.
inline constexpr int16_t kSignalCoefficientU = 19631;
inline constexpr int16_t kSignalCoefficientV = 29009;
inline constexpr int16_t kSignalOffset = -62;

// Blocks: a detection patch and a reading view, both square.
inline constexpr uint32_t kPatchSize = 128;
inline constexpr uint32_t kPatchHalf = kPatchSize / 2;
inline constexpr uint32_t kViewSize = 480;
inline constexpr uint32_t kWarpTileSize = 16;
inline constexpr uint32_t kPatchTiles = kPatchSize / kWarpTileSize;
inline constexpr uint32_t kViewTiles = kViewSize / kWarpTileSize;
inline constexpr uint32_t kWarpBufferBytes = kViewSize * kViewSize;
inline constexpr uint32_t kScaleSlots = 4;

// Spectrum of a 128 x 128 census patch: vertical frequencies 0..64 kept.
inline constexpr uint32_t kSpectrumSize = 128;
inline constexpr uint32_t kSpectrumRows = kSpectrumSize / 2 + 1;

// Profile map scored by tiles of 8 rows x 16 angles.
inline constexpr uint32_t kProfileColumns = 160;

}  // namespace PatternFormat
