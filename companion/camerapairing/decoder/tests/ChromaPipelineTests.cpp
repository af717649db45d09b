/*
 * Renders a block of random signs into a chroma plane through one of nine views, then locates it
 * and reads the signs back. The test parameter is the index of the view, so the order in which
 * blocks are added to the configuration decides what each case covers. Data passes from the
 * renderer through the configuration to LocateBlock, whose record then guides ReadCell.
 */
#include <vector>

#include "companion/camerapairing/decoder/BlockDetection.h"
#include "companion/camerapairing/decoder/ReadStage.h"
#include "companion/camerapairing/decoder/tests/DecoderTestSupport.h"
#include "companion/camerapairing/encoder/PatternRenderer.h"

namespace {

constexpr uint32_t kWidth = 960;
constexpr uint32_t kHeight = 540;

// One of the reader's nine views of a 960 x 540 chroma plane, drawn through
// that view and then found, located and read back.
class ChromaPipelineTest : public DecoderTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ChromaPipelineTest, RenderedBlockIsLocatedAndReadBackWithEverySign) {
    const uint32_t block = GetParam();
    // Height comes before width here, unlike in RenderChromaFrame.
    UVPredistortBlockConfig config(kHeight, kWidth, 0);
    ASSERT_EQ(config.Allocate(), 0u);
    const float focal = kWidth / 1296.0f * 1800.0f;
    // Block 0 is the untilted view; two tilts at four rotations add blocks 1 to 8. The parameter
    // range of 0 to 8 must match this count.
    ASSERT_EQ(config.AddPredistortBlock(1, kWidth / 2, kHeight / 2, 0, 0, 0), 0u);
    for (float tilt : {18.0f, 24.0f}) {
        for (float rotation : {0.0f, 90.0f, 180.0f, 270.0f}) {
            ASSERT_EQ(config.AddPredistortBlock(1, kWidth / 2, kHeight / 2, focal, tilt, rotation), 0u);
        }
    }
    std::vector<int8_t> signs(1024);
    for (auto& s : signs) {
        s = (rng() & 1) ? 1 : -1;
    }
    RenderSettings settings;
    settings.angle = 0.2 * block;
    settings.offsetX = 37 * static_cast<int32_t>(block) - 100;
    settings.offsetY = 11;
    const auto frame = RenderChromaFrame(signs, settings, config, block, kWidth, kHeight);
    ASSERT_EQ(config.SetFrame(frame.data()), 0u);

    DetectStage detect;
    PositionSearch search;
    BlockRecord record;
    record.state = BlockState::kExamined;
    LocateBlock(config, block, detect, search, record);
    ASSERT_EQ(record.state, BlockState::kLocated) << "score " << record.detectionScore << " quality " << record.quality;

    BlockView view;
    ASSERT_EQ(config.GetBlockView(block, &view), 0u);
    ReadStage stage;
    ASSERT_EQ(stage.Initialise(), 0u);
    stage.SetView(view.data, view.columns, view.rows, view.centreX, view.centreY, view.pixelStep);
    // ReadCell adds to running sums, so they are cleared before the first cell.
    stage.ClearAccumulators();
    for (int32_t row = -4; row <= 4; ++row) {
        for (int32_t column = -4; column <= 4; ++column) {
            stage.ReadCell(record, row, column, 1);
        }
    }
    // The loops ask for 9 x 9 = 81 cells, and up to 32 of them may go uncounted.
    EXPECT_GE(stage.CellCount(), 49);
    uint32_t wrong = 0;
    for (uint32_t i = 0; i < 1024; ++i) {
        const int16_t soft = stage.SoftSymbols()[i];
        // A soft value of zero carries no sign and counts as wrong.
        wrong += soft == 0 || (soft > 0 ? 1 : -1) != signs[i];
    }
    EXPECT_EQ(wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(ReaderViews, ChromaPipelineTest, ::testing::Range(0u, 9u));

}  // namespace
