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

// The 64 pilot tones of every block: template frequency (x, y) in mirrored
// pairs (x, y), (-x, y), and reference phases in units of 2 pi / 65536.
inline constexpr uint32_t kPilotTones = 64;
inline constexpr int8_t kPilotToneFrequencies[kPilotTones][2] = {
    {4, 50},  {-4, 50},  {4, 30},  {-4, 30},  {6, 34},  {-6, 34},  {6, 22},  {-6, 22},  {9, 28},  {-9, 28},
    {9, 40},  {-9, 40},  {11, 24}, {-11, 24}, {16, 31}, {-16, 31}, {15, 37}, {-15, 37}, {18, 14}, {-18, 14},
    {19, 23}, {-19, 23}, {17, 45}, {-17, 45}, {22, 8},  {-22, 8},  {21, 27}, {-21, 27}, {21, 33}, {-21, 33},
    {22, 38}, {-22, 38}, {26, 15}, {-26, 15}, {26, 26}, {-26, 26}, {30, 14}, {-30, 14}, {31, 20}, {-31, 20},
    {29, 32}, {-29, 32}, {32, 7},  {-32, 7},  {33, 28}, {-33, 28}, {32, 46}, {-32, 46}, {36, 33}, {-36, 33},
    {38, 12}, {-38, 12}, {39, 16}, {-39, 16}, {42, 5},  {-42, 5},  {45, 8},  {-45, 8},  {42, 22}, {-42, 22},
    {48, 13}, {-48, 13}, {45, 32}, {-45, 32}};
inline constexpr uint16_t kPilotTonePhases[kPilotTones] = {
    27697, 1787,  6,     8274,  50418, 12461, 57462, 13474, 35422, 15792, 3700,  9363,  50505, 20681, 20171, 20315,
    3416,  26517, 25621, 15465, 41609, 3784,  43383, 9158,  6757,  4274,  35283, 18815, 64500, 10745, 5387,  24169,
    51230, 14126, 42245, 6578,  47836, 26665, 6198,  25828, 14160, 11609, 64907, 18578, 1481,  29171, 45519, 14210,
    15304, 5515,  45268, 15969, 29282, 26789, 46255, 11659, 26241, 9941,  16309, 1341,  61325, 26855, 22629, 10960};

// The data tile: 128 x 128 chips, each sent to one of 1024 soft symbols.
inline constexpr uint32_t kTileChips = 128;
inline constexpr uint32_t kSoftSymbols = 1024;

// Chip index generators: two pairs of 12-bit Galois shift registers (pair A
// for entries 1..8190, pair B for 8193..16382; within a pair the registers
// take turns every 64 entries). Primitive feedback polynomials, so that every
// register runs its full period of 4095 values over its 4095 entries and each
// soft symbol gets exactly 16 chips, 8 of each polarity.
inline constexpr uint16_t kChipIndexPolynomials[4] = {0x1053, 0x1099, 0x1185, 0x1407};
inline constexpr uint16_t kChipIndexStarts[4] = {0x001, 0x5A5, 0xACE, 0x3C3};

}  // namespace PatternFormat
