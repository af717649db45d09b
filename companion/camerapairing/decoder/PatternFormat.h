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

// The built-in scrambling key record: a 4-character tag, the sequence's bit
// count (little-endian 32 bits) and the 1024-bit sequence, most significant
// bit of each byte first. Soft symbol j is negated where sequence bit j is 1.
inline constexpr uint32_t kKeyRecordBytes = 136;
inline constexpr uint32_t kKeySequenceOffset = 8;
inline constexpr uint8_t kKeyRecord[kKeyRecordBytes] = {
    'H', 'C', 'P', '1', 0x00, 0x04, 0x00, 0x00,
    0x0B, 0x02, 0xE5, 0x36, 0xA1, 0x4E, 0xD6, 0x1A, 0xB0, 0x49, 0xB8, 0x56, 0xAD, 0xD6, 0x3F, 0xFC,
    0x7D, 0x55, 0x6B, 0xC8, 0x6D, 0x9A, 0x9C, 0x82, 0xED, 0xC1, 0xCD, 0x69, 0x69, 0x98, 0x6C, 0x34,
    0x78, 0x7F, 0xD0, 0xC0, 0x73, 0xE7, 0x26, 0x0C, 0x56, 0x48, 0x94, 0xE0, 0x2F, 0x9A, 0xC4, 0xED,
    0x41, 0xA8, 0x1E, 0xE0, 0x38, 0x49, 0x2A, 0x4E, 0xFD, 0x2A, 0x10, 0x30, 0x6D, 0x86, 0xA0, 0x2E,
    0x63, 0x32, 0x79, 0xD2, 0xFA, 0x78, 0xFB, 0x9C, 0x9E, 0x87, 0xFF, 0xC2, 0xAD, 0xB3, 0x18, 0x33,
    0xD9, 0x35, 0x35, 0x5B, 0x2D, 0xC8, 0xF4, 0x71, 0x86, 0x23, 0xA7, 0x71, 0xB7, 0x64, 0xCE, 0x50,
    0xBB, 0x85, 0x37, 0x1F, 0xF6, 0x5A, 0xEB, 0xE9, 0x7B, 0x77, 0xC3, 0xBB, 0x76, 0xF5, 0x39, 0x06,
    0x53, 0xF3, 0xDE, 0xD0, 0x5E, 0x6F, 0x21, 0x44, 0x42, 0xBE, 0x06, 0xD8, 0xE6, 0x6C, 0xBE, 0xB3};

// The payload: 110 bytes and their CRC-32, carried by mode-10 blocks of 15
// coded bytes each, 32 block indices.
inline constexpr uint32_t kPayloadBytes = 110;
inline constexpr uint32_t kSourceBytes = 114;
inline constexpr uint32_t kCodedBytesPerBlock = 15;
inline constexpr uint32_t kPayloadBlockIndices = 32;
inline constexpr uint32_t kPayloadMode = 10;

}  // namespace PatternFormat
