#pragma once

// The 128 x 128 Fourier transform of a census patch with its magnitude
// estimate, the tile score of the profile map and the integer square root.
// Integer arithmetic throughout: every twiddle product is rounded as
// (p + 8192) >> 14, no other scaling is applied, and each stage's results are
// held in signed 16 bits, saturating rather than wrapping.

#include <cstdint>

struct Complex16 {
    int16_t re;
    int16_t im;
};

// 65 rows (vertical frequency 0..64) x 128 columns; column c holds horizontal
// frequency c - 64 (mod 128).
inline constexpr uint32_t kSpectrumValues = 65 * 128;
// 16 x 8 values between the stages of one transform.
inline constexpr uint32_t kSpectrumScratchValues = 16 * 8;

// Forward 8-point DFT of `in` in natural order; the only multiplications are by
// cos(pi / 4) in Q14.
void FFT8Stage(const Complex16* in, Complex16* out);

// Forward 16-point DFT in place, with the Q14 constants of cos(pi / 8),
// sin(pi / 8) and cos(pi / 4).
void FFT16Butterfly(Complex16* values);

// Column transform of one complex column: `scratch` holds the 8-point results
// X_k[q] (k = 0..15 rows of 8); writes Z(q + 8 i) and Z(8 - q + 8 i) of the
// 128-value column spectrum `column`, q = 0..4.
void FFT16Stage(const Complex16* scratch, uint32_t q, Complex16* column);

// Row transform of spectrum row `row`: the 8-point DFT of columns q, q + 16, ...
// into scratch row q, q = 0..15.
void FFTRowStage(const Complex16* spectrum, uint32_t row, uint32_t q, Complex16* scratch);

// Finishes frequencies a + 8 i (a = 0..7) of a row from the 16 stage results,
// stores them at columns (a + 8 i + 64) mod 128 with their magnitudes.
void FFTRowFinish(const Complex16* scratch, uint32_t a, Complex16* spectrumRow, uint16_t* magnitudeRow);

// Alpha-max-plus-beta-min estimate of |value|.
uint16_t SpectrumMagnitude(Complex16 value);

// The whole transform of a 128 x 128 census image (values -8..8, one byte per
// pixel, stride 128; the low 6 bits are used, sign-extended, times 4).
// `CensusSpectrum` runs many transforms at once and needs no scratch;
// `CensusSpectrumReference` runs the stages above one transform at a time.
// Both give the same values.
void CensusSpectrum(const int8_t* census, Complex16* spectrum, uint16_t* magnitude, Complex16* scratch);
void CensusSpectrumReference(const int8_t* census, Complex16* spectrum, uint16_t* magnitude, Complex16* scratch);

// min(255, about 1024 m / s) by the normalised-reciprocal method. Without
// branches on the data: the contrast map calls it for every spectrum value.
inline uint8_t SpectrumContrast(int64_t m, int64_t s) {
    if (s <= 0) {
        return 0;
    }
    // Normalise s into 32768..65535; shifting once by the bit count is the
    // same as shifting bit by bit.
    const int bits = 64 - __builtin_clzll(static_cast<uint64_t>(s));
    const int L = 16 - bits;
    const int64_t sn = L >= 0 ? s << L : s >> (-L);
    int64_t p = (sn + 32) >> 6;  // 512..1024
    // A reciprocal estimate above 685 is halved once, which brings it to 512 at most.
    const bool halve = p > 685;
    p = halve ? (p + 1) >> 1 : p;
    // L - 6 - halve + 6: at most 15, so m (below 2^16) never shifts past 31 bits.
    const int shift = L - (halve ? 1 : 0);
    int64_t v = shift >= 0 ? m << shift : m >> (-shift);
    v = v > 65535 ? 65535 : v;
    v = (v * (4096 - 4 * p)) >> 16;
    return static_cast<uint8_t>(v > 255 ? 255 : (v < 0 ? 0 : v));
}

// The contrast map of a magnitude spectrum (65 x 128): per value m, the
// contrast against s, the sum of its eight neighbours; rows past the last and
// columns past either side repeat the border, the row above row 0 is row 1 at
// the mirrored columns. `ContrastMap` runs eight inner values at a time,
// `ContrastMapReference` one at a time; both give the same values.
void ContrastMap(const uint16_t* magnitude, uint8_t* contrast);
void ContrastMapReference(const uint16_t* magnitude, uint8_t* contrast);

// Largest cell value v(r, c) + max(v(r, c + 1), v(r + 1, c)) over rows r0..r0+7
// and columns c0..c0+15 of a map of 160 columns, wrapping at column 160; the
// map needs one row beyond the tile. 16-bit unsigned arithmetic.
uint16_t TileScore(const uint16_t* map, uint32_t r0, uint32_t c0);

// floor(sqrt(x)) exactly, -1 for negative x.
int32_t IntSqrt(int32_t x);
