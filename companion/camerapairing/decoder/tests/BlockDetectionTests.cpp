/*
 * Draws the pilot tones into a grey frame at a known angle, scale and offset, runs LocateBlock on
 * the block at its centre and compares the record with what was drawn. Locate builds a new
 * configuration for each frame, while the detection stage and position search belong to the
 * fixture and are reused by each call in a test. Their results, such as the tone count, must be
 * read before the next call. The other tests pin the quality threshold, the offset wrap and the
 * scale table by their numbers.
 */
#include <cmath>
#include <vector>

#include "companion/camerapairing/decoder/BlockDetection.h"
#include "companion/camerapairing/decoder/tests/DecoderTestSupport.h"

namespace {

// A gray frame of the 64 pilot tones seen at `pixelsPerChip` and `angle`,
// with tile position (offsetX, offsetY) / 8 at the frame centre.
struct ToneImage {
    double pixelsPerChip = 1.25;
    double angle = 0;  // radians
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    // Grey levels per tone. 64 tones can add up to 384, far beyond the 128 levels around mid grey,
    // hence the clamp when drawing.
    double amplitude = 6;
};

// Only the centre block's 128 x 128 patch is drawn; the rest stays mid grey.
std::vector<uint8_t> RenderTones(const ToneImage& t, uint32_t size, uint32_t step) {
    std::vector<uint8_t> frame(size * size * step, 128);
    const double c = std::cos(t.angle);
    const double s = std::sin(t.angle);
    for (uint32_t py = size / 2 - 64; py < size / 2 + 64; ++py) {
        for (uint32_t px = size / 2 - 64; px < size / 2 + 64; ++px) {
            const double dx = double(px) - size / 2.0;
            const double dy = double(py) - size / 2.0;
            // Goes backwards from pixel to tile: undo the rotation, divide by the scale, add the
            // offset in eighths of a chip. At angle 0 and 1.25 pixels per chip, a pixel 10 to the
            // right of the centre is 8 chips along.
            const double j = (c * dx + s * dy) / t.pixelsPerChip + t.offsetX / 8.0;
            const double i = (-s * dx + c * dy) / t.pixelsPerChip + t.offsetY / 8.0;
            double sum = 0;
            for (uint32_t k = 0; k < PatternFormat::kPilotTones; ++k) {
                const double x = PatternFormat::kPilotToneFrequencies[k][0];
                const double y = PatternFormat::kPilotToneFrequencies[k][1];
                sum += std::cos(2 * M_PI * (x * j + y * i) / 128.0 +
                                2 * M_PI * PatternFormat::kPilotTonePhases[k] / 65536.0);
            }
            // The tone goes into the last byte of each pixel; with a step of 2 the first byte
            // stays 128.
            frame[(py * size + px) * step + step - 1] =
                static_cast<uint8_t>(std::lround(std::clamp(128 + t.amplitude * sum, 0.0, 255.0)));
        }
    }
    return frame;
}

// The angle in units of 2 pi / 32768 folded into -16384..16383.
int32_t AngleQ(double radians) {
    // 0.3 rad becomes 1565. Pi becomes 16384, which is outside the range and folds to -16384.
    int32_t a = static_cast<int32_t>(std::lround(radians * 32768.0 / (2 * M_PI)));
    while (a >= 16384) {
        a -= 32768;
    }
    while (a < -16384) {
        a += 32768;
    }
    return a;
}

class BlockDetectionTest : public DecoderTest {
protected:
    BlockRecord Locate(const std::vector<uint8_t>& frame, uint32_t size, uint8_t step = 1) {
        CachedGrayBlockConfig config(static_cast<uint16_t>(size), static_cast<uint16_t>(size), 0, step);
        // These are EXPECTs because a fatal ASSERT needs a function that returns void.
        EXPECT_EQ(config.Allocate(), 0u);
        EXPECT_EQ(config.AddBlock(1, size / 2, size / 2), 0u);
        EXPECT_EQ(config.SetFrame(frame.data()), 0u);
        BlockRecord record;
        // LocateBlock moves an examined record on to kLocated when it succeeds; a block it cannot
        // find keeps this state.
        record.state = BlockState::kExamined;
        LocateBlock(config, 0, stage, search, record);
        return record;
    }

    DetectStage stage;
    PositionSearch search;
};

TEST_F(BlockDetectionTest, ToneImagesAreLocatedAtTheirRotationScaleAndOffset) {
    struct Case {
        double angle, pixelsPerChip;
        int32_t offsetX, offsetY;
    };
    const Case cases[] = {
        {0, 1.25, 100, -37},    {0.3, 1.0, -200, 480}, {-0.7, 1.5, 0, 0},
        {2.0, 1.25, 511, -512}, {-2.6, 1.1, 33, 301},  {M_PI, 1.3, -5, 77},
    };
    for (const Case& c : cases) {
        ToneImage t;
        t.angle = c.angle;
        t.pixelsPerChip = c.pixelsPerChip;
        t.offsetX = c.offsetX;
        t.offsetY = c.offsetY;
        const BlockRecord r = Locate(RenderTones(t, 256, 1), 256);
        ASSERT_EQ(r.state, BlockState::kLocated) << c.angle << " " << c.pixelsPerChip;
        EXPECT_EQ(search.toneCount, 64u);
        EXPECT_NEAR(r.angle, AngleQ(c.angle), 24) << c.angle;  // about 0.26 degree
        // 8192 stands for one pixel per chip, so 1.25 gives 10240 and the half-percent tolerance
        // is about 51.
        EXPECT_NEAR(r.scale, 8192 * c.pixelsPerChip, 8192 * c.pixelsPerChip / 200) << c.pixelsPerChip;
        EXPECT_EQ(r.scale, r.scaleQ13);
        EXPECT_NEAR(r.offsetX, c.offsetX == 512 ? -512 : c.offsetX, 1) << c.angle;
        EXPECT_NEAR(r.offsetY, c.offsetY, 1) << c.angle;
        EXPECT_EQ(r.offsetShift, 3);
        // 8192 is a quarter turn, so a block counts as upright within 90 degrees either way: 0.3
        // rad does, 2.0 rad (10430) does not.
        EXPECT_EQ(r.upright, std::abs(AngleQ(c.angle)) < 8192) << c.angle;
        // The pose maps chip steps to pixels: (p, -q, q, p).
        const double p = c.pixelsPerChip * std::cos(c.angle) * 1048576.0;
        // The pose has 20 fraction bits, so the tolerance of 9000 is under 0.009 pixel per chip.
        const double q = c.pixelsPerChip * std::sin(c.angle) * 1048576.0;
        EXPECT_NEAR(r.pose[0], p, 9000) << c.angle;
        EXPECT_NEAR(r.pose[1], -q, 9000) << c.angle;
        EXPECT_NEAR(r.pose[2], q, 9000) << c.angle;
        EXPECT_EQ(r.pose[3], r.pose[0]);
        EXPECT_GE(r.detectionScore, Detection::kDetectScore);
        EXPECT_EQ(stage.detectionScore, r.detectionScore);
    }
}

TEST_F(BlockDetectionTest, PeaksNearTheAngleWrapAreRefinedAcrossIt) {
    // Angle -pi/2 sits at polar angle column 0, next to column 159.
    for (double delta : {-0.01, -0.002, 0.003, 0.01}) {
        ToneImage t;
        t.angle = -M_PI / 2 + delta;
        t.offsetX = 60;
        t.offsetY = 9;
        const BlockRecord r = Locate(RenderTones(t, 256, 1), 256);
        ASSERT_EQ(r.state, BlockState::kLocated) << delta;
        const int32_t expected = AngleQ(t.angle);
        const int32_t got = r.angle;
        // Either side of the wrap, modulo a full turn.
        const int32_t difference = ((got - expected) % 32768 + 32768 + 16384) % 32768 - 16384;
        // The fold keeps a small error small where the angle itself wraps: 16380 against -16380
        // counts as -8, not 32760.
        EXPECT_LE(std::abs(difference), 24) << delta << " got " << got << " expected " << expected;
    }
}

TEST_F(BlockDetectionTest, InterleavedPatchesGiveTheSameRecord) {
    ToneImage t;
    t.angle = 0.5;
    t.offsetX = -77;
    const BlockRecord plain = Locate(RenderTones(t, 256, 1), 256, 1);
    const BlockRecord interleaved = Locate(RenderTones(t, 256, 2), 256, 2);
    // Without this check two failed searches would also compare as equal.
    ASSERT_EQ(plain.state, BlockState::kLocated);
    EXPECT_EQ(interleaved.state, plain.state);
    EXPECT_EQ(interleaved.angle, plain.angle);
    EXPECT_EQ(interleaved.quality, plain.quality);
    EXPECT_EQ(interleaved.offsetX, plain.offsetX);
    EXPECT_EQ(interleaved.offsetY, plain.offsetY);
}

TEST_F(BlockDetectionTest, FlatAndMissingPatchesStayUnlocated) {
    const BlockRecord flat = Locate(std::vector<uint8_t>(256 * 256, 128), 256);
    EXPECT_EQ(flat.state, BlockState::kExamined);
    EXPECT_LT(flat.detectionScore, Detection::kDetectScore);

    // No frame attached: the patch cannot be had and the record stays as it was.
    CachedGrayBlockConfig config(256, 256, 0, 1);
    ASSERT_EQ(config.Allocate(), 0u);
    ASSERT_EQ(config.AddBlock(1, 128, 128), 0u);
    BlockRecord record;
    record.state = BlockState::kExamined;
    // The block exists and its memory is allocated, so the lack of a frame is the one thing that
    // stops the search.
    LocateBlock(config, 0, stage, search, record);
    EXPECT_EQ(record.state, BlockState::kExamined);
    EXPECT_EQ(record.detectionScore, 0);
}

TEST_F(BlockDetectionTest, QualityThresholdNeedsAtLeast21Tones) {
    // With zero error 21 tones reach the threshold and 20 do not.
    EXPECT_LT(PositionQuality(21, 0), Detection::kLocateQuality);
    EXPECT_GE(PositionQuality(20, 0), Detection::kLocateQuality);
    EXPECT_EQ(PositionQuality(21, 0), -1830423);
    // 64 tones: the largest summed error that still locates.
    EXPECT_LT(PositionQuality(64, 606401), Detection::kLocateQuality);
    EXPECT_GE(PositionQuality(64, 606402), Detection::kLocateQuality);
    EXPECT_EQ(Detection::kDetectScore, 91);
}

TEST_F(BlockDetectionTest, OffsetsAreKeptWithinHalfAPeriod) {
    // The period is 1024, or 128 chips in eighths. Both 512 and -512 stay as they are; beyond them
    // whole periods are taken off or added, as in 1537 - 2048 = -511.
    const int32_t cases[][2] = {{512, 512}, {513, -511}, {-512, -512}, {-513, 511},
                                {0, 0},     {1024, 0},   {1537, -511}, {-2047, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(WrapPatternOffset(c[0]), c[1]) << c[0];
    }
}

TEST_F(BlockDetectionTest, ScaleTableAndGeometry) {
    EXPECT_EQ(DetectionScale(0), 3575);
    EXPECT_EQ(DetectionScale(-8), 3519);
    EXPECT_EQ(DetectionScale(832), 18770);
    // The middle of the table is scale 1. The ends, 3575 and 18770, are about 0.44 and 2.29, whose
    // product is again 1.
    EXPECT_NEAR(DetectionScale(416), 8192, 2);
    for (int32_t rho = 0; rho <= 832; rho += 13) {
        // Scale(832 - rho) is the reciprocal of Scale(rho), in Q13.
        EXPECT_NEAR(double(DetectionScale(rho)) * DetectionScale(832 - rho) / 8192.0, 8192, 12) << rho;
    }
    DetectStage fresh;
    EXPECT_EQ(fresh.radialStartRow, 0);
    EXPECT_EQ(fresh.scaleRows, 104);
    EXPECT_EQ(fresh.firstPolarRow, 0);
    EXPECT_EQ(fresh.polarRows, 104);
}

}  // namespace
