#pragma once

// Stateless image and fixed-point helpers of the decoder's inner loops: the
// census filter, the tiled perspective warper, the phase approximation, the
// candidate sums of the position search and the parabolic peak offset.

#include <cstdint>

// Eight signed Q20 coefficients h00 h01 h02 h10 h11 h12 h20 h21 (h22 = 1): the
// output point (u, v) samples the source at ((h00 u + h01 v + h02) / w,
// (h10 u + h11 v + h12) / w) with w = 1 + h20 u + h21 v.
struct BlockHomography {
    int32_t h[8];
};

inline constexpr uint32_t kCandidatePairs = 112;

// Each pixel gets the sum over its neighbours inside the image of sign(p - q):
// values -8..8. Output rows are `width` bytes apart.
void CensusFilter(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, int8_t* out);

// Fills a (16 T) x (16 T) output by bilinear sampling of the source through the
// homography. A zero h20 takes the row path; a zero h21 with a non-zero h20 the
// column path, whose output is turned by a quarter turn (output column u, row v
// lands in buffer row 16 T - 1 - u, column v). A tile whose samples would need
// a pixel outside the source is set to 0. Returns false, writing nothing, when
// both perspective terms are non-zero.
bool WarpTiles(const uint8_t* src, uint16_t srcStride, uint32_t srcRows, uint32_t srcColumns, uint8_t* dst,
               uint32_t dstStride, const BlockHomography& homography, uint32_t tiles);

// atan(y / x) for |y| <= |x| in units of 2 pi / 65536; the caller picks the
// octant. x = 0 gives 0.
uint16_t PhaseOfRatio(int32_t x, int32_t y);

// For each of the 112 candidate pairs (U, V) the four sums over the tones of
// the circular distances between each tone's phase and U x + V y (mod 256), for
// (U, V), (U + 128, V), (U, V + 128) and (U + 128, V + 128); modulo 65536.
void CandidateSums(const int8_t* toneX, const int8_t* toneY, uint32_t toneCount, const uint8_t* phases,
                   const uint8_t* uCandidates, const uint8_t* vCandidates, uint16_t* sums);

// Q15 offset of the vertex of the parabola through (-1, a), (0, b), (1, c)
// from the middle point; a, b, c not negative.
int32_t ParabolicOffset(int32_t a, int32_t b, int32_t c);

// The 36 x 36 bilinear samples of a cell (stride 48 in `out`): sample (r, c)
// at the Q20 view position (rowX + c A - r B, rowY + c B + r A), rounding half
// already added, from every `pixelStep`-th byte of a view `columns` wide (the
// second byte of each pair for a step of 2). Every position and its lower-right
// neighbour must lie inside the view.
inline constexpr uint32_t kSampleGridSize = 36;
inline constexpr uint32_t kSampleGridStride = 48;
void SampleGrid(const uint8_t* view, uint32_t columns, uint32_t pixelStep, int64_t rowX, int64_t rowY, int64_t A,
                int64_t B, uint8_t* out);

// The census form the shipped one falls back to without a vector unit: each
// neighbouring pair compared once.
namespace PortableForm {
void CensusFilter(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, int8_t* out);
}  // namespace PortableForm

namespace ScalarReference {
void CensusFilter(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, int8_t* out);
bool WarpTiles(const uint8_t* src, uint16_t srcStride, uint32_t srcRows, uint32_t srcColumns, uint8_t* dst,
               uint32_t dstStride, const BlockHomography& homography, uint32_t tiles);
void CandidateSums(const int8_t* toneX, const int8_t* toneY, uint32_t toneCount, const uint8_t* phases,
                   const uint8_t* uCandidates, const uint8_t* vCandidates, uint16_t* sums);
void SampleGrid(const uint8_t* view, uint32_t columns, uint32_t pixelStep, int64_t rowX, int64_t rowY, int64_t A,
                int64_t B, uint8_t* out);
}  // namespace ScalarReference
