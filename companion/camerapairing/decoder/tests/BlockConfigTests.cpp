/*
 * Checks how the block configurations accept blocks, build their scale planes and hand out patches
 * and views. The tests follow the order the classes need: Allocate, add blocks, attach a frame
 * with SetFrame, then request a patch or view by block index. Blocks determine which of the four
 * scale planes are built, and plane contents are compared with scalar reference kernels or with
 * averages computed in the test. Tilted blocks do not point into a plane but are warped into one
 * buffer that later requests overwrite. The last test checks the homography numbers behind those
 * warps.
 */
#include <cmath>
#include <vector>

#include "companion/camerapairing/decoder/BlockConfig.h"
#include "companion/camerapairing/decoder/ConversionKernels.h"
#include "companion/camerapairing/decoder/tests/DecoderTestSupport.h"

namespace {

using namespace BlockConfigStatus;

// The value 1.0 in the fixed-point format of the homography entries, which have 20 fractional
// bits.
constexpr int32_t kOne = 1 << 20;

class BlockConfigTest : public DecoderTest {
protected:
    // A CbCr frame of `width` pairs by `height` rows, rows `stride` bytes apart.
    std::vector<uint8_t> ChromaFrame(uint32_t width, uint32_t height, uint32_t stride, bool neutral) {
        // Padding between the end of a row and the stride keeps 0xEE. That differs from the
        // neutral value 128, so padding taken for pixels would show up in a neutral frame.
        std::vector<uint8_t> frame(stride * height, 0xEE);
        for (uint32_t r = 0; r < height; ++r) {
            for (uint32_t i = 0; i < 2 * width; ++i) {
                frame[r * stride + i] = neutral ? 128 : Byte();
            }
        }
        return frame;
    }

    // The nine views the reader registers, for a frame of width x height pairs.
    static void AddReaderBlocks(UVPredistortBlockConfig& config, uint32_t width, uint32_t height, uint32_t scale) {
        // Block centres are given in pixels of the scaled plane, so the frame's centre is halved
        // and divided by the scale.
        const uint32_t x = width / (2 * scale);
        const uint32_t y = height / (2 * scale);
        // Scales with the frame width: 960 pairs give about 1333.3. A focal length of 0 in the
        // next call stands for a view without tilt.
        const float focal = static_cast<float>(width) / 1296.0f * 1800.0f;
        ASSERT_EQ(config.AddPredistortBlock(scale, x, y, 0, 0, 0), kOK);
        for (float tilt : {18.0f, 24.0f}) {
            for (float rotation : {0.0f, 90.0f, 180.0f, 270.0f}) {
                ASSERT_EQ(config.AddPredistortBlock(scale, x, y, focal, tilt, rotation), kOK);
            }
        }
    }
};

TEST_F(BlockConfigTest, ScaleSlot) {
    UVPredistortBlockConfig config(540, 960, 0);
    // Scales 1 to 4 map to slots 0 to 3; a value outside that range, including 0, falls back to
    // slot 0.
    const uint32_t cases[][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 0}, {255, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(config.ScaleSlot(c[0]), c[1]) << c[0];
    }
}

TEST_F(BlockConfigTest, StatusCodesInEachClassesCheckOrder) {
    CachedGrayBlockConfig gray(540, 960, 0, 1);
    UVBlockConfig uv(540, 960, 0);
    UVPredistortBlockConfig predistort(540, 960, 0);
    BlockPatch patch;
    BlockView view;
    // The cast gives both list entries the same type, which the range-based loop needs to deduce
    // the list. Both classes must answer in the same order.
    for (CachedGrayBlockConfig* config : {&gray, static_cast<CachedGrayBlockConfig*>(&uv)}) {
        // Not initialised comes first, then the missing output, then the index.
        EXPECT_EQ(config->GetBlockPatch(0, nullptr), kNotInitialised);
        EXPECT_EQ(config->GetBlockView(0, nullptr), kNotInitialised);
        // AddBlock is the exception to the order above: scale 0 is refused as out of range even
        // before Allocate, and only a valid position gets as far as the set-up check.
        EXPECT_EQ(config->AddBlock(0, 480, 270), kOutOfRange);
        EXPECT_EQ(config->AddBlock(1, 480, 270), kNotInitialised);
        // SetFrame looks at its argument first, so a null frame gives kNoOutput although the
        // configuration is not initialised either.
        EXPECT_EQ(config->SetFrame(nullptr), kNoOutput);
        // A single byte is enough as a frame, because the call is refused before any pixel is
        // read.
        const uint8_t byte = 0;
        EXPECT_EQ(config->SetFrame(&byte), kNotInitialised);
        EXPECT_EQ(config->Allocate(), kOK);
        // Once allocated, the null output is reported ahead of the index, although index 0 is
        // invalid as well while there are no blocks.
        EXPECT_EQ(config->GetBlockPatch(0, nullptr), kNoOutput);
        EXPECT_EQ(config->GetBlockPatch(0, &patch), kOutOfRange);
        EXPECT_EQ(config->GetBlockView(0, &view), kOutOfRange);
    }
    // The predistorting class checks the output, then the index, then the set-up.
    EXPECT_EQ(predistort.GetBlockPatch(0, nullptr), kNoOutput);
    EXPECT_EQ(predistort.GetBlockView(0, nullptr), kNoOutput);
    EXPECT_EQ(predistort.GetBlockPatch(0, &patch), kOutOfRange);
    EXPECT_EQ(predistort.AddPredistortBlock(0, 480, 270, 0, 0, 0), kOutOfRange);
    EXPECT_EQ(predistort.AddPredistortBlock(1, 480, 270, 0, 0, 0), kNotInitialised);
    EXPECT_EQ(predistort.Allocate(), kOK);
    EXPECT_NE(predistort.WarpBuffer(), nullptr);
    EXPECT_EQ(predistort.GetNBlocks(), 0u);
    // An index without a block gives a null description and not an error code.
    EXPECT_EQ(predistort.GetBlockDesc(0), nullptr);
}

TEST_F(BlockConfigTest, AddBlockBounds) {
    struct Case {
        uint32_t scale, x, y, expected;
    };
    // A patch reaches 64 pixels from its centre, so in the 960 x 540 plane x may run from 64 to
    // 960 - 64 = 896 and y up to 540 - 64 = 476. At scale 4 the plane is 240 x 135, and the upper
    // limits become 176 and 71. The cases sit on both sides of these limits.
    const Case cases[] = {
        {0, 480, 270, kOutOfRange},
        {1, 960, 270, kOutOfRange},  // x * scale equal to the width
        {1, 480, 540, kOutOfRange},
        {2, 480, 100, kOutOfRange},  // 960 = width
        {1, 480, 270, kOK},
        {2, 240, 135, kOK},
        {4, 120, 67, kOK},
        // The 128 x 128 patch must lie inside the scale plane.
        {1, 63, 270, kOutOfRange},
        {1, 64, 270, kOK},
        {1, 896, 270, kOK},
        {1, 897, 270, kOutOfRange},
        {1, 480, 476, kOK},
        {1, 480, 477, kOutOfRange},
        {4, 120, 71, kOK},  // plane of 135 rows
        {4, 120, 72, kOutOfRange},
        {4, 176, 67, kOK},  // plane of 240 columns
        {4, 177, 67, kOutOfRange},
        // Scale 5 reads the scale-1 plane but is bounded by x * 5 < width.
        {5, 150, 100, kOK},
        {5, 192, 100, kOutOfRange},
    };
    for (const Case& c : cases) {
        // A new configuration per case keeps the block count at 0 or 1, so it shows directly
        // whether the block was taken.
        UVBlockConfig config(540, 960, 0);
        ASSERT_EQ(config.Allocate(), kOK);
        EXPECT_EQ(config.AddBlock(c.scale, c.x, c.y), c.expected) << c.scale << " " << c.x << "," << c.y;
        EXPECT_EQ(config.GetNBlocks(), c.expected == kOK ? 1u : 0u);
    }
}

TEST_F(BlockConfigTest, SmallFrameRefusesEveryBlockWhosePatchLeavesThePlane) {
    // 200 x 120 pairs: no plane of any scale holds a 128 x 128 patch in rows.
    UVPredistortBlockConfig config(120, 200, 0);
    ASSERT_EQ(config.Allocate(), kOK);
    for (uint32_t scale = 1; scale <= 4; ++scale) {
        // Even at scale 1 the plane has 120 rows, fewer than the 128 of a patch, so centring the
        // block does not help.
        EXPECT_EQ(config.AddPredistortBlock(scale, 200 / (2 * scale), 120 / (2 * scale), 300, 18, 0), kOutOfRange);
        EXPECT_EQ(config.AddBlock(scale, 200 / (2 * scale), 120 / (2 * scale)), kOutOfRange);
    }
    EXPECT_EQ(config.GetNBlocks(), 0u);
    // A refused predistorted block must not leave its parameters behind; otherwise the parameter
    // array would hold entries that belong to no block.
    EXPECT_EQ(config.ParameterCount(), 0u);
}

TEST_F(BlockConfigTest, BlockAndParameterArraysGrow) {
    UVPredistortBlockConfig config(540, 960, 0);
    ASSERT_EQ(config.Allocate(), kOK);
    EXPECT_EQ(config.BlockCapacity(), 10u);
    EXPECT_EQ(config.ParameterCapacity(), 10u);
    // Both arrays start with room for 10, so the eleventh and twelfth block force growth. The
    // block array goes from 10 to 11 to 12, while the parameter array grows once, from 10 to 20.
    for (uint32_t i = 0; i < 12; ++i) {
        ASSERT_EQ(config.AddPredistortBlock(1, 480, 270, 1333, 18, 0), kOK);
    }
    EXPECT_EQ(config.GetNBlocks(), 12u);
    EXPECT_EQ(config.BlockCapacity(), 12u);      // grows to exactly count + 1
    EXPECT_EQ(config.ParameterCapacity(), 20u);  // grows by 10
    EXPECT_EQ(config.ParameterCount(), 12u);
    // The last block is read back to show that entries added after the growth can be reached.
    EXPECT_EQ(config.GetBlockDesc(11)->x, 480);
    // A second Allocate keeps the blocks.
    EXPECT_EQ(config.Allocate(), kOK);
    EXPECT_EQ(config.GetNBlocks(), 12u);
}

TEST_F(BlockConfigTest, ChromaScalePlanes) {
    // 1000 pairs is not a multiple of 16: the last 8 columns of factor 1 stay 0.
    const uint32_t width = 1000;
    const uint32_t height = 600;
    // Rows carry 16 bytes of padding, so the stride differs from the 2000 bytes of pixels and has
    // to be honoured.
    const uint32_t stride = 2 * width + 16;
    UVBlockConfig config(height, width, stride);
    ASSERT_EQ(config.Allocate(), kOK);
    // One block for each scale; without them SetFrame would not build the corresponding plane.
    ASSERT_EQ(config.AddBlock(1, 500, 300), kOK);
    ASSERT_EQ(config.AddBlock(2, 250, 150), kOK);
    ASSERT_EQ(config.AddBlock(3, 166, 100), kOK);
    ASSERT_EQ(config.AddBlock(4, 124, 75), kOK);
    struct Size {
        uint32_t rows, columns, visibleColumns;
    };
    // Columns are rounded down to whole groups of 8 for factors 2 to 4: 500 becomes 496, 333
    // becomes 328 and 250 becomes 248. Factor 1 keeps its 1000 columns but fills just 62 groups of
    // 16, which is 992.
    const Size sizes[] = {{600, 1000, 992}, {300, 496, 496}, {200, 328, 328}, {150, 248, 248}};
    using Kernel = void (*)(const uint8_t*, uint64_t, uint8_t*, uint64_t, int64_t, int64_t, uint32_t, int16_t);
    const Kernel references[] = {
        ScalarReference::convertUV2SignalSpace_Hx16W_N64, ScalarReference::convertUVDownsample_2x2_2Hx16W_N64,
        ScalarReference::convertUVDownsample_3x3_3Hx24W_N64, ScalarReference::convertUVDownsample_4x4_4Hx32W_N64};
    for (bool neutral : {true, false}) {
        const auto frame = ChromaFrame(width, height, stride, neutral);
        ASSERT_EQ(config.SetFrame(frame.data()), kOK);
        for (uint32_t slot = 0; slot < 4; ++slot) {
            const ScalePlane& plane = config.Slot(slot);
            ASSERT_TRUE(plane.needed);
            EXPECT_EQ(plane.rows, sizes[slot].rows);
            EXPECT_EQ(plane.columns, sizes[slot].columns);
            EXPECT_EQ(plane.visibleColumns, sizes[slot].visibleColumns);
            EXPECT_EQ(plane.stride, plane.columns);
            EXPECT_EQ(plane.pixelStep, 1u);
            const uint32_t groups = slot == 0 ? plane.columns / 16 : plane.columns / 8;
            // Filled with zeros because the reference kernel writes whole groups only; comparing
            // complete planes then also requires the unfilled columns to be 0.
            std::vector<uint8_t> expected(plane.rows * plane.columns, 0);
            references[slot](frame.data(), stride, expected.data(), plane.columns, plane.rows, groups,
                             config.PackedCoefficients(slot), PatternFormat::kSignalOffset);
            const std::vector<uint8_t> got(plane.origin, plane.origin + plane.rows * plane.columns);
            ASSERT_EQ(got, expected) << "slot " << slot;
            for (uint32_t r = 0; r < plane.rows; ++r) {
                for (uint32_t c = 0; c < plane.columns; ++c) {
                    const uint8_t v = got[r * plane.columns + c];
                    // Neutral chroma must project to exactly 128. For random frames the visible
                    // columns have been judged by the comparison above, and this check adds that
                    // the columns behind them are 0.
                    ASSERT_EQ(v, c < plane.visibleColumns ? (neutral ? 128 : v) : 0) << slot << " " << c;
                }
            }
        }
    }
    // The chroma order flag swaps the coefficients.
    EXPECT_EQ(config.PackedCoefficients(0), (19631u << 16) | 29009u);
    EXPECT_EQ(config.PackedCoefficients(1), (4907u << 16) | 7252u);
    EXPECT_EQ(config.PackedCoefficients(2), (2181u << 16) | 3223u);
    EXPECT_EQ(config.PackedCoefficients(3), (19631u << 16) | 29009u);
    config.SetChromaOrder(1);
    EXPECT_EQ(config.PackedCoefficients(0), (29009u << 16) | 19631u);
}

TEST_F(BlockConfigTest, AddBlockBuildsItsPlaneAtOnceWhenAFrameIsAttached) {
    UVBlockConfig config(540, 960, 0);
    ASSERT_EQ(config.Allocate(), kOK);
    ASSERT_EQ(config.AddBlock(1, 480, 270), kOK);
    const auto frame = ChromaFrame(960, 540, 1920, true);
    ASSERT_EQ(config.SetFrame(frame.data()), kOK);
    // No block needs factor 3 so far, so its plane does not exist even though a frame is attached.
    EXPECT_EQ(config.Slot(2).origin, nullptr);
    // With a frame attached, the new plane must be filled by this call; it would otherwise stay
    // empty until the next SetFrame.
    ASSERT_EQ(config.AddBlock(3, 160, 90), kOK);
    ASSERT_NE(config.Slot(2).origin, nullptr);
    EXPECT_EQ(config.Slot(2).origin[0], 128);
}

TEST_F(BlockConfigTest, GrayPlanesWithPixelStepTwoUseTheSecondByteOfEachPair) {
    const uint32_t width = 520;
    const uint32_t height = 530;
    CachedGrayBlockConfig config(height, width, 0, 2);
    ASSERT_EQ(config.Allocate(), kOK);
    ASSERT_EQ(config.AddBlock(1, 260, 265), kOK);
    ASSERT_EQ(config.AddBlock(2, 130, 132), kOK);
    ASSERT_EQ(config.AddBlock(3, 86, 88), kOK);
    ASSERT_EQ(config.AddBlock(4, 65, 66), kOK);
    const auto frame = RandomBytes(2 * width * height);
    ASSERT_EQ(config.SetFrame(frame.data()), kOK);

    const ScalePlane& one = config.Slot(0);
    EXPECT_EQ(one.origin, frame.data());  // factor 1 is the frame in place
    // The configuration was given stride 0, which means tightly packed rows: here two bytes per
    // pixel.
    EXPECT_EQ(one.stride, 2 * width);
    EXPECT_EQ(one.pixelStep, 2u);
    EXPECT_EQ(one.buffer, nullptr);

    // The signal is the second byte of each pair; the result is widened to int so that sums of
    // samples do not wrap.
    auto second = [&](uint32_t r, uint32_t c) -> int { return frame[r * 2 * width + 2 * c + 1]; };
    const ScalePlane& two = config.Slot(1);
    ASSERT_EQ(two.rows, height / 2);
    ASSERT_EQ(two.columns, width / 2);
    EXPECT_EQ(two.pixelStep, 2u);
    for (uint32_t r = 0; r < two.rows; ++r) {
        for (uint32_t c = 0; c < two.columns; ++c) {
            // The average is taken down the columns first and then across, truncating each time,
            // and that order matters. With 0 and 1 on the left and 1 and 2 on the right the result
            // is (0 + 1) / 2 = 0, whereas the plain mean 4 / 4 would be 1.
            const int left = (second(2 * r, 2 * c) + second(2 * r + 1, 2 * c)) / 2;
            const int right = (second(2 * r, 2 * c + 1) + second(2 * r + 1, 2 * c + 1)) / 2;
            ASSERT_EQ(two.origin[r * two.stride + 2 * c + 1], (left + right) / 2);
            // The plane keeps the two-byte layout of the frame, and the byte that carries no
            // signal is 0.
            ASSERT_EQ(two.origin[r * two.stride + 2 * c], 0);
        }
    }
    const ScalePlane& three = config.Slot(2);
    ASSERT_EQ(three.rows, height / 3);
    ASSERT_EQ(three.columns, width / 3);
    for (uint32_t r = 0; r < three.rows; ++r) {
        for (uint32_t c = 0; c < three.columns; ++c) {
            int sum = 0;
            for (uint32_t i = 0; i < 9; ++i) {
                // Index i walks the 3 x 3 box row by row: i / 3 is the row and i % 3 the column.
                sum += second(3 * r + i / 3, 3 * c + i % 3);
            }
            // Unlike factor 2, this average is truncated once, after all nine samples have been
            // added.
            ASSERT_EQ(three.origin[r * three.stride + 2 * c + 1], sum / 9);
        }
    }
    const ScalePlane& four = config.Slot(3);
    ASSERT_EQ(four.rows, height / 4);
    ASSERT_EQ(four.columns, width / 4);
    // Factor 4 is computed from the factor 2 plane and not from the frame, so its expected values
    // repeat the truncating average on already averaged pixels.
    auto twoAt = [&](uint32_t r, uint32_t c) -> int { return two.origin[r * two.stride + 2 * c + 1]; };
    for (uint32_t r = 0; r < four.rows; ++r) {
        for (uint32_t c = 0; c < four.columns; ++c) {
            const int left = (twoAt(2 * r, 2 * c) + twoAt(2 * r + 1, 2 * c)) / 2;
            const int right = (twoAt(2 * r, 2 * c + 1) + twoAt(2 * r + 1, 2 * c + 1)) / 2;
            ASSERT_EQ(four.origin[r * four.stride + 2 * c + 1], (left + right) / 2);
        }
    }
}

TEST_F(BlockConfigTest, GrayPlanesWithPixelStepOneFillTheRowTails) {
    // 420 / 2 = 210 columns: 13 groups of 16 and a tail of 2; 420 / 3 = 140: a tail of 4.
    const uint32_t width = 420;
    const uint32_t height = 400;
    // Stride 430 leaves 10 bytes of padding after the 420 pixels of a row.
    CachedGrayBlockConfig config(height, width, 430, 1);
    ASSERT_EQ(config.Allocate(), kOK);
    ASSERT_EQ(config.AddBlock(2, 105, 100), kOK);
    ASSERT_EQ(config.AddBlock(3, 70, 66), kOK);
    const auto frame = RandomBytes(430 * height);
    ASSERT_EQ(config.SetFrame(frame.data()), kOK);
    for (uint32_t slot : {1u, 2u}) {
        const ScalePlane& plane = config.Slot(slot);
        const uint32_t k = slot + 1;
        for (uint32_t r = 0; r < plane.rows; ++r) {
            // Each column is compared, including those behind the last whole group, so a tail left
            // unfilled would be noticed.
            for (uint32_t c = 0; c < plane.columns; ++c) {
                // Top left pixel of the k x k box in the frame that plane pixel (r, c) averages.
                const uint8_t* box = frame.data() + r * k * 430 + c * k;
                const uint8_t expected =
                    k == 2 ? ConversionRules::Downsample2x2(box, 430, 1) : ConversionRules::Downsample3x3(box, 430, 1);
                ASSERT_EQ(plane.origin[r * plane.stride + c], expected) << slot << " " << r << "," << c;
            }
        }
    }
}

TEST_F(BlockConfigTest, GrayFactorFourFollowsTheCurrentFrameWhenNoBlockNeedsFactorTwo) {
    CachedGrayBlockConfig config(600, 600, 0, 1);
    ASSERT_EQ(config.Allocate(), kOK);
    // Factor 4 is derived from the factor 2 plane, which no block asks for here. It still has to
    // be renewed with each frame; if the second SetFrame worked from an old intermediate plane,
    // the last check would read 10 and not 200.
    ASSERT_EQ(config.AddBlock(4, 75, 75), kOK);
    const std::vector<uint8_t> dark(600 * 600, 10);
    const std::vector<uint8_t> bright(600 * 600, 200);
    ASSERT_EQ(config.SetFrame(dark.data()), kOK);
    EXPECT_EQ(config.Slot(3).origin[0], 10);
    ASSERT_EQ(config.SetFrame(bright.data()), kOK);
    EXPECT_EQ(config.Slot(3).origin[0], 200);
}

TEST_F(BlockConfigTest, PatchesAndViewsOfOrdinaryBlocks) {
    UVPredistortBlockConfig config(540, 960, 0);
    ASSERT_EQ(config.Allocate(), kOK);
    ASSERT_EQ(config.AddPredistortBlock(1, 480, 270, 0, 0, 0), kOK);
    ASSERT_EQ(config.AddBlock(2, 200, 130), kOK);  // no parameters of its own: the first block's
    BlockPatch patch;
    BlockView view;
    // Without a frame: the empty slot's values, and no patch.
    ASSERT_EQ(config.GetBlockView(1, &view), kOK);
    EXPECT_EQ(view.data, nullptr);
    EXPECT_EQ(view.rows, 0u);
    EXPECT_EQ(view.centreX, 200u);
    EXPECT_EQ(config.GetBlockPatch(0, &patch), kNoOutput);

    const auto frame = ChromaFrame(960, 540, 1920, false);
    ASSERT_EQ(config.SetFrame(frame.data()), kOK);
    const ScalePlane& one = config.Slot(0);
    ASSERT_EQ(config.GetBlockPatch(0, &patch), kOK);
    // A plain patch points into the plane, at its top left corner 64 pixels up and left of the
    // centre: row 206, column 416 here. Nothing is copied, so the patch uses the plane's stride.
    EXPECT_EQ(patch.data, one.origin + (270 - 64) * one.stride + (480 - 64));
    EXPECT_EQ(patch.stride, 960u);
    EXPECT_EQ(patch.pixelStep, 1u);
    const ScalePlane& two = config.Slot(1);
    ASSERT_EQ(config.GetBlockPatch(1, &patch), kOK);
    EXPECT_EQ(patch.data, two.origin + (130 - 64) * two.stride + (200 - 64));
    ASSERT_EQ(config.GetBlockView(1, &view), kOK);
    // The view of a plain block is its entire plane, with the block's position given as the
    // centre.
    EXPECT_EQ(view.data, two.origin);
    EXPECT_EQ(view.rows, 270u);
    EXPECT_EQ(view.columns, 480u);
    EXPECT_EQ(view.centreX, 200u);
    EXPECT_EQ(view.centreY, 130u);
    EXPECT_EQ(view.pixelStep, 1u);
}

TEST_F(BlockConfigTest, PredistortedBlocksAreWarpedIntoTheSharedBuffer) {
    UVPredistortBlockConfig config(540, 960, 0);
    ASSERT_EQ(config.Allocate(), kOK);
    AddReaderBlocks(config, 960, 540, 1);
    ASSERT_EQ(config.AddPredistortBlock(1, 480, 270, 1333, 18, 45), kOK);  // both perspective terms
    ASSERT_EQ(config.GetNBlocks(), 10u);
    // The pointer is fetched once and compared with later results, which shows that requests reuse
    // this buffer and do not replace it.
    const uint8_t* warp = config.WarpBuffer();
    BlockPatch patch;
    BlockView view;

    // No plane built yet: the buffer comes back as it stands (zeroed).
    ASSERT_EQ(config.GetBlockPatch(1, &patch), kOK);
    EXPECT_EQ(patch.data, warp);
    EXPECT_EQ(std::vector<uint8_t>(warp, warp + 128 * 128), std::vector<uint8_t>(128 * 128, 0));

    const auto frame = ChromaFrame(960, 540, 1920, false);
    ASSERT_EQ(config.SetFrame(frame.data()), kOK);
    const ScalePlane& plane = config.Slot(0);
    // Block 0 is plain and block 9 has both perspective terms, so the loop covers the eight tilted
    // blocks between them.
    for (uint32_t block = 1; block < 9; ++block) {
        ASSERT_EQ(config.GetBlockPatch(block, &patch), kOK);
        EXPECT_EQ(patch.data, warp);
        EXPECT_EQ(patch.stride, 128u);
        EXPECT_EQ(patch.pixelStep, 1u);
        std::vector<uint8_t> expected(128 * 128);
        // The expected patch comes from the same warp called directly, 8 x 8 tiles of 16 pixels.
        // This checks the arguments and the homography that the configuration passes on, not the
        // warp arithmetic itself.
        ASSERT_TRUE(WarpTiles(plane.origin, static_cast<uint16_t>(plane.stride), plane.rows, plane.columns,
                              expected.data(), 128, config.PatchHomography(block), 8));
        EXPECT_EQ(std::vector<uint8_t>(warp, warp + 128 * 128), expected) << block;
    }
    // Two requests share the buffer: the second overwrites the first.
    ASSERT_EQ(config.GetBlockView(2, &view), kOK);
    EXPECT_EQ(view.data, warp);
    EXPECT_EQ(view.rows, 480u);
    EXPECT_EQ(view.columns, 480u);
    EXPECT_EQ(view.centreX, 240u);
    EXPECT_EQ(view.centreY, 240u);
    EXPECT_EQ(view.pixelStep, 1u);
    // A copy is needed because the next request writes over the buffer.
    const std::vector<uint8_t> second(warp, warp + 480 * 480);
    std::vector<uint8_t> expected(480 * 480);
    WarpTiles(plane.origin, static_cast<uint16_t>(plane.stride), plane.rows, plane.columns, expected.data(), 480,
              config.ViewHomography(2), 30);
    EXPECT_EQ(second, expected);
    // Block 6 is tilted by 24 and block 2 by 18, both rotated by 90, so their images of the random
    // plane must differ.
    ASSERT_EQ(config.GetBlockView(6, &view), kOK);
    EXPECT_NE(std::vector<uint8_t>(warp, warp + 480 * 480), second);
    // Both perspective terms set: nothing is warped, the buffer stays as it was.
    const std::vector<uint8_t> before(warp, warp + 480 * 480);
    // The call still reports kOK, so the status does not tell a caller that the buffer holds the
    // image of an earlier request.
    ASSERT_EQ(config.GetBlockView(9, &view), kOK);
    EXPECT_EQ(view.data, warp);
    EXPECT_EQ(std::vector<uint8_t>(warp, warp + 480 * 480), before);
    // The plain view is not warped at all.
    ASSERT_EQ(config.GetBlockView(0, &view), kOK);
    EXPECT_EQ(view.data, plane.origin);
}

TEST_F(BlockConfigTest, HomographyOfTheWorkedExample) {
    const BlockHomography h = ComputeBlockHomography(1, 640, 360, 1777.78f, 18, 0, 1280, 720, 128);
    // Listed as real numbers, whereas the stored entries are multiplied by 2^20, hence the
    // division by 1048576 below. The last entry, -0.000181, is about -190 in stored units.
    const double expected[8] = {0.98844, -0.11562, 576.740, 0, 0.97427, 293.485, 0, -0.000181};
    // The tolerance for entry 6 is 1e-7, smaller than one stored unit of about 9.5e-7, so that
    // entry has to be exactly 0.
    const double tolerance[8] = {2e-4, 2e-4, 0.05, 1e-5, 2e-4, 0.05, 1e-7, 1e-6};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(h.h[i] / 1048576.0, expected[i], tolerance[i]) << i;
    }
    // The output centre maps onto the block centre.
    const double w = 1 + (h.h[6] * 64.0 + h.h[7] * 64.0) / kOne;
    EXPECT_NEAR((h.h[0] * 64.0 + h.h[1] * 64.0 + h.h[2]) / kOne / w, 640, 0.05);
    EXPECT_NEAR((h.h[3] * 64.0 + h.h[4] * 64.0 + h.h[5]) / kOne / w, 360, 0.05);

    // The perspective term lies in h21 or h20 with the sign of the rotation.
    struct Case {
        float rotation;
        int index;
        int sign;
    };
    // A rotation of 0 or 180 puts the term in entry 7 and 90 or 270 in entry 6; rotations half a
    // turn apart have opposite signs.
    const Case cases[] = {{0, 7, -1}, {90, 6, 1}, {180, 7, 1}, {270, 6, -1}};
    for (const Case& c : cases) {
        const BlockHomography r = ComputeBlockHomography(1, 640, 360, 1777.78f, 18, c.rotation, 1280, 720, 128);
        EXPECT_EQ(r.h[c.index] > 0 ? 1 : -1, c.sign) << c.rotation;
        EXPECT_NEAR(std::abs(r.h[c.index]), 190, 10) << c.rotation;  // about tan(theta) / f
        // Since the index is 6 or 7, 13 minus the index names the other entry. One stored unit is
        // allowed for rounding of the sine or cosine.
        EXPECT_LE(std::abs(r.h[13 - c.index]), 1) << c.rotation;     // the other term vanishes
    }
    // Odd plane sizes: the offset that centres the output keeps its half pixel, also where the output is larger
    // than the plane (667 − 480 = 187, 375 − 480 = −105). The block centre stays a fixed point of the tilt, so
    // the output point that the plain offsets put on it, (333 − 93.5, 187 + 52.5), must land there.
    const BlockHomography odd = ComputeBlockHomography(1, 333, 187, 1388.9f, 18, 0, 667, 375, 480);
    // Point (239.5, 239.5) is where both plain offsets meet: 333 - 93.5 and 187 + 52.5. An offset
    // cut to a whole number would miss the target by about half a pixel, ten times the tolerance.
    const double oddW = 1 + (odd.h[6] * 239.5 + odd.h[7] * 239.5) / kOne;
    EXPECT_NEAR((odd.h[0] * 239.5 + odd.h[1] * 239.5 + odd.h[2]) / kOne / oddW, 333, 0.05);
    EXPECT_NEAR((odd.h[3] * 239.5 + odd.h[4] * 239.5 + odd.h[5]) / kOne / oddW, 187, 0.05);
    // Focal length 0 switches the tilt off, so the angles 18 and 90 are ignored and the result is
    // the identity, with no centring offset in entries 2 and 5.
    const BlockHomography identity = ComputeBlockHomography(1, 640, 360, 0, 18, 90, 1280, 720, 128);
    const BlockHomography expectedIdentity{{kOne, 0, 0, 0, kOne, 0, 0, 0}};
    EXPECT_EQ(std::vector<int32_t>(identity.h, identity.h + 8),
              std::vector<int32_t>(expectedIdentity.h, expectedIdentity.h + 8));
}

}  // namespace
