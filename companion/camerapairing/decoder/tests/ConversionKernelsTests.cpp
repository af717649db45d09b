/*
 * Runs the chroma projection and box downsampling kernels in three forms, shipped, portable and
 * scalar reference, and requires the same bytes from each. Two tables describe the kernels by box
 * size and group width, so most tests are loops over them and a new kernel needs a new row.
 * Projection tests go through RunBoth, which also guards the bytes beyond each output row.
 * DoubleModel computes the projection rule separately in floating point, so agreement among the
 * three forms is not the only evidence. The last tests fix rounding results and how far a kernel
 * may read.
 */
#include <cmath>
#include <vector>

#include "companion/camerapairing/decoder/BlockConfig.h"
#include "companion/camerapairing/decoder/ConversionKernels.h"
#include "companion/camerapairing/decoder/tests/DecoderTestSupport.h"

namespace {

using ConvertKernel = void (*)(const uint8_t*, uint64_t, uint8_t*, uint64_t, int64_t, int64_t, uint32_t, int16_t);
using DownsampleKernel = void (*)(const uint8_t*, uint64_t, uint8_t*, uint64_t, int64_t, int64_t);

// One row per projection kernel. The three function pointers must name the same kernel, since
// their outputs are compared byte for byte.
struct ConvertCase {
    const char* name;
    ConvertKernel shipped;
    ConvertKernel reference;
    ConvertKernel portable;
    // Side of the square of CbCr pairs that makes one output.
    int box;
    // A group takes box * outputsPerGroup pairs from each input row, for example 3 * 8 = 24 for
    // the 3 x 3 kernel.
    int outputsPerGroup;
    // Fraction bits the sums carry until the last step. scale / 2^q is 1 for the first three
    // kernels (64 / 64 and 8 / 8) but 4 / 64 = 1/16 for 4 x 4, which therefore projects the mean
    // of its box and not the sum.
    int q;
    int scale;      // box sum multiplier of the rule
    // Order matters because each addition saturates. With cr = 20000, offset term = 20000 and cb =
    // -10000, starting from cr stops at 32767 and ends at 22767, while starting from cb gives
    // 30000.
    bool crFirst;   // addition order of the rule
    uint32_t slot;  // the scale plane it builds
};

const ConvertCase kConvertCases[] = {
    {"1x1", convertUV2SignalSpace_Hx16W_N64, ScalarReference::convertUV2SignalSpace_Hx16W_N64,
     PortableForm::convertUV2SignalSpace_Hx16W_N64, 1, 16, 6, 64, false, 0},
    {"2x2", convertUVDownsample_2x2_2Hx16W_N64, ScalarReference::convertUVDownsample_2x2_2Hx16W_N64,
     PortableForm::convertUVDownsample_2x2_2Hx16W_N64, 2, 8, 3, 8, true, 1},
    {"3x3", convertUVDownsample_3x3_3Hx24W_N64, ScalarReference::convertUVDownsample_3x3_3Hx24W_N64,
     PortableForm::convertUVDownsample_3x3_3Hx24W_N64, 3, 8, 3, 8, true, 2},
    {"4x4", convertUVDownsample_4x4_4Hx32W_N64, ScalarReference::convertUVDownsample_4x4_4Hx32W_N64,
     PortableForm::convertUVDownsample_4x4_4Hx32W_N64, 4, 8, 6, 4, true, 3},
};

// Same scheme for single-channel input, where the box counts bytes and not pairs. Tests refer to
// these rows by index, so their order must be kept.
struct DownsampleCase {
    const char* name;
    DownsampleKernel shipped;
    DownsampleKernel reference;
    DownsampleKernel portable;
    int box;
    int outputsPerGroup;
};

const DownsampleCase kDownsampleCases[] = {
    {"2x2", downsample_2x2_2Hx32W_N64, ScalarReference::downsample_2x2_2Hx32W_N64,
     PortableForm::downsample_2x2_2Hx32W_N64, 2, 16},
    {"3x3", downsample_3x3_3Hx24W_N64, ScalarReference::downsample_3x3_3Hx24W_N64,
     PortableForm::downsample_3x3_3Hx24W_N64, 3, 8},
    {"4x4", downsample_4x4_4Hx32W_N64, ScalarReference::downsample_4x4_4Hx32W_N64,
     PortableForm::downsample_4x4_4Hx32W_N64, 4, 8},
    {"5x5", downsample_5x5_5Hx15W_N64, ScalarReference::downsample_5x5_5Hx15W_N64,
     PortableForm::downsample_5x5_5Hx15W_N64, 5, 3},
    {"6x6", downsample_6x6_6Hx48W_N64, ScalarReference::downsample_6x6_6Hx48W_N64,
     PortableForm::downsample_6x6_6Hx48W_N64, 6, 8},
};

uint32_t Pack(int cu, int cv) {
    // The first coefficient takes the high half. Going through uint16_t stops a negative second
    // one from spreading its sign into the high half: Pack(1, -1) is 0x0001FFFF.
    return (static_cast<uint32_t>(static_cast<uint16_t>(cu)) << 16) | static_cast<uint16_t>(cv);
}

double Clamp16(double v) {
    return v > 32767 ? 32767 : (v < -32768 ? -32768 : v);
}

// The rule of the projection kernels in double precision.
uint8_t DoubleModel(const ConvertCase& k, double su, double sv, int cu, int cv, int offset) {
    // Byte input stays well below this limit; the largest case is 3 x 3 with 9 * 255 * 8 = 18360.
    const double xu = std::min(su * k.scale, 65535.0);
    const double xv = std::min(sv * k.scale, 65535.0);
    // floor rounds negative products down as well, as an arithmetic right shift does; plain
    // truncation would differ by one there.
    const double cb = Clamp16(std::floor(xu * cu / 32768.0));
    const double cr = Clamp16(std::floor(xv * cv / 32768.0));
    // The added half unit turns the final floor into rounding to nearest. With q = 6 an offset of
    // 128 becomes 8192 + 32 = 8224.
    const double off = Clamp16(offset * std::ldexp(1.0, k.q) + std::ldexp(1.0, k.q - 1));
    const double sum = k.crFirst ? Clamp16(Clamp16(cr + off) + cb) : Clamp16(Clamp16(cb + off) + cr);
    const double out = std::floor(sum / std::ldexp(1.0, k.q));
    return static_cast<uint8_t>(out < 0 ? 0 : (out > 255 ? 255 : out));
}

struct Plane {
    std::vector<uint8_t> bytes;
    uint64_t stride;
};

class ConversionKernelsTest : public DecoderTest {
protected:
    // A CbCr plane of `rows` output rows and `groups` groups for kernel k.
    Plane ChromaPlane(const ConvertCase& k, int64_t rows, int64_t groups, bool uniform, uint8_t cb, uint8_t cr) {
        // The padding after each row is an even number of bytes, so the stride is even too and Cb
        // stays on even indices in every row. The uniform fill below relies on that.
        const uint64_t stride = static_cast<uint64_t>(groups * k.outputsPerGroup * k.box * 2 + 2 * Between(0, 2));
        Plane p{std::vector<uint8_t>(stride * rows * k.box), stride};
        for (size_t i = 0; i < p.bytes.size(); ++i) {
            p.bytes[i] = uniform ? ((i % 2) == 0 ? cb : cr) : Byte();
        }
        return p;
    }

    // Runs both forms into sentinel-filled outputs and checks they agree and
    // write nothing outside the output rectangle.
    std::vector<uint8_t> RunBoth(const ConvertCase& k, const Plane& in, int64_t rows, int64_t groups, uint32_t packed,
                                 int16_t offset, uint64_t* dstStride) {
        const uint64_t width = static_cast<uint64_t>(groups * k.outputsPerGroup);
        *dstStride = width + 3;
        std::vector<uint8_t> shipped(*dstStride * rows, 0xA5);
        std::vector<uint8_t> reference(*dstStride * rows, 0xA5);
        k.shipped(in.bytes.data(), in.stride, shipped.data(), *dstStride, rows, groups, packed, offset);
        k.reference(in.bytes.data(), in.stride, reference.data(), *dstStride, rows, groups, packed, offset);
        EXPECT_EQ(shipped, reference) << k.name;
        std::vector<uint8_t> portable(*dstStride * rows, 0xA5);
        k.portable(in.bytes.data(), in.stride, portable.data(), *dstStride, rows, groups, packed, offset);
        EXPECT_EQ(portable, reference) << k.name;
        // The three buffers were compared whole, gaps included, so checking the gap bytes of one
        // output covers the others.
        for (int64_t r = 0; r < rows; ++r) {
            for (uint64_t c = width; c < *dstStride; ++c) {
                EXPECT_EQ(shipped[r * *dstStride + c], 0xA5) << k.name;
            }
        }
        return shipped;
    }
};

TEST_F(ConversionKernelsTest, NeutralChromaProjectsTo128WithTheConfigurationsCoefficients) {
    UVBlockConfig config(64, 64, 0);
    for (const ConvertCase& k : kConvertCases) {
        const Plane in = ChromaPlane(k, 3, 2, true, 128, 128);
        // RunBoth sets this to the row width plus its gap, so output rows must be indexed with it
        // and not with the width.
        uint64_t dstStride = 0;
        const auto out =
            RunBoth(k, in, 3, 2, config.PackedCoefficients(k.slot), PatternFormat::kSignalOffset, &dstStride);
        for (int64_t r = 0; r < 3; ++r) {
            for (int c = 0; c < 2 * k.outputsPerGroup; ++c) {
                EXPECT_EQ(out[r * dstStride + c], 128) << k.name;
            }
        }
    }
}

TEST_F(ConversionKernelsTest, ProjectionIsTheRoundedRealProjectionOnUniformAndRandomPlanes) {
    UVBlockConfig config(64, 64, 0);
    for (const ConvertCase& k : kConvertCases) {
        for (int trial = 0; trial < 40; ++trial) {
            // Even trials use flat planes and odd ones random bytes. The first ten take the
            // configuration's own coefficients, the other thirty random ones.
            const bool uniform = trial % 2 == 0;
            const bool configured = trial < 10;
            // The cast to int16_t brings back the sign of the high half. Random coefficients are
            // divided by the box area where the kernel works on sums, so one channel contributes
            // at most about 156 in each kernel: 255 * 20000 / 32768, or 2295 * 2222 / 32768 for 3
            // x 3.
            const int cu = configured ? static_cast<int16_t>(config.PackedCoefficients(k.slot) >> 16)
                                      : Between(-20000, 20000) / (k.box == 1 || k.box == 4 ? 1 : k.box * k.box);
            const int cv = configured ? static_cast<int16_t>(config.PackedCoefficients(k.slot) & 0xFFFF)
                                      : Between(-20000, 20000) / (k.box == 1 || k.box == 4 ? 1 : k.box * k.box);
            // Random offsets reach past both ends of the byte range, so clamped results turn up as
            // well.
            const int16_t offset = static_cast<int16_t>(configured ? PatternFormat::kSignalOffset : Between(-60, 300));
            const int64_t rows = Between(1, 4);
            const int64_t groups = Between(1, 3);
            const Plane in = ChromaPlane(k, rows, groups, uniform, Byte(), Byte());
            uint64_t dstStride = 0;
            const auto out = RunBoth(k, in, rows, groups, Pack(cu, cv), offset, &dstStride);
            for (int64_t r = 0; r < rows; ++r) {
                for (int64_t o = 0; o < groups * k.outputsPerGroup; ++o) {
                    double su = 0;
                    double sv = 0;
                    for (int br = 0; br < k.box; ++br) {
                        for (int s = 0; s < k.box; ++s) {
                            // Each output owns a box of input pairs at two bytes per pair. For 3 x
                            // 3, output 2 with s = 1 reads pair 7, so Cb is at byte 14 of the row
                            // and Cr at byte 15.
                            const uint64_t at = (r * k.box + br) * in.stride + 2 * (o * k.box + s);
                            su += in.bytes[at];
                            sv += in.bytes[at + 1];
                        }
                    }
                    const uint8_t got = out[r * dstStride + o];
                    ASSERT_EQ(got, DoubleModel(k, su, sv, cu, cv, offset)) << k.name;
                    // The real projection: box sums (box means for 4 x 4) times the
                    // coefficients, plus the offset. The rule floors both products
                    // before its final rounding, at most 2 units of 2^-q low.
                    const double mean = k.box == 4 ? 16.0 : 1.0;
                    const double real = (su * cu + sv * cv) / 32768.0 / mean + offset;
                    const double rounded = std::clamp(std::floor(real + 0.5), 0.0, 255.0);
                    EXPECT_LE(std::abs(got - rounded), 1.0) << k.name;
                    // The rule can fall up to 2 units of 2^-q short, which changes the result only
                    // just above a rounding boundary. If the fraction is at least 2 / 2^q (0.25
                    // for q = 3, 0.03125 for q = 6), the loss cannot cross the boundary and the
                    // result must match exactly.
                    const double fraction = real + 0.5 - std::floor(real + 0.5);
                    if (fraction >= 2.0 / std::ldexp(1.0, k.q)) {
                        EXPECT_EQ(got, rounded) << k.name << " real " << real;
                    }
                }
            }
        }
    }
}

TEST_F(ConversionKernelsTest, ResultsClampAndIntermediateSumsSaturate) {
    struct Case {
        uint8_t cb, cr;
        int cu, cv, offset;
        uint8_t expected;
    };
    // Wrapping at 16 bits would turn the saturated sums negative and give 0.
    const Case cases[] = {
        {255, 255, 32767, 32767, 32767, 255},
        {0, 0, 0, 0, 32767, 255},
        {255, 255, 32767, 32767, 300, 255},
        {255, 255, -32768, -32768, -32768, 0},
        {0, 0, 0, 0, -1, 0},
        {128, 128, 0, 0, 255, 255},
        {128, 128, 0, 0, 256, 255},
    };
    // An offset of 32767 saturates the sum at 32767, which is 511 for q = 6 and 4095 for q = 3,
    // and both clamp to 255. An offset of 255 arrives at 255 by itself, while 256 needs the final
    // clamp.
    for (const ConvertCase& k : kConvertCases) {
        for (const Case& c : cases) {
            const Plane in = ChromaPlane(k, 1, 1, true, c.cb, c.cr);
            uint64_t dstStride = 0;
            const auto out = RunBoth(k, in, 1, 1, Pack(c.cu, c.cv), static_cast<int16_t>(c.offset), &dstStride);
            for (int o = 0; o < k.outputsPerGroup; ++o) {
                EXPECT_EQ(out[o], c.expected) << k.name << " offset " << c.offset;
            }
        }
    }
}

TEST_F(ConversionKernelsTest, ShippedAndPortableFormsMatchTheScalarReferenceOnRandomInput) {
    for (int trial = 0; trial < 30; ++trial) {
        for (const ConvertCase& k : kConvertCases) {
            const int64_t rows = Between(1, 5);
            const int64_t groups = Between(1, 4);
            const Plane in = ChromaPlane(k, rows, groups, false, 0, 0);
            uint64_t dstStride = 0;
            // Coefficients and offset are raw random bits, so extreme and saturating values are
            // included. The comparison happens inside RunBoth, and its return value is not needed.
            RunBoth(k, in, rows, groups, static_cast<uint32_t>(rng()), static_cast<int16_t>(rng()), &dstStride);
        }
        for (const DownsampleCase& k : kDownsampleCases) {
            const int64_t rows = Between(1, 5);
            const int64_t groups = Between(1, 4);
            const uint64_t inWidth = static_cast<uint64_t>(groups * k.outputsPerGroup * k.box);
            // At least one spare byte follows each row, because the 5 x 5 kernel reads one byte
            // past its last group.
            const uint64_t srcStride = inWidth + 1 + Between(0, 4);
            const auto in = RandomBytes(srcStride * rows * k.box);
            const uint64_t dstStride = static_cast<uint64_t>(groups * k.outputsPerGroup + 2);
            std::vector<uint8_t> shipped(dstStride * rows, 0x5A);
            std::vector<uint8_t> reference(dstStride * rows, 0x5A);
            k.shipped(in.data(), srcStride, shipped.data(), dstStride, rows, groups);
            k.reference(in.data(), srcStride, reference.data(), dstStride, rows, groups);
            ASSERT_EQ(shipped, reference) << k.name;
            std::vector<uint8_t> portable(dstStride * rows, 0x5A);
            k.portable(in.data(), srcStride, portable.data(), dstStride, rows, groups);
            ASSERT_EQ(portable, reference) << k.name;
            for (int64_t r = 0; r < rows; ++r) {
                EXPECT_EQ(shipped[r * dstStride + dstStride - 1], 0x5A) << k.name;
            }
        }
    }
}

TEST_F(ConversionKernelsTest, DownsamplingUniformBoxes) {
    struct Case {
        const DownsampleCase* kernel;
        int value;
        int expected;
    };
    std::vector<Case> cases;
    // The first four kernels must give back the value that fills the box. The 6 x 6 kernel falls
    // just short and cuts off: 255 * 32760 / 32768 is 254.94, which gives 254.
    for (int v = 0; v <= 255; ++v) {
        cases.push_back({&kDownsampleCases[0], v, v});
        cases.push_back({&kDownsampleCases[1], v, v});
        cases.push_back({&kDownsampleCases[2], v, v});
        cases.push_back({&kDownsampleCases[3], v, v});
        // 910 x 36 = 32760 falls short of 32768: one less for every value >= 1.
        cases.push_back({&kDownsampleCases[4], v, v == 0 ? 0 : v - 1});
    }
    for (const Case& c : cases) {
        const DownsampleCase& k = *c.kernel;
        const uint64_t stride = static_cast<uint64_t>(k.outputsPerGroup * k.box + 1);
        const std::vector<uint8_t> in(stride * k.box, static_cast<uint8_t>(c.value));
        std::vector<uint8_t> out(static_cast<size_t>(k.outputsPerGroup));
        k.shipped(in.data(), stride, out.data(), out.size(), 1, 1);
        for (uint8_t o : out) {
            ASSERT_EQ(o, c.expected) << k.name << " value " << c.value;
        }
    }
}

TEST_F(ConversionKernelsTest, DownsamplingRounding) {
    struct Case {
        const DownsampleCase* kernel;
        std::vector<uint8_t> box;  // row-major, box x box
        int expected;
    };
    const Case cases[] = {
        // 4 x 4 rounds half up: 24 / 16 = 1.5 gives 2, 23 / 16 gives 1.
        {&kDownsampleCases[2], {3, 3, 3, 3, 3, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0}, 2},
        {&kDownsampleCases[2], {3, 3, 3, 3, 3, 3, 3, 2, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
        // 2 x 2 halves the columns, then the pair, truncating both times.
        {&kDownsampleCases[0], {1, 1, 1, 0}, 0},
        {&kDownsampleCases[0], {3, 0, 0, 0}, 0},
        {&kDownsampleCases[0], {3, 1, 3, 1}, 2},
        {&kDownsampleCases[0], {255, 254, 255, 255}, 254},
    };
    // The 2 x 2 results show the double truncation. {1, 1, 1, 0} has column halves 1 and 0, and
    // their half is 0 although the mean is 0.75; {255, 254, 255, 255} gives 255 and 254, then 254.
    for (const Case& c : cases) {
        const DownsampleCase& k = *c.kernel;
        // Rows have no spare byte here, which suits the 2 x 2 and 4 x 4 kernels in the table. A 5
        // x 5 case would need a stride one byte longer.
        const uint64_t stride = static_cast<uint64_t>(k.outputsPerGroup * k.box);
        std::vector<uint8_t> in(stride * k.box, 0);
        for (int r = 0; r < k.box; ++r) {
            for (int s = 0; s < k.box; ++s) {
                // Only the box of the first output is filled and the rest of the group stays zero,
                // so only output 0 is checked.
                in[r * stride + s] = c.box[r * k.box + s];
            }
        }
        std::vector<uint8_t> shipped(static_cast<size_t>(k.outputsPerGroup));
        std::vector<uint8_t> reference(shipped.size());
        k.shipped(in.data(), stride, shipped.data(), shipped.size(), 1, 1);
        k.reference(in.data(), stride, reference.data(), reference.size(), 1, 1);
        EXPECT_EQ(shipped[0], c.expected) << k.name;
        EXPECT_EQ(reference[0], c.expected) << k.name;
    }
}

TEST_F(ConversionKernelsTest, FiveByFiveReadsOnlyTheOnePaddingByteAfterEachRow) {
    // Rows end one byte after their last group; the buffer ends with the last
    // row's padding byte, so any further read is caught by the sanitizer.
    const int64_t rows = 3;
    const int64_t groups = 4;
    // Four groups take 60 bytes, so the stride is 61 and the 15 input rows fill the buffer
    // exactly. Making it larger would hide a read beyond the padding byte.
    const uint64_t stride = static_cast<uint64_t>(groups * 15 + 1);
    const auto in = RandomBytes(stride * rows * 5);
    std::vector<uint8_t> shipped(static_cast<size_t>(rows * groups * 3));
    std::vector<uint8_t> reference(shipped.size());
    downsample_5x5_5Hx15W_N64(in.data(), stride, shipped.data(), groups * 3, rows, groups);
    ScalarReference::downsample_5x5_5Hx15W_N64(in.data(), stride, reference.data(), groups * 3, rows, groups);
    EXPECT_EQ(shipped, reference);
}

}  // namespace
