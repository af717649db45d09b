#include <cmath>
#include <complex>
#include <vector>

#include "companion/camerapairing/decoder/SpectrumKernels.h"
#include "companion/camerapairing/decoder/tests/DecoderTestSupport.h"

namespace {

constexpr int kN = 128;

using Spectrum = std::vector<std::complex<double>>;

// Double-precision 2-D DFT of 4 x census for vertical frequencies 0..64, in the
// stored layout (column c holds horizontal frequency c - 64).
Spectrum ExactSpectrum(const std::vector<int8_t>& census) {
    std::vector<std::complex<double>> w(kN);
    for (int k = 0; k < kN; ++k) {
        w[k] = std::polar(1.0, -2 * M_PI * k / kN);
    }
    std::vector<std::complex<double>> rows(kN * kN);
    for (int n = 0; n < kN; ++n) {
        for (int fx = 0; fx < kN; ++fx) {
            std::complex<double> s = 0;
            for (int c = 0; c < kN; ++c) {
                s += 4.0 * census[n * kN + c] * w[(fx * c) % kN];
            }
            rows[n * kN + fx] = s;
        }
    }
    Spectrum out(65 * kN);
    for (int fy = 0; fy <= 64; ++fy) {
        for (int fx = 0; fx < kN; ++fx) {
            std::complex<double> s = 0;
            for (int n = 0; n < kN; ++n) {
                s += rows[n * kN + fx] * w[(fy * n) % kN];
            }
            out[fy * kN + ((fx + 64) % kN)] = s;
        }
    }
    return out;
}

// Worst case that the rounding points allow. Every rounded Q14 product adds at
// most 0.5 per component (0.71 in modulus), every halving 0.5 per component,
// and each error reaches an output through unit-modulus weights. One column
// output has at most 56 rounded products upstream (2 in each of its sixteen
// 8-point results, 16 twiddles, 8 in the 16-point network) plus the halving;
// a row output sums 128 of those and adds 56 of its own. The Q14 constants
// themselves are off by at most 0.71 / 16384 of each operand: at most
// 128 x 32 x sqrt 2 in the column pass, 32768 x sqrt 2 in the row pass. For a
// pure tone the roundings of all columns line up, so the worst case is met in
// part; random images stay near the independent-rounding average.
constexpr double kRound = 0.7072;
constexpr double kColumnConstant = 0.7072 / 16384 * 5793;
constexpr double kRowConstant = 0.7072 / 16384 * 46341;
constexpr double kColumnBound = 56 * (kRound + kColumnConstant) + kRound;
constexpr double kSpectrumBound = 128 * kColumnBound + 56 * (kRound + kRowConstant);

class SpectrumKernelsTest : public DecoderTest {
protected:
    std::vector<Complex16> spectrum = std::vector<Complex16>(kSpectrumValues, Complex16{1234, -4321});
    std::vector<uint16_t> magnitude = std::vector<uint16_t>(kSpectrumValues, 777);
    std::vector<Complex16> scratch = std::vector<Complex16>(kSpectrumScratchValues);

    void Transform(const std::vector<int8_t>& census) {
        CensusSpectrum(census.data(), spectrum.data(), magnitude.data(), scratch.data());
    }

    // Largest and root-mean-square deviation from the exact transform; every
    // magnitude is the estimate of its own stored value.
    void Compare(const Spectrum& exact, double* largest, double* rms) {
        double sum = 0;
        *largest = 0;
        for (uint32_t i = 0; i < kSpectrumValues; ++i) {
            const double d = std::abs(std::complex<double>(spectrum[i].re, spectrum[i].im) - exact[i]);
            *largest = std::max(*largest, d);
            sum += d * d;
            ASSERT_EQ(magnitude[i], SpectrumMagnitude(spectrum[i])) << i;
        }
        *rms = std::sqrt(sum / kSpectrumValues);
    }
};

TEST_F(SpectrumKernelsTest, ZeroCensusGivesZeroSpectrumAndMagnitude) {
    Transform(std::vector<int8_t>(kN * kN, 0));
    for (uint32_t i = 0; i < kSpectrumValues; ++i) {
        ASSERT_EQ(spectrum[i].re, 0);
        ASSERT_EQ(spectrum[i].im, 0);
        ASSERT_EQ(magnitude[i], 0);
    }
}

TEST_F(SpectrumKernelsTest, SingleToneImagePeaksAtItsBin) {
    struct Tone {
        int fx, fy;
        double phase;
    };
    const Tone tones[] = {{5, 9, 0.3}, {-17, 30, 2.0}, {0, 12, -1.0}, {40, 1, 0.0}, {-63, 63, 1.1}};
    for (const Tone& t : tones) {
        std::vector<int8_t> census(kN * kN);
        for (int n = 0; n < kN; ++n) {
            for (int c = 0; c < kN; ++c) {
                const double a = 2 * M_PI * (t.fx * c + t.fy * n) / kN + t.phase;
                census[n * kN + c] = static_cast<int8_t>(std::lround(0.6 * std::cos(a)));
            }
        }
        const Spectrum exact = ExactSpectrum(census);
        const uint32_t bin = t.fy * kN + (t.fx + 64);
        ASSERT_LT(std::abs(exact[bin]), 30000.0) << "the tone must fit 16 bits";
        Transform(census);
        uint32_t peak = 0;
        for (uint32_t i = 0; i < kSpectrumValues; ++i) {
            peak = magnitude[i] > magnitude[peak] ? i : peak;
        }
        EXPECT_EQ(peak, bin) << t.fx << "," << t.fy;
        double largest = 0;
        double rms = 0;
        Compare(exact, &largest, &rms);
        EXPECT_LE(largest, kSpectrumBound);
        EXPECT_LE(rms, 40.0);
    }
}

TEST_F(SpectrumKernelsTest, RandomCensusStaysWithinTheRoundingBound) {
    for (int trial = 0; trial < 2; ++trial) {
        std::vector<int8_t> census(kN * kN);
        for (auto& v : census) {
            v = static_cast<int8_t>(Between(-8, 8));
        }
        const Spectrum exact = ExactSpectrum(census);
        Transform(census);
        double largest = 0;
        double rms = 0;
        Compare(exact, &largest, &rms);
        EXPECT_LE(largest, kSpectrumBound);
        // Independent roundings leave about 20 on average; a wrong twiddle or
        // sign would leave errors the size of the spectrum itself (~1000).
        EXPECT_LE(rms, 40.0);
    }
}

TEST_F(SpectrumKernelsTest, OnlyTheLowSixBitsOfEachCensusByteCount) {
    std::vector<int8_t> census(kN * kN);
    for (auto& v : census) {
        v = static_cast<int8_t>(Between(-8, 8));
    }
    Transform(census);
    const auto plain = spectrum;
    for (auto& v : census) {
        v = static_cast<int8_t>(static_cast<uint8_t>(v) ^ 0xC0);
    }
    Transform(census);
    for (uint32_t i = 0; i < kSpectrumValues; ++i) {
        ASSERT_EQ(spectrum[i].re, plain[i].re);
        ASSERT_EQ(spectrum[i].im, plain[i].im);
    }
}

TEST_F(SpectrumKernelsTest, LaneFormMatchesTheReferenceBitForBit) {
    // Census-range images, every byte value (only the low six bits count) and
    // extreme images that saturate the row pass.
    auto image = [](auto value) {
        std::vector<int8_t> census(kN * kN);
        for (int n = 0; n < kN; ++n) {
            for (int c = 0; c < kN; ++c) {
                census[n * kN + c] = static_cast<int8_t>(value(n, c));
            }
        }
        return census;
    };
    std::vector<std::vector<int8_t>> images = {
        image([&](int, int) { return Between(-8, 8); }),
        image([&](int, int) { return Between(-128, 127); }),
        image([](int, int) { return 0x1F; }),
        image([](int, int) { return 0x20; }),
        image([](int n, int c) { return ((n + c) & 1) ? 0x1F : 0x20; }),
        image([](int n, int c) { return ((n / 16 + c / 16) & 1) ? 0x1F : 0x20; }),
        image([](int, int c) { return (c & 8) ? 0x1F : 0x20; }),
        image([](int n, int) { return (n & 1) ? 0x1F : 0x20; }),
    };
    for (size_t i = 0; i < images.size(); ++i) {
        std::vector<Complex16> expected(kSpectrumValues);
        std::vector<uint16_t> expectedMagnitude(kSpectrumValues);
        CensusSpectrumReference(images[i].data(), expected.data(), expectedMagnitude.data(), scratch.data());
        Transform(images[i]);
        for (uint32_t v = 0; v < kSpectrumValues; ++v) {
            ASSERT_EQ(spectrum[v].re, expected[v].re) << "image " << i << " value " << v;
            ASSERT_EQ(spectrum[v].im, expected[v].im) << "image " << i << " value " << v;
            ASSERT_EQ(magnitude[v], expectedMagnitude[v]) << "image " << i << " value " << v;
        }
    }
}

TEST_F(SpectrumKernelsTest, ContrastMapMatchesTheReferenceBitForBit) {
    // Sums of every bit length (values shifted by 0..16), the halving point of
    // the reciprocal, empty neighbourhoods and the largest values.
    auto map = [](auto value) {
        std::vector<uint16_t> m(kSpectrumValues);
        for (uint32_t i = 0; i < kSpectrumValues; ++i) {
            m[i] = static_cast<uint16_t>(value(i));
        }
        return m;
    };
    std::vector<std::vector<uint16_t>> maps = {
        map([](uint32_t) { return 0; }),
        map([](uint32_t) { return 65535; }),
        map([](uint32_t i) { return i % 2 ? 65535 : 0; }),
        map([](uint32_t i) { return i == 40 * 128 + 64 ? 60000 : 0; }),
        map([](uint32_t i) { return (i * 2654435761u) >> 16; }),
    };
    for (int k = 0; k < 40; ++k) {
        maps.push_back(map([&](uint32_t) { return (rng() & 0xFFFF) >> Between(0, 16); }));
        maps.push_back(map([&](uint32_t) { return Between(0, 3) == 0 ? 0 : Between(1, 8) << (k % 13); }));
    }
    for (size_t i = 0; i < maps.size(); ++i) {
        std::vector<uint8_t> expected(kSpectrumValues, 1);
        std::vector<uint8_t> contrast(kSpectrumValues, 2);
        ContrastMapReference(maps[i].data(), expected.data());
        ContrastMap(maps[i].data(), contrast.data());
        for (uint32_t v = 0; v < kSpectrumValues; ++v) {
            ASSERT_EQ(contrast[v], expected[v]) << "map " << i << " value " << v;
        }
    }
    // Against the rule itself: m / s scaled by 1024, within the reciprocal's error.
    EXPECT_EQ(SpectrumContrast(100, 0), 0);
    EXPECT_EQ(SpectrumContrast(65535, 1), 255);
    EXPECT_NEAR(SpectrumContrast(1000, 8000), 128, 2);
    EXPECT_NEAR(SpectrumContrast(50, 1000), 51, 2);
}

TEST_F(SpectrumKernelsTest, MagnitudeEstimate) {
    struct Case {
        int16_t re, im;
        uint16_t expected;
    };
    const Case cases[] = {{0, 0, 0}, {1000, 0, 949}, {0, -1000, 949}, {300, -400, 497}, {-32768, -32768, 43960}};
    for (const Case& c : cases) {
        EXPECT_EQ(SpectrumMagnitude(Complex16{c.re, c.im}), c.expected) << c.re << "," << c.im;
    }
}

TEST_F(SpectrumKernelsTest, TileScoreWrapsPastTheLastColumn) {
    std::vector<uint16_t> map(20 * 160, 0);
    auto at = [&](uint32_t r, uint32_t c) -> uint16_t& { return map[r * 160 + c]; };
    const uint32_t r0 = 8;
    // Column 159's right neighbour is column 0 of the same row.
    at(r0 + 3, 159) = 50;
    at(r0 + 3, 0) = 60;
    // Outside the tile's columns 150..159, 0..5 and their right neighbours.
    at(r0 + 3, 7) = 500;
    at(r0 + 3, 149) = 400;
    at(r0 + 9, 2) = 900;
    at(r0 - 1, 2) = 900;
    EXPECT_EQ(TileScore(map.data(), r0, 150), 110);
    EXPECT_EQ(TileScore(map.data(), r0, 310), 110);
    // The row below the tile counts as lower neighbour of its last row.
    at(r0 + 8, 2) = 200;
    EXPECT_EQ(TileScore(map.data(), r0, 150), 200);
    // Column 6 is a right neighbour of column 5.
    at(r0, 6) = 300;
    EXPECT_EQ(TileScore(map.data(), r0, 150), 300);
}

TEST_F(SpectrumKernelsTest, IntSqrtIsExact) {
    struct Case {
        int32_t x, expected;
    };
    const Case cases[] = {{-5, -1},
                          {-2147483647 - 1, -1},
                          {0, 0},
                          {1, 1},
                          {15, 3},
                          {16, 4},
                          {255, 15},
                          {256, 16},
                          {65535, 255},
                          {65536, 256},
                          {2147395600, 46340},
                          {2147483647, 46340}};
    for (const Case& c : cases) {
        EXPECT_EQ(IntSqrt(c.x), c.expected) << c.x;
    }
    for (int32_t x = 0; x < (1 << 18); ++x) {
        const int64_t r = IntSqrt(x);
        ASSERT_TRUE(r * r <= x && (r + 1) * (r + 1) > x) << x;
    }
    for (int64_t root = 512; root <= 46340; root += 37) {
        for (int64_t x : {root * root - 1, root * root, root * root + 1}) {
            const int64_t r = IntSqrt(static_cast<int32_t>(x));
            ASSERT_TRUE(r * r <= x && (r + 1) * (r + 1) > x) << x;
        }
    }
}

}  // namespace
