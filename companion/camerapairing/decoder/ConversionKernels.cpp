#include "companion/camerapairing/decoder/ConversionKernels.h"

#include <cstring>

#include "companion/camerapairing/decoder/FixedPoint.h"

using FixedPoint::Clamp8;
using FixedPoint::Saturate16;
using FixedPoint::SaturateU16;

namespace {

enum class Order { CbFirst, CrFirst };

// m(x, c) = floor(x * c / 32768), saturated: what a saturating doubling
// high-half multiply gives.
inline int16_t MulQ15(int32_t x, int16_t c) {
    return Saturate16((int64_t{x} * c) >> 15);
}

inline int16_t OffsetTerm(int16_t offset, int q) {
    return Saturate16(int64_t{offset} * (1 << q) + (1 << (q - 1)));
}

inline uint8_t Finish(int16_t cbTerm, int16_t crTerm, int16_t offsetTerm, Order order, int q) {
    const int16_t sum = order == Order::CbFirst ? Saturate16(Saturate16(cbTerm + offsetTerm) + crTerm)
                                                : Saturate16(Saturate16(crTerm + offsetTerm) + cbTerm);
    return Clamp8(sum >> q);
}

// Lanes of one group: box sums built by widening pairwise additions, then the
// projection on every lane at once.
template <int Box, int Lanes, int Q, int Scale, Order O>
void ConvertGroups(const uint8_t *src, uint64_t srcStride, uint8_t *dst, uint64_t dstStride, int64_t rows,
                   int64_t groups, uint32_t packedCoefficients, int16_t offset) {
    const int16_t cu = static_cast<int16_t>(packedCoefficients >> 16);
    const int16_t cv = static_cast<int16_t>(packedCoefficients & 0xFFFF);
    const int16_t offsetTerm = OffsetTerm(offset, Q);
    constexpr int64_t groupBytes = int64_t{Box} * Lanes * 2;
    for (int64_t r = 0; r < rows; ++r) {
        const uint8_t *in = src + static_cast<uint64_t>(r) * Box * srcStride;
        uint8_t *out = dst + static_cast<uint64_t>(r) * dstStride;
        for (int64_t g = 0; g < groups; ++g) {
            const uint8_t *groupIn = in + g * groupBytes;
            uint16_t su[Lanes] = {};
            uint16_t sv[Lanes] = {};
            for (int br = 0; br < Box; ++br) {
                const uint8_t *row = groupIn + br * srcStride;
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
            uint8_t *groupOut = out + g * Lanes;
            for (int l = 0; l < Lanes; ++l) {
                const int16_t cbTerm = MulQ15(SaturateU16(int32_t{su[l]} * Scale), cu);
                const int16_t crTerm = MulQ15(SaturateU16(int32_t{sv[l]} * Scale), cv);
                groupOut[l] = Finish(cbTerm, crTerm, offsetTerm, O, Q);
            }
        }
    }
}

enum class Rule { Halving, RoundedShift4, Multiplier };

template <int Box, int Lanes, int InputBytes, Rule R, int Multiplier>
void DownsampleGroups(const uint8_t *src, uint64_t srcStride, uint8_t *dst, uint64_t dstStride, int64_t rows,
                      int64_t groups) {
    constexpr int64_t groupBytes = int64_t{Box} * Lanes;
    for (int64_t r = 0; r < rows; ++r) {
        const uint8_t *in = src + static_cast<uint64_t>(r) * Box * srcStride;
        uint8_t *out = dst + static_cast<uint64_t>(r) * dstStride;
        for (int64_t g = 0; g < groups; ++g) {
            uint8_t block[Box][InputBytes];
            for (int br = 0; br < Box; ++br) {
                std::memcpy(block[br], in + g * groupBytes + br * srcStride, InputBytes);
            }
            uint8_t *groupOut = out + g * Lanes;
            if constexpr (R == Rule::Halving) {
                for (int l = 0; l < Lanes; ++l) {
                    const int left = (block[0][2 * l] + block[1][2 * l]) >> 1;
                    const int right = (block[0][2 * l + 1] + block[1][2 * l + 1]) >> 1;
                    groupOut[l] = static_cast<uint8_t>((left + right) >> 1);
                }
            } else {
                uint16_t sums[Lanes] = {};
                for (int br = 0; br < Box; ++br) {
                    for (int l = 0; l < Lanes; ++l) {
                        uint16_t s = 0;
                        for (int k = 0; k < Box; ++k) {
                            s = static_cast<uint16_t>(s + block[br][l * Box + k]);
                        }
                        sums[l] = static_cast<uint16_t>(sums[l] + s);
                    }
                }
                for (int l = 0; l < Lanes; ++l) {
                    if constexpr (R == Rule::RoundedShift4) {
                        groupOut[l] = static_cast<uint8_t>((sums[l] + 8) >> 4);
                    } else {
                        groupOut[l] = static_cast<uint8_t>((uint32_t{sums[l]} * Multiplier) >> 15);
                    }
                }
            }
        }
    }
}

}  // namespace

void convertUV2SignalSpace_Hx16W_N64(PD_CONVERT_KERNEL_ARGS) {
    ConvertGroups<1, 16, 6, 64, Order::CbFirst>(src, srcStride, dst, dstStride, rows, groups, packedCoefficients,
                                                offset);
}
void convertUVDownsample_2x2_2Hx16W_N64(PD_CONVERT_KERNEL_ARGS) {
    ConvertGroups<2, 8, 3, 8, Order::CrFirst>(src, srcStride, dst, dstStride, rows, groups, packedCoefficients,
                                              offset);
}
void convertUVDownsample_3x3_3Hx24W_N64(PD_CONVERT_KERNEL_ARGS) {
    ConvertGroups<3, 8, 3, 8, Order::CrFirst>(src, srcStride, dst, dstStride, rows, groups, packedCoefficients,
                                              offset);
}
void convertUVDownsample_4x4_4Hx32W_N64(PD_CONVERT_KERNEL_ARGS) {
    ConvertGroups<4, 8, 6, 4, Order::CrFirst>(src, srcStride, dst, dstStride, rows, groups, packedCoefficients,
                                              offset);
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

namespace ConversionRules {

uint8_t Downsample2x2(const uint8_t *box, uint64_t stride, uint32_t step) {
    const int left = (box[0] + box[stride]) >> 1;
    const int right = (box[step] + box[stride + step]) >> 1;
    return static_cast<uint8_t>((left + right) >> 1);
}

uint8_t Downsample3x3(const uint8_t *box, uint64_t stride, uint32_t step) {
    uint32_t sum = 0;
    for (uint64_t r = 0; r < 3; ++r) {
        for (uint32_t c = 0; c < 3; ++c) {
            sum += box[r * stride + c * step];
        }
    }
    return static_cast<uint8_t>((sum * 3641) >> 15);
}

}  // namespace ConversionRules

namespace ScalarReference {
namespace {

struct Projection {
    int box;
    int q;
    int scale;
    Order order;
};

void Project(const Projection &p, const uint8_t *src, uint64_t srcStride, uint8_t *dst, uint64_t dstStride,
             int64_t rows, int64_t outputs, uint32_t packedCoefficients, int16_t offset) {
    const int64_t cu = static_cast<int16_t>(packedCoefficients >> 16);
    const int64_t cv = static_cast<int16_t>(packedCoefficients & 0xFFFF);
    for (int64_t r = 0; r < rows; ++r) {
        for (int64_t o = 0; o < outputs; ++o) {
            int64_t su = 0;
            int64_t sv = 0;
            for (int br = 0; br < p.box; ++br) {
                const uint8_t *row = src + (static_cast<uint64_t>(r) * p.box + br) * srcStride;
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

template <typename Rule>
void Downsample(int box, const uint8_t *src, uint64_t srcStride, uint8_t *dst, uint64_t dstStride, int64_t rows,
                int64_t outputs, Rule rule) {
    for (int64_t r = 0; r < rows; ++r) {
        for (int64_t o = 0; o < outputs; ++o) {
            const uint8_t *in = src + static_cast<uint64_t>(r) * box * srcStride + o * box;
            dst[static_cast<uint64_t>(r) * dstStride + o] = rule(in);
        }
    }
}

uint32_t BoxSum(const uint8_t *in, uint64_t stride, int box) {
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
    Project({1, 6, 64, Order::CbFirst}, src, srcStride, dst, dstStride, rows, groups * 16, packedCoefficients,
            offset);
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
    Downsample(2, src, srcStride, dst, dstStride, rows, groups * 16, [srcStride](const uint8_t *in) {
        const int left = (in[0] + in[srcStride]) / 2;
        const int right = (in[1] + in[srcStride + 1]) / 2;
        return static_cast<uint8_t>((left + right) / 2);
    });
}
void downsample_3x3_3Hx24W_N64(PD_DOWNSAMPLE_KERNEL_ARGS) {
    Downsample(3, src, srcStride, dst, dstStride, rows, groups * 8, [srcStride](const uint8_t *in) {
        return static_cast<uint8_t>((BoxSum(in, srcStride, 3) * 3641 / 32768) & 0xFF);
    });
}
void downsample_4x4_4Hx32W_N64(PD_DOWNSAMPLE_KERNEL_ARGS) {
    Downsample(4, src, srcStride, dst, dstStride, rows, groups * 8,
               [srcStride](const uint8_t *in) { return static_cast<uint8_t>((BoxSum(in, srcStride, 4) + 8) / 16); });
}
void downsample_5x5_5Hx15W_N64(PD_DOWNSAMPLE_KERNEL_ARGS) {
    Downsample(5, src, srcStride, dst, dstStride, rows, groups * 3, [srcStride](const uint8_t *in) {
        return static_cast<uint8_t>((BoxSum(in, srcStride, 5) * 1311 / 32768) & 0xFF);
    });
}
void downsample_6x6_6Hx48W_N64(PD_DOWNSAMPLE_KERNEL_ARGS) {
    Downsample(6, src, srcStride, dst, dstStride, rows, groups * 8, [srcStride](const uint8_t *in) {
        return static_cast<uint8_t>((BoxSum(in, srcStride, 6) * 910 / 32768) & 0xFF);
    });
}

}  // namespace ScalarReference
