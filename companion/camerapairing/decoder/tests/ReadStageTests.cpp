/*
 * Draws patterns from random symbol signs and checks what ReadStage recovers from them: soft
 * symbols, counters, correction history and raw samples. Show hands the fixture's stage a view and
 * clears its totals; a test then walks the grid or reads single cells with the view's record or an
 * altered copy. The bounds test bypasses the renderer and samples plain pixel buffers.
 */
#include <vector>

#include "companion/camerapairing/decoder/ReadStage.h"
#include "companion/camerapairing/decoder/tests/DecoderTestSupport.h"
#include "companion/camerapairing/encoder/PatternRenderer.h"

namespace {

class ReadStageTest : public DecoderTest {
protected:
    void SetUp() override {
        DecoderTest::SetUp();
        ASSERT_EQ(stage.Initialise(), 0u);
    }

    std::vector<int8_t> RandomSigns() {
        std::vector<int8_t> signs(1024);
        for (auto& s : signs) {
            s = (rng() & 1) ? 1 : -1;
        }
        return signs;
    }

    // Reads take a record but no pixels, so callers keep the view alive until their last read. The
    // clearing lets looping tests expect counts that start from zero for each case.
    void Show(const RenderedView& view) {
        stage.SetView(view.pixels.data(), view.columns, view.rows, view.centreX, view.centreY, 1);
        stage.ClearAccumulators();
    }

    ReadStage stage;
};

TEST_F(ReadStageTest, RenderedBlocksReadBackEverySymbolWithItsSign) {
    struct Case {
        double angle;
        int32_t offsetX, offsetY;
    };
    const Case cases[] = {{0, 0, 0}, {0, 37, -100}, {0.35, 500, 13}, {-1.2, -512, 256}};
    for (const Case& c : cases) {
        const auto signs = RandomSigns();
        RenderSettings settings;
        settings.angle = c.angle;
        settings.offsetX = c.offsetX;
        settings.offsetY = c.offsetY;
        const RenderedView view = RenderSignalView(signs, settings);
        Show(view);
        stage.WalkGrid(view.record);
        EXPECT_EQ(stage.CellCount(), 81) << c.angle;
        uint32_t wrong = 0;
        for (uint32_t i = 0; i < 1024; ++i) {
            const int16_t soft = stage.SoftSymbols()[i];
            // A zero soft symbol compares as -1 and would pass for a negative sign, so it is
            // counted as wrong separately.
            wrong += (soft > 0 ? 1 : -1) != signs[i] || soft == 0;
        }
        EXPECT_EQ(wrong, 0u) << c.angle << " " << c.offsetX << "," << c.offsetY;
        EXPECT_EQ(stage.HistoryLength(), 81u);
    }
}

TEST_F(ReadStageTest, CellsBeyondFourAreRefused) {
    const RenderedView view = RenderSignalView(RandomSigns(), RenderSettings{});
    Show(view);
    const int32_t cells[][2] = {{5, 0}, {-5, 0}, {0, 5}, {0, -5}, {5, 5}};
    for (const auto& c : cells) {
        EXPECT_FALSE(stage.ReadCell(view.record, c[0], c[1], 1)) << c[0] << "," << c[1];
    }
    EXPECT_EQ(stage.CellCount(), 0);
    // A corner at the limit on both axes is accepted from the same view, which ties the refusals
    // above to the cell index and not to the image.
    EXPECT_TRUE(stage.ReadCell(view.record, 4, -4, 1));
}

TEST_F(ReadStageTest, WeakCellsAddNothingButDoNotStopTheWalk) {
    RenderedView view = RenderSignalView(RandomSigns(), RenderSettings{});
    // 128 is the renderer's level before its reference and data terms, so a flat view carries
    // neither. ReadCell still returns true here, unlike for an out-of-range cell.
    std::fill(view.pixels.begin(), view.pixels.end(), 128);
    Show(view);
    EXPECT_TRUE(stage.ReadCell(view.record, 0, 0, 1));
    EXPECT_TRUE(stage.ReadCell(view.record, 0, 1, 1));
    EXPECT_EQ(stage.CellCount(), 0);
    EXPECT_EQ(stage.HistoryLength(), 0u);
    EXPECT_EQ(stage.LastGain(), 0);
    for (uint32_t i = 0; i < 1024; ++i) {
        ASSERT_EQ(stage.SoftSymbols()[i], 0);
    }
}

TEST_F(ReadStageTest, HistoryKeepsAtMost200Cells) {
    const RenderedView view = RenderSignalView(RandomSigns(), RenderSettings{});
    Show(view);
    // Repeated reads of one cell count separately, so the cell count passes 200 while the history
    // stops there.
    for (int i = 0; i < 205; ++i) {
        ASSERT_TRUE(stage.ReadCell(view.record, 1, 1, 1));
    }
    EXPECT_EQ(stage.CellCount(), 205);
    EXPECT_EQ(stage.HistoryLength(), 200u);
    // Refine reads add to the symbols but not to the history.
    stage.SetCentreOffset(ChipOffset{stage.History()[0].x, stage.History()[0].y});
    stage.SetRefineStep(1, 0);
    EXPECT_TRUE(stage.ReadCell(view.record, 1, 1, 0));
    EXPECT_EQ(stage.HistoryLength(), 200u);
}

TEST_F(ReadStageTest, LargeOffsetCorrectionsResampleTheCell) {
    RenderSettings settings;
    settings.offsetX = 40;
    const RenderedView view = RenderSignalView(RandomSigns(), settings);
    // Samples the expected grid independently, without overwriting the samples under test.
    ReadStage probe;
    ASSERT_EQ(probe.Initialise(), 0u);
    probe.SetView(view.pixels.data(), view.columns, view.rows, view.centreX, view.centreY, 1);
    struct Case {
        int32_t recordOffsetX;
        bool resampled;
    };
    // The record's offset a third of a chip off the drawn one needs a
    // correction of about 85 / 256 chip; the drawn offset itself needs none.
    const Case cases[] = {{40, false}, {43, true}, {37, true}};
    for (const Case& c : cases) {
        BlockRecord record = view.record;
        record.offsetX = c.recordOffsetX;
        Show(view);
        ASSERT_TRUE(stage.ReadCell(record, 0, 0, 1));
        ASSERT_EQ(stage.HistoryLength(), 1u);
        const CellHistoryEntry& entry = stage.History()[0];
        // Offsets are in 1/8 chip, so times 32 gives 1/256 chip and the modulo keeps the fraction:
        // 40 gives 0, 43 gives 1376 and so 96, 37 gives 1184 and so 160. Sampling starts at minus
        // this fraction; adding it back leaves the correction alone.
        const int32_t correction = entry.x + ((record.offsetX * 32) % 256 + 256) % 256;
        EXPECT_EQ(std::abs(correction) > 25, c.resampled) << correction;
        // The samples left behind are those of the grid that was read last.
        ASSERT_TRUE(probe.SamplePatch(0, 0, record,
                                      c.resampled ? entry.x : -(((record.offsetX * 32) % 256 + 256) % 256),
                                      c.resampled ? entry.y : 0, c.resampled ? 0 : 1));
        // Rows are 48 values apart, of which the first 36 are compared.
        for (uint32_t r = 0; r < 36; ++r) {
            for (uint32_t col = 0; col < 36; ++col) {
                ASSERT_EQ(stage.Samples()[r * 48 + col], probe.Samples()[r * 48 + col]) << r << "," << col;
            }
        }
        EXPECT_EQ(stage.CellCount(), 1);
    }
}

TEST_F(ReadStageTest, SampleGridsThatLeaveTheViewAreRefused) {
    // One pixel per chip, view centre 50: cell (0, 0) spans view columns and
    // rows 32..67, whose lower-right neighbours need 69 pixels.
    struct Case {
        uint32_t size, centre;
        int32_t offset;  // 1/256 chip
        bool inside;
    };
    // With centre 18 the grid starts at pixel 0, so centre 17 or an offset of -1/256 chip falls
    // outside. An offset of +1/256 still ends between pixels 67 and 68, which 69 pixels hold.
    const Case cases[] = {
        {69, 50, 0, true},   {68, 50, 0, false},   {100, 18, 0, true},
        {100, 17, 0, false}, {100, 18, -1, false}, {69, 50, 1, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> pixels(c.size * c.size, 100);
        stage.SetView(pixels.data(), c.size, c.size, c.centre, c.centre, 1);
        BlockRecord record;
        record.pose[0] = record.pose[3] = 1 << 20;
        EXPECT_EQ(stage.SamplePatch(0, 0, record, c.offset, c.offset, 1), c.inside)
            << c.size << " " << c.centre << " " << c.offset;
    }
    // Random poses and offsets around the edges of an exactly sized view: the
    // sanitizer checks no sample reads past it.
    std::vector<uint8_t> pixels(120 * 90, 7);
    stage.SetView(pixels.data(), 120, 90, 60, 45, 1);
    for (int i = 0; i < 400; ++i) {
        BlockRecord record;
        record.pose[0] = record.pose[3] = Between(800000, 1400000);
        record.pose[2] = Between(-400000, 400000);
        // Keeps the pose a rotation with uniform scale, the form the renderer writes.
        record.pose[1] = -record.pose[2];
        // The result is ignored because a random grid may fit or be refused.
        stage.SamplePatch(Between(-40, 40), Between(-40, 40), record, Between(-255, 255), Between(-255, 255), i % 2);
    }
}

}  // namespace
