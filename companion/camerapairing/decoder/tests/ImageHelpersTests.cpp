/*
 * Compares the image helpers' results with a plain scalar reference and with values worked out by
 * hand. The census and warp wrappers run the forms side by side, so a test that calls them gets
 * the agreement check as well as the returned image. Coordinates are fixed-point with 20 fraction
 * bits, and the geometry tests choose poses at or beyond the edges of the source. The remaining
 * tests cover the phase, the parabola offset and the candidate sums, partly against floating-point
 * formulas.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "companion/camerapairing/decoder/ImageHelpers.h"
#include "companion/camerapairing/decoder/tests/DecoderTestSupport.h"

namespace {

// One pixel in the fixed-point coordinates: 10 * kOne is a shift of ten pixels.
constexpr int32_t kOne = 1 << 20;

class ImageHelpersTest : public DecoderTest {
protected:
    std::vector<int8_t> Census(const std::vector<uint8_t>& src, int32_t width, int32_t height, int32_t stride) {
        // Output rows are packed at width, without the source's stride. The fill of 99 lies
        // outside the -8 to 8 that eight neighbour comparisons can give, so a skipped pixel shows
        // up when a caller checks values.
        std::vector<int8_t> shipped(static_cast<size_t>(width * height), 99);
        std::vector<int8_t> reference(shipped.size(), 99);
        CensusFilter(src.data(), width, height, stride, shipped.data());
        ScalarReference::CensusFilter(src.data(), width, height, stride, reference.data());
        // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
        // function that returns one.
        EXPECT_EQ(shipped, reference);
        std::vector<int8_t> portable(shipped.size(), 99);
        PortableForm::CensusFilter(src.data(), width, height, stride, portable.data());
        EXPECT_EQ(portable, reference);
        return shipped;
    }

    // Warps with both forms and checks they agree.
    std::vector<uint8_t> Warp(const std::vector<uint8_t>& src, uint16_t stride, uint32_t rows, uint32_t columns,
                              const BlockHomography& h, uint32_t tiles, bool* written = nullptr) {
        const uint32_t n = 16 * tiles;
        // Both outputs start at 0x77, so a pixel that only one form writes makes the comparison
        // fail unless it happens to get that value.
        std::vector<uint8_t> shipped(n * n, 0x77);
        std::vector<uint8_t> reference(n * n, 0x77);
        const bool a = WarpTiles(src.data(), stride, rows, columns, shipped.data(), n, h, tiles);
        const bool b = ScalarReference::WarpTiles(src.data(), stride, rows, columns, reference.data(), n, h, tiles);
        EXPECT_EQ(a, b);
        EXPECT_EQ(shipped, reference);
        if (written != nullptr) {
            *written = a;
        }
        return shipped;
    }
};

TEST_F(ImageHelpersTest, CensusOfAConstantImageIsZero) {
    const std::vector<uint8_t> src(20 * 16, 77);
    for (int8_t v : Census(src, 17, 16, 20)) {
        ASSERT_EQ(v, 0);
    }
}

TEST_F(ImageHelpersTest, CensusAroundOneBrightPixel) {
    struct Case {
        int32_t x, y, expected;
    };
    // Interior pixels compare with 8 neighbours, edge pixels with 5, corners with 3.
    const Case cases[] = {{4, 3, 8}, {0, 3, 5}, {4, 0, 5}, {9, 5, 5}, {0, 0, 3}, {9, 6, 3}};
    const int32_t width = 10;
    const int32_t height = 7;
    for (const Case& c : cases) {
        std::vector<uint8_t> src(width * height, 10);
        src[c.y * width + c.x] = 200;
        const auto out = Census(src, width, height, width);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const bool neighbour = std::abs(x - c.x) <= 1 && std::abs(y - c.y) <= 1;
                // The bright pixel scores one for each neighbour it exceeds, and a pixel beside it
                // loses one for that single brighter neighbour. The others see only equal values
                // and stay 0.
                const int expected = (x == c.x && y == c.y) ? c.expected : (neighbour ? -1 : 0);
                EXPECT_EQ(out[y * width + x], expected) << "bright " << c.x << "," << c.y << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(ImageHelpersTest, CensusFormsAgreeOnRandomImages) {
    // Includes images one pixel wide or high, which have no interior, and widths just over 16.
    const int32_t sizes[][2] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {17, 3}, {18, 4}, {36, 36}, {128, 128}};
    for (const auto& size : sizes) {
        // Five random bytes follow each row, so a form that mistakes padding for a neighbour
        // disagrees with one that does not.
        const int32_t stride = size[0] + 5;
        std::vector<uint8_t> src = RandomBytes(static_cast<size_t>(stride * size[1]));
        for (auto& b : src) {
            b &= 3;  // plenty of equal neighbours
        }
        Census(src, size[0], size[1], stride);
    }
}

TEST_F(ImageHelpersTest, WarpCopiesAnIntegerShiftAndZeroesTilesOutsideTheSource) {
    const uint32_t rows = 100;
    const uint32_t columns = 90;
    const uint16_t stride = 96;
    const auto src = RandomBytes(stride * rows);
    // Output (u, v) reads source column u + 10 and row v + 20: entries 2 and 5 are the offsets, 6
    // and 7 the perspective terms.
    const BlockHomography shift{{kOne, 0, 10 * kOne, 0, kOne, 20 * kOne, 0, 0}};
    bool written = false;
    const auto out = Warp(src, stride, rows, columns, shift, 8, &written);
    ASSERT_TRUE(written);
    for (uint32_t v = 0; v < 128; ++v) {
        for (uint32_t u = 0; u < 128; ++u) {
            // A tile is sampled only when its last pixel still has a right and a
            // lower neighbour: source columns up to 88, rows up to 98.
            const uint32_t lastU = u / 16 * 16 + 15 + 10;
            const uint32_t lastV = v / 16 * 16 + 15 + 20;
            // The choice is made per tile, not per pixel. The fourth tile across ends at source
            // column 73 and is sampled; the fifth ends at 89 and is zeroed whole, though its first
            // column, 74, lies inside. Downwards the fourth ends at row 83 and the fifth at 99, so
            // 4 x 4 tiles hold pixels.
            const bool sampled = lastU < columns - 1 && lastV < rows - 1;
            const uint8_t expected = sampled ? src[(v + 20) * stride + u + 10] : 0;
            ASSERT_EQ(out[v * 128 + u], expected) << u << "," << v;
        }
    }
}

TEST_F(ImageHelpersTest, ColumnPathWritesTheRowPathsImageTurnedByAQuarter) {
    // Swapping the roles of u and v turns a column-path homography into a
    // row-path one with the same lines.
    const uint32_t rows = 300;
    const uint32_t columns = 320;
    const auto src = RandomBytes(columns * rows);
    const BlockHomography columnPath{{kOne - 3000, -51000, 90 * kOne, 42000, kOne + 9000, 70 * kOne, 180, 0}};
    // Exchanges entries 0 and 1, 3 and 4, 6 and 7, so that row u, column v here reads the same
    // source point as column u, row v of the other.
    const BlockHomography rowPath{{-51000, kOne - 3000, 90 * kOne, kOne + 9000, 42000, 70 * kOne, 0, 180}};
    const auto turned = Warp(src, columns, rows, columns, columnPath, 8);
    const auto plain = Warp(src, columns, rows, columns, rowPath, 8);
    bool anySampled = false;
    for (uint32_t u = 0; u < 128; ++u) {
        for (uint32_t v = 0; v < 128; ++v) {
            // Column u of the column path is stored as row 127 - u, so u = 0 ends up in the bottom
            // row. Code that uses the warped image must allow for this turn.
            ASSERT_EQ(turned[(127 - u) * 128 + v], plain[u * 128 + v]) << u << "," << v;
            anySampled = anySampled || plain[u * 128 + v] != 0;
        }
    }
    // Without this, two images made only of zeroed tiles would pass the comparison.
    EXPECT_TRUE(anySampled);
}

TEST_F(ImageHelpersTest, WarpWritesNothingWhenBothPerspectiveTermsAreSet) {
    const auto src = RandomBytes(64 * 64);
    // Starts true so that the check below proves the refusal was reported.
    bool written = true;
    const auto out = Warp(src, 64, 64, 64, BlockHomography{{kOne, 0, 0, 0, kOne, 0, 5, 5}}, 2, &written);
    EXPECT_FALSE(written);
    for (uint8_t b : out) {
        ASSERT_EQ(b, 0x77);
    }
}

TEST_F(ImageHelpersTest, WarpFormsAgreeAndStayInsideTheSourceForAnyGeometry) {
    // Strong perspective makes w change sign inside tiles; the sanitizer checks
    // that no sample reads past the source.
    const uint32_t rows = 150;
    const uint32_t columns = 200;
    const uint16_t stride = 200;
    const auto bright = RandomBytes(stride * rows);
    // Near black, where a blend's rounded-down step goes below zero.
    auto dark = RandomBytes(stride * rows);
    for (auto& b : dark) {
        b &= 1;
    }
    for (int trial = 0; trial < 40; ++trial) {
        const auto& src = trial % 4 == 1 ? dark : bright;
        BlockHomography h{};
        for (int i = 0; i < 6; ++i) {
            // Entries 2 and 5 are overwritten just below with offsets that can place the image
            // partly or wholly outside the source.
            h.h[i] = Between(-2 * kOne, 2 * kOne);
        }
        h.h[2] = Between(-50 * kOne, 250 * kOne);
        h.h[5] = Between(-50 * kOne, 200 * kOne);
        const int32_t perspective = trial % 3 == 0 ? 0 : Between(-20000, 20000);
        // Only one perspective term is set and the other keeps its initial 0, since a warp with
        // both is refused and would compare nothing. Even trials use entry 6 and odd trials entry
        // 7, which exercises both paths.
        h.h[trial % 2 == 0 ? 6 : 7] = perspective;
        Warp(src, stride, rows, columns, h, trial % 10 == 0 ? 30 : 8);
    }
}

TEST_F(ImageHelpersTest, SampleGridFormsAgreeForAnyPoseInsideTheView) {
    // Both pixel steps; turned, scaled and mirrored poses; grids that touch the
    // view's last row and column, and fractions at both ends.
    constexpr uint32_t kColumns = 200;
    constexpr uint32_t kRows = 150;
    const uint32_t last = kSampleGridSize - 1;
    for (int k = 0; k < 400; ++k) {
        const uint32_t step = k % 2 ? 2 : 1;
        std::vector<uint8_t> view = k % 7 == 0 ? std::vector<uint8_t>(kColumns * kRows * step, 255)
                                               : RandomBytes(kColumns * kRows * step);
        if (k % 7 == 3) {
            // Near black, where the blend's rounded-down step goes below zero.
            for (auto& b : view) {
                b &= 1;
            }
        }
        // The angle is in thousandths of a radian, covering a full turn; the scale below runs from
        // half a pixel to three pixels per sample.
        const double angle = Between(0, 6283) / 1000.0;
        const double scale = Between(500, 3000) / 1000.0;
        const int64_t A = std::llround(std::cos(angle) * scale * kOne) * (k % 5 == 0 ? -1 : 1);
        const int64_t B = std::llround(std::sin(angle) * scale * kOne);
        // The grid's extent in x and y from its first sample.
        int64_t lowX = 0, highX = 0, lowY = 0, highY = 0;
        // The mapping is linear, so its extremes lie at the grid's corners and four points give
        // the whole extent.
        for (int64_t u : {int64_t{0}, int64_t{last}}) {
            for (int64_t v : {int64_t{0}, int64_t{last}}) {
                lowX = std::min(lowX, A * u - B * v), highX = std::max(highX, A * u - B * v);
                lowY = std::min(lowY, B * u + A * v), highY = std::max(highY, B * u + A * v);
            }
        }
        // The highest sample may reach one unit below column kColumns - 1. Its whole part is then
        // at most 198, which leaves column 199 as the right-hand neighbour for the blend.
        const int64_t roomX = int64_t{kColumns - 1} * kOne - 1 - (highX - lowX);
        const int64_t roomY = int64_t{kRows - 1} * kOne - 1 - (highY - lowY);
        // A large scale can make the grid bigger than the view; such a pose has no valid position
        // and is skipped.
        if (roomX < 0 || roomY < 0) {
            continue;
        }
        const int64_t atX = k % 3 == 0 ? roomX : (k % 3 == 1 ? 0 : int64_t(rng()) % roomX);
        const int64_t atY = k % 4 == 0 ? roomY : int64_t(rng()) % (roomY + 1);
        // The first sample is not always the leftmost. If the grid reaches 30 pixels to its left,
        // lowX is -30 * kOne, and atX = 0 puts the first sample at column 30 and the leftmost at
        // 0.
        const int64_t rowX = atX - lowX;
        const int64_t rowY = atY - lowY;
        // The comparison covers the full stride, so bytes beyond the grid's width have to agree
        // too.
        std::vector<uint8_t> shipped(kSampleGridSize * kSampleGridStride, 0x77);
        std::vector<uint8_t> reference(shipped.size(), 0x77);
        SampleGrid(view.data(), kColumns, step, rowX, rowY, A, B, shipped.data());
        ScalarReference::SampleGrid(view.data(), kColumns, step, rowX, rowY, A, B, reference.data());
        ASSERT_EQ(shipped, reference) << k;
    }
}

TEST_F(ImageHelpersTest, PhaseOfRatio) {
    struct Case {
        int32_t x, y;
        uint16_t expected;
    };
    // A full turn is 65536, so 45 degrees is exactly 8192 and the expected 8142 shows the
    // approximation's error. Only the ratio counts: (-1, 0) gives 0 rather than half a turn, and x
    // = 0 gives 0 instead of a division.
    const Case cases[] = {
        {16384, 16384, 8142}, {1000, 500, 4874}, {1, 0, 0},   {-1, 0, 0}, {5, 0, 0},
        {40000, 0, 0},        {-70000, 0, 0},    {0, 123, 0}, {0, -9, 0}, {0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PhaseOfRatio(c.x, c.y), c.expected) << c.x << "," << c.y;
    }
    // Within a third of a degree of atan(y / x) across the octant.
    for (int i = 0; i < 2000; ++i) {
        const int32_t x = Between(1, 1 << 24);
        // Keeps |y| no larger than x. The product needs 64 bits, as 2^24 * 1000 does not fit in
        // 32.
        const int32_t y = static_cast<int32_t>((int64_t{x} * Between(-1000, 1000)) / 1000);
        const double exact = std::atan2(static_cast<double>(y), static_cast<double>(x)) * 65536.0 / (2 * M_PI);
        // Reading the phase as signed turns the upper half of the circle into negative angles, to
        // match atan2: 57344 becomes -8192.
        const int16_t got = static_cast<int16_t>(PhaseOfRatio(x, y));
        EXPECT_NEAR(got, exact, 64.0) << x << "," << y;
    }
}

TEST_F(ImageHelpersTest, ParabolicOffset) {
    struct Case {
        int32_t a, b, c, expected;
    };
    // The result is 32768 * d / D, with d = (a >> 1) - (c >> 1) and D = a + c - 2b. For 10, 2, 4
    // that is 32768 * 3 / 10, cut to 9830. Halving a and c separately loses their low bits, which
    // is why 1, 0, 0 gives d = 0.
    const Case cases[] = {
        {7, 3, 7, 0},
        {0, 0, 0, 0},
        {3, 1, 1, 16384},
        {1, 1, 3, -16384},
        {10, 2, 4, 9830},
        {2, 1, 0, 0} /* flat: D = 0 */,
        {1, 0, 0, 0} /* d = 0 */,
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParabolicOffset(c.a, c.b, c.c), c.expected) << c.a << "," << c.b << "," << c.c;
    }
    for (int i = 0; i < 2000; ++i) {
        const int32_t b = Between(0, 1 << 20);
        // a and c are drawn strictly above b, so D is at least 2 and the exact formula never
        // divides by zero.
        const int32_t a = b + Between(1, 1 << 20);
        const int32_t c = b + Between(1, 1 << 20);
        const double d = (a >> 1) - (c >> 1);
        const double exact = 32768.0 * d / (a + c - 2.0 * b);
        // The tolerance is relative, one part in 256, plus 2 units for small offsets: an offset of
        // 16384 may be off by 66.
        EXPECT_NEAR(ParabolicOffset(a, b, c), exact, std::abs(exact) / 256 + 2) << a << "," << b << "," << c;
    }
}

TEST_F(ImageHelpersTest, CandidateSums) {
    std::vector<uint8_t> u(kCandidatePairs);
    std::vector<uint8_t> v(kCandidatePairs);
    for (uint32_t i = 0; i < kCandidatePairs; ++i) {
        u[i] = Byte();
        v[i] = Byte();
    }
    std::vector<uint16_t> sums(4 * kCandidatePairs, 0xBEEF);
    // With no tones the null tone and phase pointers are acceptable, and the sums must still be
    // cleared from 0xBEEF to 0.
    CandidateSums(nullptr, nullptr, 0, nullptr, u.data(), v.data(), sums.data());
    for (uint16_t s : sums) {
        ASSERT_EQ(s, 0);
    }

    // One tone at (1, 0) with phase 10; U = 5: distances 5, 123, 5, 123.
    const int8_t x1[] = {1};
    const int8_t y1[] = {0};
    const uint8_t p1[] = {10};
    // 5 is |5 - 10|, and 123 is |133 - 10|, the distance for a U half a turn (128) further on. As
    // the tone's y is 0, V has no effect: v[0] can stay random, and entries 2 and 3 repeat 0 and
    // 1.
    u[0] = 5;
    CandidateSums(x1, y1, 1, p1, u.data(), v.data(), sums.data());
    EXPECT_EQ(sums[0], 5);
    EXPECT_EQ(sums[1], 123);
    EXPECT_EQ(sums[2], 5);
    EXPECT_EQ(sums[3], 123);

    // Any tone count, against the plain form.
    for (uint32_t count : {7u, 8u, 13u, 64u}) {
        std::vector<int8_t> tx(count);
        std::vector<int8_t> ty(count);
        std::vector<uint8_t> phases(count);
        for (uint32_t j = 0; j < count; ++j) {
            tx[j] = static_cast<int8_t>(Between(-48, 48));
            ty[j] = static_cast<int8_t>(Between(0, 50));
            phases[j] = Byte();
        }
        std::vector<uint16_t> reference(sums.size());
        CandidateSums(tx.data(), ty.data(), count, phases.data(), u.data(), v.data(), sums.data());
        ScalarReference::CandidateSums(tx.data(), ty.data(), count, phases.data(), u.data(), v.data(),
                                       reference.data());
        EXPECT_EQ(sums, reference) << count;
    }
}

}  // namespace
