/*
 * Turns interleaved two-byte samples into one-byte signal values and shrinks one-byte images by
 * averaging boxes, with the same arithmetic written in several forms. Portable templates imitate
 * vector lanes, SSE2 functions do the same sums in registers, and a scalar reference works out one
 * output at a time. The public functions forward to an SSE2 form where one is written and the
 * target has it, otherwise to the portable form. No state is kept between calls. Scales, shifts
 * and multipliers are repeated in the forms, so a change to one rule has to be carried into the
 * others.
 */
#include "companion/camerapairing/decoder/ConversionKernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "companion/camerapairing/decoder/FixedPoint.h"

using FixedPoint::Clamp8;
using FixedPoint::Saturate16;
using FixedPoint::SaturateU16;

namespace {

// Which term meets the offset first. The order shows because each addition saturates to 16 bits:
// with Cb term 20000, offset term 20000 and Cr term -20000, CbFirst gives 32767 - 20000 = 12767
// and CrFirst gives 0 + 20000 = 20000.
enum class Order { CbFirst, CrFirst };

// m(x, c) = floor(x * c / 32768), saturated: what a saturating doubling
// high-half multiply gives.
inline int16_t MulQ15(int32_t x, int16_t c) {
    // The shift floors negative products too: x = 64 with c = -1 gives -1, not 0, and the
    // high-half multiply of the vector form rounds the same way.
    return Saturate16((int64_t{x} * c) >> 15);
}

// The offset in q fraction bits plus half an output unit, so that the final flooring shift rounds
// to nearest. Offset 10 with q = 6 gives 640 + 32 = 672. With q = 6, offsets from 512 up saturate
// at 32767.
inline int16_t OffsetTerm(int16_t offset, int q) {
    return Saturate16(int64_t{offset} * (1 << q) + (1 << (q - 1)));
}

// Rounding is already inside offsetTerm, so the shift must stay a plain one. For a 1 x 1 box with
// Cb 200, cu 16384, cv 0 and offset 10: 200 * 64 = 12800, the Cb term is 6400, 6400 + 672 = 7072,
// and 7072 >> 6 = 110.
inline uint8_t Finish(int16_t cbTerm, int16_t crTerm, int16_t offsetTerm, Order order, int q) {
    const int16_t sum = order == Order::CbFirst ? Saturate16(Saturate16(cbTerm + offsetTerm) + crTerm)
                                                : Saturate16(Saturate16(crTerm + offsetTerm) + cbTerm);
    return Clamp8(sum >> q);
}

// Lanes of one group: box sums built by widening pairwise additions, then the
// projection on every lane at once.
template <int Box, int Lanes, int Q, int Scale, Order O>
void ConvertGroups(const uint8_t* src, uint64_t srcStride, uint8_t* dst, uint64_t dstStride, int64_t rows,
                   int64_t groups, uint32_t packedCoefficients, int16_t offset) {
    const int16_t cu = static_cast<int16_t>(packedCoefficients >> 16);
    const int16_t cv = static_cast<int16_t>(packedCoefficients & 0xFFFF);
    const int16_t offsetTerm = OffsetTerm(offset, Q);
    // Two bytes per sample. Scale and Q together set what a coefficient acts on: for the 1 x 1 and
    // 4 x 4 boxes the box area times Scale is 1 << Q, so it weighs the mean; for 2 x 2 and 3 x 3
    // Scale alone is 1 << Q, so it weighs the box sum, and a weight meant for the mean must
    // already be divided by 4 or 9 in the coefficient.
    constexpr int64_t groupBytes = int64_t{Box} * Lanes * 2;
    for (int64_t r = 0; r < rows; ++r) {
        const uint8_t* in = src + static_cast<uint64_t>(r) * Box * srcStride;
        uint8_t* out = dst + static_cast<uint64_t>(r) * dstStride;
        for (int64_t g = 0; g < groups; ++g) {
            const uint8_t* groupIn = in + g * groupBytes;
            uint16_t su[Lanes] = {};
            uint16_t sv[Lanes] = {};
            for (int br = 0; br < Box; ++br) {
                const uint8_t* row = groupIn + br * srcStride;
                uint8_t cb[Lanes * Box];
                uint8_t cr[Lanes * Box];
                for (int i = 0; i < Lanes * Box; ++i) {
                    cb[i] = row[2 * i];
                    cr[i] = row[2 * i + 1];
                }
                for (int l = 0; l < Lanes; ++l) {
                    uint16_t a = 0;
                    uint16_t b = 0;
                    for (int k = 0; k < Box; ++k) {
                        a = static_cast<uint16_t>(a + cb[l * Box + k]);
                        b = static_cast<uint16_t>(b + cr[l * Box + k]);
                    }
                    su[l] = static_cast<uint16_t>(su[l] + a);
                    sv[l] = static_cast<uint16_t>(sv[l] + b);
                }
            }
            uint8_t* groupOut = out + g * Lanes;
            for (int l = 0; l < Lanes; ++l) {
                // With the four instantiations below the scaled sums peak at 16320, 8160, 18360
                // and 16320, so the unsigned clamp changes nothing. The SSE2 forms have no such
                // clamp and rely on these values staying below 32768.
                const int16_t cbTerm = MulQ15(SaturateU16(int32_t{su[l]} * Scale), cu);
                const int16_t crTerm = MulQ15(SaturateU16(int32_t{sv[l]} * Scale), cv);
                groupOut[l] = Finish(cbTerm, crTerm, offsetTerm, O, Q);
            }
        }
    }
}

// How a box becomes a byte: three truncating halvings, a rounded division by 16, or a
// multiplication by a Q15 reciprocal that truncates.
enum class Rule { Halving, RoundedShift4, Multiplier };

// InputBytes is what is read per input row of a group and may exceed Box * Lanes; the halving
// branch does not use it. Multiplier matters to Rule::Multiplier alone, and the other rules pass
// 0.
template <int Box, int Lanes, int InputBytes, Rule R, int Multiplier>
void DownsampleGroups(const uint8_t* src, uint64_t srcStride, uint8_t* dst, uint64_t dstStride, int64_t rows,
                      int64_t groups) {
    // Groups advance by the bytes they consume, not by InputBytes, so consecutive 5 x 5 groups
    // read one byte in common.
    constexpr int64_t groupBytes = int64_t{Box} * Lanes;
    for (int64_t r = 0; r < rows; ++r) {
        const uint8_t* in = src + static_cast<uint64_t>(r) * Box * srcStride;
        uint8_t* out = dst + static_cast<uint64_t>(r) * dstStride;
        for (int64_t g = 0; g < groups; ++g) {
            const uint8_t* groupIn = in + g * groupBytes;
            uint8_t* groupOut = out + g * Lanes;
            if constexpr (R == Rule::Halving) {
                for (int l = 0; l < Lanes; ++l) {
                    // Columns are halved before the two results are, and each halving drops its
                    // remainder. A left column of 1 and 0 gives 0, a right column of 2 and 1 gives
                    // 1, and the output is 0 although the mean is 1. Summing all four bytes first
                    // would change the results.
                    const int left = (groupIn[2 * l] + groupIn[srcStride + 2 * l]) >> 1;
                    const int right = (groupIn[2 * l + 1] + groupIn[srcStride + 2 * l + 1]) >> 1;
                    groupOut[l] = static_cast<uint8_t>((left + right) >> 1);
                }
            } else {
                // Column sums of the box rows over the whole load (16 bytes per row
                // for the 5 x 5 member, one past its group), then the boxes.
                uint16_t columns[InputBytes] = {};
                for (int br = 0; br < Box; ++br) {
                    const uint8_t* row = groupIn + br * srcStride;
                    for (int i = 0; i < InputBytes; ++i) {
                        columns[i] = static_cast<uint16_t>(columns[i] + row[i]);
                    }
                }
                for (int l = 0; l < Lanes; ++l) {
                    uint32_t sum = 0;
                    for (int k = 0; k < Box; ++k) {
                        // For 5 x 5 the highest index is 2 * 5 + 4 = 14, so the sixteenth column
                        // is summed but never reaches an output.
                        sum += columns[l * Box + k];
                    }
                    if constexpr (R == Rule::RoundedShift4) {
                        groupOut[l] = static_cast<uint8_t>((sum + 8) >> 4);
                    } else {
                        // The product is floored, so the multiplier decides how flat boxes come
                        // out. At value 100, 3 x 3 gives 900 * 3641 >> 15 = 100 and 5 x 5 gives
                        // 2500 * 1311 >> 15 = 100, while 6 x 6 gives 3600 * 910 >> 15 = 99, since
                        // 36 * 910 is 32760, just under 32768.
                        groupOut[l] = static_cast<uint8_t>((sum * Multiplier) >> 15);
                    }
                }
            }
        }
    }
}

}  // namespace

namespace PortableForm {

void convertUV2SignalSpace_Hx16W_N64(PD_CONVERT_KERNEL_ARGS) {
    ConvertGroups<1, 16, 6, 64, Order::CbFirst>(src, srcStride, dst, dstStride, rows, groups, packedCoefficients,
                                                offset);
}
// The coefficient acts on the sum of four samples here. A flat Cb of 100 with cu 4096, cv 0 and
// offset 0 gives 400 * 8 = 3200, a term of 400, and (400 + 4) >> 3 = 50, half the input.
void convertUVDownsample_2x2_2Hx16W_N64(PD_CONVERT_KERNEL_ARGS) {
    ConvertGroups<2, 8, 3, 8, Order::CrFirst>(src, srcStride, dst, dstStride, rows, groups, packedCoefficients, offset);
}
void convertUVDownsample_3x3_3Hx24W_N64(PD_CONVERT_KERNEL_ARGS) {
    ConvertGroups<3, 8, 3, 8, Order::CrFirst>(src, srcStride, dst, dstStride, rows, groups, packedCoefficients, offset);
}
// Sixteen samples times 4 is 64 times the mean, which the shift by 6 takes out again, so
// coefficients have the same meaning as for the 1 x 1 kernel.
void convertUVDownsample_4x4_4Hx32W_N64(PD_CONVERT_KERNEL_ARGS) {
    ConvertGroups<4, 8, 6, 4, Order::CrFirst>(src, srcStride, dst, dstStride, rows, groups, packedCoefficients, offset);
}

void downsample_2x2_2Hx32W_N64(PD_DOWNSAMPLE_KERNEL_ARGS) {
    DownsampleGroups<2, 16, 32, Rule::Halving, 0>(src, srcStride, dst, dstStride, rows, groups);
}
void downsample_3x3_3Hx24W_N64(PD_DOWNSAMPLE_KERNEL_ARGS) {
    DownsampleGroups<3, 8, 24, Rule::Multiplier, 3641>(src, srcStride, dst, dstStride, rows, groups);
}
void downsample_4x4_4Hx32W_N64(PD_DOWNSAMPLE_KERNEL_ARGS) {
    DownsampleGroups<4, 8, 32, Rule::RoundedShift4, 0>(src, srcStride, dst, dstStride, rows, groups);
}
void downsample_5x5_5Hx15W_N64(PD_DOWNSAMPLE_KERNEL_ARGS) {
    // A 16-byte load per row for each 15-byte group, as the vector form does.
    DownsampleGroups<5, 3, 16, Rule::Multiplier, 1311>(src, srcStride, dst, dstStride, rows, groups);
}
void downsample_6x6_6Hx48W_N64(PD_DOWNSAMPLE_KERNEL_ARGS) {
    DownsampleGroups<6, 8, 48, Rule::Multiplier, 910>(src, srcStride, dst, dstStride, rows, groups);
}

}  // namespace PortableForm

#if defined(__SSE2__)
namespace {

// floor(x c / 32768) for unsigned lanes x < 32768 (2x may pass 32767: the
// signed high-half product is then c too low) and signed c.
inline __m128i MulQ15(__m128i x, __m128i c) {
    // Doubling makes the high half a division by 32768. For x = 18360 and c = 16384, 2x = 36720 is
    // read as -28816, whose high-half product is -7204; adding c gives 9180, the exact result.
    const __m128i x2 = _mm_slli_epi16(x, 1);
    // The shift by 15 spreads the top bit of x2 into a full mask, so c is added back just in the
    // lanes that were read as negative.
    return _mm_add_epi16(_mm_mulhi_epi16(x2, c), _mm_and_si128(c, _mm_srai_epi16(x2, 15)));
}

// Broadcast once per call, outside the row loop. Nothing ties q to the Q of Project, so the two
// must be given the same value, or the offset and its rounding half land in the wrong bits.
struct ProjectionConstants {
    __m128i cu, cv, offsetTerm;
    ProjectionConstants(uint32_t packed, int16_t offset, int q)
        : cu(_mm_set1_epi16(static_cast<int16_t>(packed >> 16))),
          cv(_mm_set1_epi16(static_cast<int16_t>(packed & 0xFFFF))),
          offsetTerm(_mm_set1_epi16(OffsetTerm(offset, q))) {}
};

// Inputs must be below 32768 for MulQ15. The returned lanes are shifted but still signed 16-bit;
// the callers' unsigned pack does the clamp to 0..255 that Finish does with Clamp8.
template <int Q, Order O>
inline __m128i Project(__m128i xu, __m128i xv, const ProjectionConstants& k) {
    const __m128i cbTerm = MulQ15(xu, k.cu);
    const __m128i crTerm = MulQ15(xv, k.cv);
    const __m128i sum = O == Order::CbFirst ? _mm_adds_epi16(_mm_adds_epi16(cbTerm, k.offsetTerm), crTerm)
                                            : _mm_adds_epi16(_mm_adds_epi16(crTerm, k.offsetTerm), cbTerm);
    return _mm_srai_epi16(sum, Q);
}

inline __m128i Load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Sums of adjacent 16-bit lanes of a and then b, as eight 16-bit lanes.
inline __m128i PairSums(__m128i a, __m128i b) {
    // Multiplying by one and adding neighbours gives 32-bit sums, which the signed pack narrows in
    // order, those of a first. The pack would clamp above 32767, but the largest sum formed here
    // is 1020.
    const __m128i ones = _mm_set1_epi16(1);
    return _mm_packs_epi32(_mm_madd_epi16(a, ones), _mm_madd_epi16(b, ones));
}

void Convert1x1Sse2(PD_CONVERT_KERNEL_ARGS) {
    const ProjectionConstants k(packedCoefficients, offset, 6);
    const __m128i low = _mm_set1_epi16(0x00FF);
    for (int64_t r = 0; r < rows; ++r) {
        const uint8_t* in = src + static_cast<uint64_t>(r) * srcStride;
        uint8_t* out = dst + static_cast<uint64_t>(r) * dstStride;
        for (int64_t g = 0; g < groups; ++g) {
            const __m128i a = Load(in + 32 * g);
            const __m128i b = Load(in + 32 * g + 16);
            // In a little-endian 16-bit lane the first byte, Cb, is the low half and Cr the high
            // half, so a mask and a shift separate them. The shift by 6 is the scale of 64.
            const __m128i lo = Project<6, Order::CbFirst>(_mm_slli_epi16(_mm_and_si128(a, low), 6),
                                                          _mm_slli_epi16(_mm_srli_epi16(a, 8), 6), k);
            const __m128i hi = Project<6, Order::CbFirst>(_mm_slli_epi16(_mm_and_si128(b, low), 6),
                                                          _mm_slli_epi16(_mm_srli_epi16(b, 8), 6), k);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * g), _mm_packus_epi16(lo, hi));
        }
    }
}

void Convert2x2Sse2(PD_CONVERT_KERNEL_ARGS) {
    const ProjectionConstants k(packedCoefficients, offset, 3);
    const __m128i low = _mm_set1_epi16(0x00FF);
    for (int64_t r = 0; r < rows; ++r) {
        const uint8_t* in = src + static_cast<uint64_t>(r) * 2 * srcStride;
        uint8_t* out = dst + static_cast<uint64_t>(r) * dstStride;
        for (int64_t g = 0; g < groups; ++g) {
            __m128i su = _mm_setzero_si128();
            __m128i sv = _mm_setzero_si128();
            for (int br = 0; br < 2; ++br) {
                const __m128i a = Load(in + br * srcStride + 32 * g);
                const __m128i b = Load(in + br * srcStride + 32 * g + 16);
                su = _mm_add_epi16(su, PairSums(_mm_and_si128(a, low), _mm_and_si128(b, low)));
                sv = _mm_add_epi16(sv, PairSums(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
            }
            const __m128i v = Project<3, Order::CrFirst>(_mm_slli_epi16(su, 3), _mm_slli_epi16(sv, 3), k);
            // Eight outputs exist per group, so the low half alone is stored; a full 16-byte store
            // would run past the output rectangle at the last group.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * g), _mm_packus_epi16(v, v));
        }
    }
}

void Convert3x3Sse2(PD_CONVERT_KERNEL_ARGS) {
    const ProjectionConstants k(packedCoefficients, offset, 3);
    const __m128i zero = _mm_setzero_si128();
    for (int64_t r = 0; r < rows; ++r) {
        const uint8_t* in = src + static_cast<uint64_t>(r) * 3 * srcStride;
        uint8_t* out = dst + static_cast<uint64_t>(r) * dstStride;
        for (int64_t g = 0; g < groups; ++g) {
            // Column sums of the three rows, then the triples of samples.
            alignas(16) uint16_t columns[48];
            // Triples of samples straddle the 16-byte loads, so the vector part stops at column
            // sums, which go through memory to be gathered by index. Three loads cover the 48
            // bytes of a group.
            for (int part = 0; part < 3; ++part) {
                __m128i lo = zero;
                __m128i hi = zero;
                for (int br = 0; br < 3; ++br) {
                    const __m128i v = Load(in + br * srcStride + 48 * g + 16 * part);
                    lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(v, zero));
                    hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(v, zero));
                }
                _mm_store_si128(reinterpret_cast<__m128i*>(columns + 16 * part), lo);
                _mm_store_si128(reinterpret_cast<__m128i*>(columns + 16 * part + 8), hi);
            }
            alignas(16) uint16_t su[8];
            alignas(16) uint16_t sv[8];
            for (int l = 0; l < 8; ++l) {
                // Even columns hold Cb and odd ones Cr, so the three samples of lane l lie two
                // columns apart, starting at 6l.
                su[l] = static_cast<uint16_t>(columns[6 * l] + columns[6 * l + 2] + columns[6 * l + 4]);
                sv[l] = static_cast<uint16_t>(columns[6 * l + 1] + columns[6 * l + 3] + columns[6 * l + 5]);
            }
            // A full box sums to 9 * 255 = 2295, or 18360 after the shift. This is the one SSE2
            // kernel whose doubled input can pass 32767 and so needs the correction in MulQ15.
            const __m128i xu = _mm_slli_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(su)), 3);
            const __m128i xv = _mm_slli_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(sv)), 3);
            const __m128i v = Project<3, Order::CrFirst>(xu, xv, k);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * g), _mm_packus_epi16(v, v));
        }
    }
}

void Convert4x4Sse2(PD_CONVERT_KERNEL_ARGS) {
    const ProjectionConstants k(packedCoefficients, offset, 6);
    const __m128i low = _mm_set1_epi16(0x00FF);
    for (int64_t r = 0; r < rows; ++r) {
        const uint8_t* in = src + static_cast<uint64_t>(r) * 4 * srcStride;
        uint8_t* out = dst + static_cast<uint64_t>(r) * dstStride;
        for (int64_t g = 0; g < groups; ++g) {
            __m128i su = _mm_setzero_si128();
            __m128i sv = _mm_setzero_si128();
            for (int br = 0; br < 4; ++br) {
                const uint8_t* row = in + br * srcStride + 64 * g;
                __m128i v[4];
                for (int i = 0; i < 4; ++i) {
                    v[i] = Load(row + 16 * i);
                }
                // Two rounds of pair sums make a four-sample sum: the first joins samples 0 and 1,
                // 2 and 3, and so on, the second joins those pairs. Lane order is kept, so lane l
                // ends with samples 4l to 4l + 3.
                const __m128i u01 = PairSums(_mm_and_si128(v[0], low), _mm_and_si128(v[1], low));
                const __m128i u23 = PairSums(_mm_and_si128(v[2], low), _mm_and_si128(v[3], low));
                const __m128i v01 = PairSums(_mm_srli_epi16(v[0], 8), _mm_srli_epi16(v[1], 8));
                const __m128i v23 = PairSums(_mm_srli_epi16(v[2], 8), _mm_srli_epi16(v[3], 8));
                su = _mm_add_epi16(su, PairSums(u01, u23));
                sv = _mm_add_epi16(sv, PairSums(v01, v23));
            }
            const __m128i v = Project<6, Order::CrFirst>(_mm_slli_epi16(su, 2), _mm_slli_epi16(sv, 2), k);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * g), _mm_packus_epi16(v, v));
        }
    }
}

// floor((x + y) / 2) per byte: the rounding-up average less the carried bit.
inline __m128i HalvingAdd(__m128i x, __m128i y) {
    // For 3 and 4 the average is 4 and the odd bit 1, giving 3; for 3 and 5 the bit is 0 and the
    // average 4 stands.
    return _mm_sub_epi8(_mm_avg_epu8(x, y), _mm_and_si128(_mm_xor_si128(x, y), _mm_set1_epi8(1)));
}

void Downsample2x2Sse2(PD_DOWNSAMPLE_KERNEL_ARGS) {
    const __m128i low = _mm_set1_epi16(0x00FF);
    for (int64_t r = 0; r < rows; ++r) {
        const uint8_t* in = src + static_cast<uint64_t>(r) * 2 * srcStride;
        uint8_t* out = dst + static_cast<uint64_t>(r) * dstStride;
        for (int64_t g = 0; g < groups; ++g) {
            // Rows are halved together before neighbours are, the same order as the portable rule,
            // because the truncations depend on it.
            const __m128i a = HalvingAdd(Load(in + 32 * g), Load(in + srcStride + 32 * g));
            const __m128i b = HalvingAdd(Load(in + 32 * g + 16), Load(in + srcStride + 32 * g + 16));
            // Even bytes are the left columns and odd bytes the right ones. The lanes hold at most
            // 255, so the pack narrows without clamping.
            const __m128i left = _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
            const __m128i right = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * g), HalvingAdd(left, right));
        }
    }
}

}  // namespace
#endif

// The shipped kernels: SSE2 where written, the portable lane form otherwise.
#if defined(__SSE2__)
#define PD_SHIPPED(sse2, portable) sse2
#else
#define PD_SHIPPED(sse2, portable) portable
#endif

// PD_SHIPPED expands to a function name only; the parenthesised arguments on the line after it
// complete the call.
void convertUV2SignalSpace_Hx16W_N64(PD_CONVERT_KERNEL_ARGS) {
    PD_SHIPPED(Convert1x1Sse2, PortableForm::convertUV2SignalSpace_Hx16W_N64)
    (src, srcStride, dst, dstStride, rows, groups, packedCoefficients, offset);
}
void convertUVDownsample_2x2_2Hx16W_N64(PD_CONVERT_KERNEL_ARGS) {
    PD_SHIPPED(Convert2x2Sse2, PortableForm::convertUVDownsample_2x2_2Hx16W_N64)
    (src, srcStride, dst, dstStride, rows, groups, packedCoefficients, offset);
}
void convertUVDownsample_3x3_3Hx24W_N64(PD_CONVERT_KERNEL_ARGS) {
    PD_SHIPPED(Convert3x3Sse2, PortableForm::convertUVDownsample_3x3_3Hx24W_N64)
    (src, srcStride, dst, dstStride, rows, groups, packedCoefficients, offset);
}
void convertUVDownsample_4x4_4Hx32W_N64(PD_CONVERT_KERNEL_ARGS) {
    PD_SHIPPED(Convert4x4Sse2, PortableForm::convertUVDownsample_4x4_4Hx32W_N64)
    (src, srcStride, dst, dstStride, rows, groups, packedCoefficients, offset);
}
void downsample_2x2_2Hx32W_N64(PD_DOWNSAMPLE_KERNEL_ARGS) {
    PD_SHIPPED(Downsample2x2Sse2, PortableForm::downsample_2x2_2Hx32W_N64)
    (src, srcStride, dst, dstStride, rows, groups);
}
// This and the larger boxes use the portable form on every target, SSE2 or not.
void downsample_3x3_3Hx24W_N64(PD_DOWNSAMPLE_KERNEL_ARGS) {
    PortableForm::downsample_3x3_3Hx24W_N64(src, srcStride, dst, dstStride, rows, groups);
}
void downsample_4x4_4Hx32W_N64(PD_DOWNSAMPLE_KERNEL_ARGS) {
    PortableForm::downsample_4x4_4Hx32W_N64(src, srcStride, dst, dstStride, rows, groups);
}
void downsample_5x5_5Hx15W_N64(PD_DOWNSAMPLE_KERNEL_ARGS) {
    PortableForm::downsample_5x5_5Hx15W_N64(src, srcStride, dst, dstStride, rows, groups);
}
void downsample_6x6_6Hx48W_N64(PD_DOWNSAMPLE_KERNEL_ARGS) {
    PortableForm::downsample_6x6_6Hx48W_N64(src, srcStride, dst, dstStride, rows, groups);
}
#undef PD_SHIPPED

namespace ConversionRules {

// `step` is the distance in bytes between horizontal neighbours: 1 for a one-byte image, 2 to take
// one channel of interleaved pairs. Columns are halved first, as in the kernels, so a row tail
// finished here follows the same rule as the groups before it.
uint8_t Downsample2x2(const uint8_t* box, uint64_t stride, uint32_t step) {
    const int left = (box[0] + box[stride]) >> 1;
    const int right = (box[step] + box[stride + step]) >> 1;
    return static_cast<uint8_t>((left + right) >> 1);
}

uint8_t Downsample3x3(const uint8_t* box, uint64_t stride, uint32_t step) {
    uint32_t sum = 0;
    for (uint64_t r = 0; r < 3; ++r) {
        for (uint32_t c = 0; c < 3; ++c) {
            sum += box[r * stride + c * step];
        }
    }
    // The multiplier must stay equal to that of the 3 x 3 kernel, or a tail would differ from its
    // row. A full box gives 2295 * 3641 >> 15 = 255, so the cast loses nothing.
    return static_cast<uint8_t>((sum * 3641) >> 15);
}

}  // namespace ConversionRules

namespace ScalarReference {
namespace {

// The run-time counterpart of the ConvertGroups template arguments; the values passed below match
// those of the portable instantiations.
struct Projection {
    int box;
    int q;
    int scale;
    Order order;
};

// Counts single outputs, not groups, so callers multiply `groups` by the outputs of one group.
// Sums and products are held in 64 bits, and saturation is applied at the same points as in the
// lane form.
void Project(const Projection& p, const uint8_t* src, uint64_t srcStride, uint8_t* dst, uint64_t dstStride,
             int64_t rows, int64_t outputs, uint32_t packedCoefficients, int16_t offset) {
    const int64_t cu = static_cast<int16_t>(packedCoefficients >> 16);
    const int64_t cv = static_cast<int16_t>(packedCoefficients & 0xFFFF);
    for (int64_t r = 0; r < rows; ++r) {
        for (int64_t o = 0; o < outputs; ++o) {
            int64_t su = 0;
            int64_t sv = 0;
            for (int br = 0; br < p.box; ++br) {
                const uint8_t* row = src + (static_cast<uint64_t>(r) * p.box + br) * srcStride;
                for (int k = 0; k < p.box; ++k) {
                    su += row[2 * (o * p.box + k)];
                    sv += row[2 * (o * p.box + k) + 1];
                }
            }
            const int64_t xu = su * p.scale > 65535 ? 65535 : su * p.scale;
            const int64_t xv = sv * p.scale > 65535 ? 65535 : sv * p.scale;
            const int64_t cbTerm = Saturate16((xu * cu) >> 15);
            const int64_t crTerm = Saturate16((xv * cv) >> 15);
            const int64_t offsetTerm = Saturate16(int64_t{offset} * (1 << p.q) + (1 << (p.q - 1)));
            const int64_t sum = p.order == Order::CbFirst ? Saturate16(Saturate16(cbTerm + offsetTerm) + crTerm)
                                                          : Saturate16(Saturate16(crTerm + offsetTerm) + cbTerm);
            dst[static_cast<uint64_t>(r) * dstStride + o] = Clamp8(sum >> p.q);
        }
    }
}

// `rule` receives the top-left byte of a box and reaches the lower rows through the stride it
// captured.
template <typename Rule>
void Downsample(int box, const uint8_t* src, uint64_t srcStride, uint8_t* dst, uint64_t dstStride, int64_t rows,
                int64_t outputs, Rule rule) {
    for (int64_t r = 0; r < rows; ++r) {
        for (int64_t o = 0; o < outputs; ++o) {
            const uint8_t* in = src + static_cast<uint64_t>(r) * box * srcStride + o * box;
            dst[static_cast<uint64_t>(r) * dstStride + o] = rule(in);
        }
    }
}

// The largest sum, 36 * 255 = 9180, times its multiplier is far below the 32-bit limit, so callers
// can multiply the result directly.
uint32_t BoxSum(const uint8_t* in, uint64_t stride, int box) {
    uint32_t s = 0;
    for (int r = 0; r < box; ++r) {
        for (int c = 0; c < box; ++c) {
            s += in[r * stride + c];
        }
    }
    return s;
}

}  // namespace

void convertUV2SignalSpace_Hx16W_N64(PD_CONVERT_KERNEL_ARGS) {
    Project({1, 6, 64, Order::CbFirst}, src, srcStride, dst, dstStride, rows, groups * 16, packedCoefficients, offset);
}
void convertUVDownsample_2x2_2Hx16W_N64(PD_CONVERT_KERNEL_ARGS) {
    Project({2, 3, 8, Order::CrFirst}, src, srcStride, dst, dstStride, rows, groups * 8, packedCoefficients, offset);
}
void convertUVDownsample_3x3_3Hx24W_N64(PD_CONVERT_KERNEL_ARGS) {
    Project({3, 3, 8, Order::CrFirst}, src, srcStride, dst, dstStride, rows, groups * 8, packedCoefficients, offset);
}
void convertUVDownsample_4x4_4Hx32W_N64(PD_CONVERT_KERNEL_ARGS) {
    Project({4, 6, 4, Order::CrFirst}, src, srcStride, dst, dstStride, rows, groups * 8, packedCoefficients, offset);
}

void downsample_2x2_2Hx32W_N64(PD_DOWNSAMPLE_KERNEL_ARGS) {
    Downsample(2, src, srcStride, dst, dstStride, rows, groups * 16, [srcStride](const uint8_t* in) {
        const int left = (in[0] + in[srcStride]) / 2;
        const int right = (in[1] + in[srcStride + 1]) / 2;
        return static_cast<uint8_t>((left + right) / 2);
    });
}
void downsample_3x3_3Hx24W_N64(PD_DOWNSAMPLE_KERNEL_ARGS) {
    Downsample(3, src, srcStride, dst, dstStride, rows, groups * 8, [srcStride](const uint8_t* in) {
        return static_cast<uint8_t>((BoxSum(in, srcStride, 3) * 3641 / 32768) & 0xFF);
    });
}
void downsample_4x4_4Hx32W_N64(PD_DOWNSAMPLE_KERNEL_ARGS) {
    Downsample(4, src, srcStride, dst, dstStride, rows, groups * 8,
               [srcStride](const uint8_t* in) { return static_cast<uint8_t>((BoxSum(in, srcStride, 4) + 8) / 16); });
}
// Reads exactly the 25 bytes of each box, so unlike the portable form it touches no byte after the
// last group.
void downsample_5x5_5Hx15W_N64(PD_DOWNSAMPLE_KERNEL_ARGS) {
    Downsample(5, src, srcStride, dst, dstStride, rows, groups * 3, [srcStride](const uint8_t* in) {
        return static_cast<uint8_t>((BoxSum(in, srcStride, 5) * 1311 / 32768) & 0xFF);
    });
}
void downsample_6x6_6Hx48W_N64(PD_DOWNSAMPLE_KERNEL_ARGS) {
    Downsample(6, src, srcStride, dst, dstStride, rows, groups * 8, [srcStride](const uint8_t* in) {
        return static_cast<uint8_t>((BoxSum(in, srcStride, 6) * 910 / 32768) & 0xFF);
    });
}

}  // namespace ScalarReference
