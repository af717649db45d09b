/*
 * Checks the way from a camera's chroma frame to the watch's payload, both end to end and part by
 * part. Text becomes coded bytes, pattern signs and a drawn frame; HCImagePerspectiveReader
 * locates and decodes a block in that frame, and each new block adds linear equations until 114
 * source bytes (110 of payload, 4 of CRC) are solved. Drawn frames are cached and shared between
 * tests, while readers and solvers belong to a single test. A reader must be reset or initialized
 * before it takes frames, and a contradiction between blocks lasts until the next reset.
 */
#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "companion/camerapairing/decoder/MultiBlockReader.h"
#include "companion/camerapairing/decoder/PatternReader.h"
#include "companion/camerapairing/encoder/BlockEncoder.h"
#include "companion/camerapairing/decoder/tests/DecoderTestSupport.h"
#include "companion/camerapairing/encoder/PatternRenderer.h"

namespace {

// The plane holds two bytes per chroma sample, so a row is 2 x 960 = 1920 bytes and a frame 1920 x
// 540 = 1,036,800. A reader answers 5 to a frame whose sizes differ from those it was built with,
// so the frames and the fixtures must share these constants.
constexpr uint32_t kWidth = 960;
constexpr uint32_t kHeight = 540;
// At 83 characters the text is shorter than the 110 payload bytes. The end-to-end test relies on
// that: it builds a std::string from the bare payload pointer, which needs a zero byte after the
// text.
const std::string kText = "pairing code 4711-0815: the watch's payload, read as text up to the first zero byte";

using Result = HCImagePerspectiveReader::SingleFrameDetectorResult;

// Rendered 960 x 540 chroma planes, kept across tests: payload block `index`
// (optionally with one coded byte altered) drawn through view `view`.
const std::vector<uint8_t>& Frame(uint32_t index, uint32_t view, bool corrupt = false) {
    // A std::map leaves its elements in place when it grows, so references handed out earlier stay
    // valid while later calls add frames; some tests hold pointers to several frames at once. An
    // empty vector marks an entry that operator[] has just made and that still has to be drawn.
    static std::map<std::tuple<uint32_t, uint32_t, bool>, std::vector<uint8_t>> frames;
    auto& frame = frames[{index, view, corrupt}];
    if (frame.empty()) {
        // This reader is fed no frames; it supplies the view descriptors to draw through.
        // DecoderObjects() is null before the first reset, so the reset has to come before
        // blockConfig is used below.
        static HCImagePerspectiveReader geometry(kHeight, kWidth, 2 * kWidth, 1);
        if (!geometry.IsReady()) {
            geometry.Reset();
        }
        auto coded = BlockEncoder::CodedBytes(BlockEncoder::SourceBytes(kText), index);
        // The byte is altered before PayloadBlockBits packs the block, so the pattern still reads
        // as a payload block. The damage shows up later, in the solver, when its equations clash
        // with a good copy of the same block.
        if (corrupt) {
            coded[14] ^= 0x5A;
        }
        const auto signs = BlockEncoder::EncodeBlock(10, BlockEncoder::PayloadBlockBits(index, coded));
        RenderSettings settings;
        // Angle and offsets vary with the arguments so that frames differ in pose as well as
        // content: view 0 gives -0.5 and view 8 gives 0.15 x 8 - 0.5 = 0.7. The offsets go below
        // zero, hence the signed casts: index 2 gives 82 - 300 = -218, index 31 gives 1271 - 300 =
        // 971.
        settings.angle = 0.15 * view - 0.5;
        settings.offsetX = 41 * static_cast<int32_t>(index) - 300;
        settings.offsetY = -17 * static_cast<int32_t>(view);
        frame = RenderChromaFrame(signs, settings, *geometry.DecoderObjects()->blockConfig, view, kWidth, kHeight);
    }
    return frame;
}

const std::vector<uint8_t>& BlankFrame() {
    // 128 is the neutral chroma value, so this plane has no pattern to locate, yet its size passes
    // the frame checks.
    static const std::vector<uint8_t> frame(2 * kWidth * kHeight, 128);
    return frame;
}

class PatternReaderTest : public DecoderTest {
protected:
    // GoogleTest builds a new fixture for each test, so no solver rows carry over from one test to
    // the next. The reader starts out not ready; a test must call Reset or Initialize before Feed
    // can return anything but 4.
    HCImagePerspectiveReader reader{kHeight, kWidth, 2 * kWidth, 1};

    uint32_t Feed(const std::vector<uint8_t>& frame, Result* result = nullptr) {
        return reader.ProcessUVFrame(frame.data(), kHeight, kWidth, 2 * kWidth, result);
    }
};

// ---- The payload solver ----

class PayloadSolverTest : public DecoderTest {
protected:
    void SetUp() override {
        DecoderTest::SetUp();
        // AddBlock answers 7 on a solver without storage. A fatal failure here keeps the test body
        // from running, so such a 7 can't be mistaken for a contradiction.
        ASSERT_TRUE(solver.Allocate());
    }
    uint32_t Add(uint32_t index, std::vector<uint8_t> coded, bool* solved) {
        return solver.AddBlock(index, coded.data(), solved);
    }
    std::vector<uint8_t> source = BlockEncoder::SourceBytes(kText);
    PayloadSolver solver;
};

TEST_F(PayloadSolverTest, EachDistinctBlockAddsFifteenRowsAndARepeatNone) {
    // Starts as true so that the first EXPECT_FALSE proves AddBlock writes the flag even when the
    // system is incomplete. Repeating 7 or 30 returns 0 and leaves the count alone, because those
    // fifteen equations already follow from the stored rows; the four distinct blocks end at 4 x
    // 15 = 60.
    bool solved = true;
    const uint32_t indices[] = {7, 7, 30, 0, 30, 12};
    const uint32_t rows[] = {15, 15, 30, 45, 45, 60};
    for (size_t i = 0; i < 6; ++i) {
        ASSERT_EQ(Add(indices[i], BlockEncoder::CodedBytes(source, indices[i]), &solved), 0u);
        EXPECT_FALSE(solved);
        EXPECT_EQ(solver.rowCount, rows[i]) << i;
    }
}

TEST_F(PayloadSolverTest, AnyEightDistinctBlocksInAnyOrderGiveThePayload) {
    for (uint32_t trial = 0; trial < 4; ++trial) {
        std::vector<uint32_t> indices(32);
        for (uint32_t i = 0; i < 32; ++i) {
            indices[i] = i;
        }
        std::shuffle(indices.begin(), indices.end(), rng);
        // A solver keeps its rows for good, so each shuffled order needs a fresh one.
        PayloadSolver fresh;
        ASSERT_TRUE(fresh.Allocate());
        bool solved = false;
        for (uint32_t i = 0; i < 8; ++i) {
            const auto coded = BlockEncoder::CodedBytes(source, indices[i]);
            ASSERT_EQ(fresh.AddBlock(indices[i], coded.data(), &solved), 0u);
            EXPECT_EQ(solved, i == 7) << trial << " " << i;
        }
        // Seven blocks give 7 x 15 = 105 rows. The eighth brings fifteen more equations but only
        // nine unknowns are left, so the count stops at 114 and the other six must agree with what
        // is known. At full rank the right-hand side holds the source bytes themselves.
        EXPECT_EQ(fresh.rowCount, 114u);
        EXPECT_EQ(std::vector<uint8_t>(fresh.rightHandSide.get(), fresh.rightHandSide.get() + 114), source);
        // A further consistent block changes nothing.
        const auto more = BlockEncoder::CodedBytes(source, indices[8]);
        ASSERT_EQ(fresh.AddBlock(indices[8], more.data(), &solved), 0u);
        EXPECT_TRUE(solved);
        EXPECT_EQ(fresh.rowCount, 114u);
    }
}

TEST_F(PayloadSolverTest, AContradictionGivesSevenAndKeepsItsRows) {
    bool solved = false;
    for (uint32_t index : {3u, 9u, 21u}) {
        ASSERT_EQ(Add(index, BlockEncoder::CodedBytes(source, index), &solved), 0u);
    }
    auto wrong = BlockEncoder::CodedBytes(source, 9);
    // Block 9 is already stored, so the coefficients of this copy depend on existing rows.
    // Addition in GF(256) is XOR, so flipping one bit leaves an equation that says 0 = 1. The
    // count still rises by a whole block, from 45 to 60.
    wrong[14] ^= 1;
    EXPECT_EQ(Add(9, wrong, &solved), 7u);
    EXPECT_EQ(solver.rowCount, 60u);
    // The contradicting rows stay (the solver never forgets a row), so every later block fails too.
    EXPECT_EQ(Add(5, BlockEncoder::CodedBytes(source, 5), &solved), 7u);
    // No room for another block.
    PayloadSolver full;
    ASSERT_TRUE(full.Allocate());
    // Setting the count by hand imitates a nearly full table: fifteen more rows would make 137.
    // The block is refused with the same 7 as a contradiction, but here the count stays as it was.
    full.rowCount = 122;
    EXPECT_EQ(full.AddBlock(0, BlockEncoder::CodedBytes(source, 0).data(), &solved), 7u);
    EXPECT_EQ(full.rowCount, 122u);
    // This solver was not allocated, and AddBlock reports that as 7 too, so the code alone doesn't
    // tell the three causes apart.
    PayloadSolver empty;
    EXPECT_EQ(empty.AddBlock(0, BlockEncoder::CodedBytes(source, 0).data(), &solved), 7u);
}

TEST_F(PayloadSolverTest, ACompleteSystemWithAWrongCrcIsSolvedButNotReady) {
    // The blocks are coded from the altered source, so they agree with one another and each is
    // accepted with 0. The CRC check at full rank is what holds `solved` back; a full row count by
    // itself doesn't mean the payload can be used.
    auto wrong = source;
    wrong[0] ^= 1;  // the CRC no longer matches the payload
    bool solved = true;
    for (uint32_t index = 0; index < 8; ++index) {
        ASSERT_EQ(Add(index, BlockEncoder::CodedBytes(wrong, index), &solved), 0u);
    }
    EXPECT_FALSE(solved);
    EXPECT_EQ(solver.rowCount, 114u);
    EXPECT_EQ(std::vector<uint8_t>(solver.rightHandSide.get(), solver.rightHandSide.get() + 114), wrong);
}

// The watch draws its coded bytes from the same generator, so its values are fixed: seeded with the block's index,
// x = x · 214013 + 2531011 (mod 2^32), bits 16 to 23, running on from one row into the next.
TEST(PayloadCoefficientsTest, TheGeneratorTheWatchSharesIsPinned) {
    // The first values can be checked by hand. Block 0 starts from x = 0, so the first step gives
    // 2531011 = 0x269EC3, whose bits 16 to 23 are 0x26. Block 1 gives 214013 + 2531011 = 2745024 =
    // 0x29E2C0, hence 0x29.
    const struct {
        uint32_t block;
        uint8_t first, second, lastOfRow0, firstOfRow1, last;
    } cases[] = {{0, 0x26, 0x27, 0x67, 0x77, 0x7f}, {1, 0x29, 0x23, 0x80, 0x7e, 0x47}, {7, 0x3d, 0x0e, 0x12, 0xa9, 0xfa}};
    for (const auto& c : cases) {
        uint8_t rows[15 * 114];
        PayloadBlockCoefficients(c.block, rows);
        EXPECT_EQ(rows[0], c.first) << c.block;
        EXPECT_EQ(rows[1], c.second) << c.block;
        // Entries 113 and 114 lie on either side of the first row's end, so reseeding or skipping
        // a value between rows would show here. The last entry, 1709, catches a drift anywhere
        // before it.
        EXPECT_EQ(rows[113], c.lastOfRow0) << c.block;
        EXPECT_EQ(rows[114], c.firstOfRow1) << c.block;
        EXPECT_EQ(rows[15 * 114 - 1], c.last) << c.block;
    }
}

TEST(GF256Test, FieldRules) {
    EXPECT_EQ(GF256::Multiply(0x80, 2), 0x1D);  // x^8 = x^4 + x^3 + x^2 + 1
    // Zero has no inverse in a field; returning 0 for it is a convention of this function. The
    // loop below therefore starts at 1.
    EXPECT_EQ(GF256::Inverse(0), 0);
    for (uint32_t a = 1; a < 256; ++a) {
        ASSERT_EQ(GF256::Multiply(static_cast<uint8_t>(a), GF256::Inverse(static_cast<uint8_t>(a))), 1) << a;
        // A step of 37 takes seven values of b, from 0 to 222, which samples the commutative rule
        // instead of running through the whole table.
        for (uint32_t b = 0; b < 256; b += 37) {
            ASSERT_EQ(GF256::Multiply(static_cast<uint8_t>(a), static_cast<uint8_t>(b)),
                      GF256::Multiply(static_cast<uint8_t>(b), static_cast<uint8_t>(a)));
        }
    }
}

// ---- The front object ----

TEST_F(PatternReaderTest, ResultCodesInTheirCheckOrder) {
    const uint8_t* plane = BlankFrame().data();
    EXPECT_EQ(reader.GetDecoderProgress(), 0.0f);
    EXPECT_EQ(reader.ProcessUVFrame(nullptr, 1, 1, 0, nullptr), 4u);  // not ready beats everything
    ASSERT_EQ(reader.Initialize(), 0u);
    struct Case {
        const uint8_t* plane;
        uint32_t height, width, bytesPerRow;
        uint32_t expected;
    };
    // The first two rows break several rules at once, so the code shows which check comes first. A
    // null plane gives 3 although the height and row size are wrong too; a row of 1919 bytes, too
    // short for 960 samples, gives 2 although height 7 would give 5. Sizes that merely differ from
    // the constructor's give 5.
    const Case cases[] = {
        {nullptr, 7, kWidth, 0, 3},
        {plane, 7, kWidth, 2 * kWidth - 1, 2},
        {plane, kHeight, 0xFFFFFFFFu, 2 * kWidth, 2},
        {plane, kHeight + 1, kWidth, 2 * kWidth, 5},
        {plane, kHeight, kWidth, 2 * kWidth + 2, 5},
        {plane, kHeight, kWidth - 1, 2 * kWidth, 5},
        {plane, kHeight, kWidth, 2 * kWidth, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reader.ProcessUVFrame(c.plane, c.height, c.width, c.bytesPerRow, nullptr), c.expected)
            << c.height << " " << c.width << " " << c.bytesPerRow;
    }
    // The sized form refuses a plane one byte short of height x bytesPerRow.
    const uint64_t bytes = uint64_t{kHeight} * 2 * kWidth;
    EXPECT_EQ(reader.ProcessUVFrame(plane, bytes - 1, kHeight, kWidth, 2 * kWidth, nullptr), 8u);
    EXPECT_EQ(reader.ProcessUVFrame(plane, bytes, kHeight, kWidth, 2 * kWidth, nullptr), 0u);
    // A size of 0 is also too small for the frame, so getting 3 and not 8 shows that the null
    // check comes before the size check.
    EXPECT_EQ(reader.ProcessUVFrame(nullptr, 0, kHeight, kWidth, 2 * kWidth, nullptr), 3u);
    EXPECT_EQ(reader.GetNPayloadBytes(), 110u);
    // A return of 0 means the frame was accepted, not that it held a block, so blank frames leave
    // the payload not ready.
    EXPECT_FALSE(reader.IsPayloadReady());
}

TEST_F(PatternReaderTest, ConstructorScaleRuleAndTheNineViews) {
    struct Case {
        uint32_t scale;
        int32_t expected;
    };
    // Scales 1, 2 and 4 are kept, while 0 and 5 fall back to 1.
    const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {4, 4}, {5, 1}};
    for (const Case& c : cases) {
        HCImagePerspectiveReader r(kHeight, kWidth, 0, c.scale);
        EXPECT_EQ(r.Scale(), c.expected) << c.scale;
        EXPECT_EQ(r.DecoderObjects(), nullptr);  // nothing before the first reset
    }
    HCImagePerspectiveReader r(kHeight, kWidth, 0, 2);
    ASSERT_EQ(r.Reset(), 0u);
    const auto& config = *r.DecoderObjects()->blockConfig;
    ASSERT_EQ(config.GetNBlocks(), 9u);
    EXPECT_EQ(config.ParameterCount(), 9u);
    for (uint32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(config.GetBlockDesc(i)->scale, 2);
        // Positions count in pixels of the scaled-down plane: at scale 2 it is 480 x 270, so its
        // middle is (240, 135).
        EXPECT_EQ(config.GetBlockDesc(i)->x, kWidth / 4);
        EXPECT_EQ(config.GetBlockDesc(i)->y, kHeight / 4);
    }
    // bytesPerRow 0 stands for 2 x width in the configuration, not in the frame check.
    EXPECT_EQ(r.ProcessUVFrame(BlankFrame().data(), kHeight, kWidth, 2 * kWidth, nullptr), 5u);
}

TEST_F(PatternReaderTest, AResetThatFailsPartWayLeavesTheReaderNotReady) {
    // A 100 x 100 plane cannot hold a 128 x 128 patch: the first view is refused
    // after the solver and the configuration were made (LeakSanitizer checks
    // they are released by the next reset and the destructor).
    HCImagePerspectiveReader small(100, 100, 200, 1);
    EXPECT_EQ(small.Initialize(), 6u);
    EXPECT_FALSE(small.IsReady());
    EXPECT_EQ(small.Reset(), 6u);
    const std::vector<uint8_t> plane(200 * 100, 128);
    // The sizes match the constructor's, so the 4 comes from the failed reset and not from the
    // frame.
    EXPECT_EQ(small.ProcessUVFrame(plane.data(), 100, 100, 200, nullptr), 4u);
    EXPECT_EQ(small.GetDecoderProgress(), 0.0f);
}

TEST_F(PatternReaderTest, AFrameWithoutAPayloadBlockClearsTheResult) {
    ASSERT_EQ(reader.Reset(), 0u);
    // Filled with stale values on purpose: the reader must overwrite both fields when it finds
    // nothing, so that a caller can reuse one Result for many frames.
    Result result{true, 3.5f};
    EXPECT_EQ(Feed(BlankFrame(), &result), 0u);
    EXPECT_FALSE(result.payloadBlockFound);
    EXPECT_EQ(result.blockScale, 0.0f);
    EXPECT_EQ(reader.GetDecoderProgress(), 0.0f);
}

// ---- End to end ----

TEST_F(PatternReaderTest, FramesOfDistinctBlocksThroughEveryViewGiveThePayload) {
    ASSERT_EQ(reader.Reset(), 0u);
    // Nine frames pass through the nine views, one view each. Frame 2 repeats block 2, so the
    // distinct count runs 1, 2, 2, 3 up to 8 and the payload becomes ready on the last frame.
    const uint32_t indices[] = {17, 2, 2, 31, 0, 9, 24, 13, 5};
    uint32_t distinct = 0;
    for (uint32_t f = 0; f < 9; ++f) {
        Result result;
        ASSERT_EQ(Feed(Frame(indices[f], f % 9), &result), 0u) << f;
        ASSERT_TRUE(result.payloadBlockFound) << "frame " << f << " view " << f % 9;
        distinct += f != 2;
        const MultiBlockReader& blocks = *reader.DecoderObjects()->blockReader;
        for (uint32_t i = 0; i < blocks.RecordCount(); ++i) {
            // blockScale must come from the decoded record, converted from units of 1/8192; the
            // lower bound of 0.5 below corresponds to a stored 4096.
            if (blocks.Record(i).state == BlockState::kDecoded) {
                EXPECT_EQ(result.blockScale, blocks.Record(i).scale / 8192.0f);
                EXPECT_GT(result.blockScale, 0.5f);
                break;
            }
        }
        // After frame 7 this is 105 / 114, about 0.92. After frame 8 it would be 120 / 114, so the
        // cap at 114 is what makes it exactly 1.
        EXPECT_FLOAT_EQ(reader.GetDecoderProgress(), std::min(distinct * 15, 114u) / 114.0f) << f;
        EXPECT_EQ(reader.IsPayloadReady(), distinct >= 8) << f;
    }
    ASSERT_TRUE(reader.IsPayloadReady());
    const uint8_t* payload = reader.GetPayloadBytePtr();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(payload)), kText);
    const auto source = BlockEncoder::SourceBytes(kText);
    // The pointer reaches past the 110 bytes that GetNPayloadBytes reports, because the CRC
    // follows the payload in the same buffer.
    EXPECT_EQ(std::vector<uint8_t>(payload, payload + 114), source);  // the last 4 are the CRC
}

TEST_F(PatternReaderTest, ACorruptedBlockEndsInSevenUntilReset) {
    ASSERT_EQ(reader.Reset(), 0u);
    // The good copy has to go in first, since the altered one needs stored rows to contradict. The
    // altered block is still reported as found: the result describes the frame, the return code
    // the solver.
    ASSERT_EQ(Feed(Frame(17, 0)), 0u);
    Result result;
    EXPECT_EQ(Feed(Frame(17, 0, true), &result), 7u);
    EXPECT_TRUE(result.payloadBlockFound);
    EXPECT_EQ(Feed(Frame(31, 3)), 7u);
    EXPECT_EQ(Feed(BlankFrame()), 0u);  // frames without a payload block still pass
    // Reset drops the contradicting rows along with the good ones. Block 31, refused a moment ago,
    // is then accepted as the first block, and progress restarts at 15 / 114.
    ASSERT_EQ(reader.Reset(), 0u);
    EXPECT_EQ(reader.GetDecoderProgress(), 0.0f);
    ASSERT_EQ(Feed(Frame(31, 3)), 0u);
    EXPECT_FLOAT_EQ(reader.GetDecoderProgress(), 15 / 114.0f);
}

void ExpectSameRecord(const BlockRecord& a, const BlockRecord& b, uint32_t block) {
    // The two arrays are compared by position, so a field added to one must go into the other at
    // the same place. The number in a failure message is the index into this list.
    const int32_t left[] = {
        a.detectionScore, a.quality, a.angle,   a.scale,   a.state,           a.payload.decodeAttempts,
        a.pose[0],        a.pose[1], a.pose[2], a.pose[3], a.spectralPose[0], a.spectralPose[3],
        a.scaleQ13,       a.angleQ,  a.offsetX, a.offsetY, a.offsetShift};
    const int32_t right[] = {
        b.detectionScore, b.quality, b.angle,   b.scale,   b.state,           b.payload.decodeAttempts,
        b.pose[0],        b.pose[1], b.pose[2], b.pose[3], b.spectralPose[0], b.spectralPose[3],
        b.scaleQ13,       b.angleQ,  b.offsetX, b.offsetY, b.offsetShift};
    for (size_t i = 0; i < std::size(left); ++i) {
        EXPECT_EQ(left[i], right[i]) << "block " << block << " field " << i;
    }
    EXPECT_EQ(a.upright, b.upright) << block;
    EXPECT_EQ(a.payload.decoded, b.payload.decoded) << block;
    EXPECT_EQ(a.payload.mode, b.payload.mode) << block;
    for (uint32_t w = 0; w < 4; ++w) {
        EXPECT_EQ(a.payload.words[w], b.payload.words[w]) << block;
    }
}

// Every field of every record, for frames with a block, with an unreadable
// one and without, as the decoder first gave them: faster kernels must keep
// them bit for bit.
TEST_F(PatternReaderTest, RecordsStayBitForBitAsTheDecoderFirstGaveThem) {
    auto digest = [&](const std::vector<uint8_t>& frame) {
        uint64_t h = 1469598103934665603ull;
        // Xor followed by a multiplication modulo 2^64 makes the digest depend on the order of the
        // values as well as on the values. Adding, dropping or reordering a mix call therefore
        // changes the expected constants.
        auto mix = [&](int64_t v) { h = (h ^ static_cast<uint64_t>(v)) * 1099511628211ull; };
        Result result;
        mix(Feed(frame, &result));
        mix(result.payloadBlockFound);
        const MultiBlockReader& blocks = *reader.DecoderObjects()->blockReader;
        for (uint32_t i = 0; i < blocks.RecordCount(); ++i) {
            const BlockRecord& b = blocks.Record(i);
            // A braced list in a range-for needs a single element type, which is why the upright
            // flag is wrapped in int32_t.
            for (int64_t v : {b.detectionScore, b.quality, b.angle, b.scale, b.state, b.payload.decodeAttempts,
                              b.scaleQ13, b.angleQ, b.offsetX, b.offsetY, b.offsetShift, int32_t{b.upright}}) {
                mix(v);
            }
            for (int i4 = 0; i4 < 4; ++i4) {
                mix(b.pose[i4]);
                mix(b.spectralPose[i4]);
                mix(b.payload.words[i4]);
            }
        }
        return h;
    };
    ASSERT_EQ(reader.Reset(), 0u);
    // The frames share one reader without a reset in between, and the return code mixed into the
    // digest can depend on the solver's earlier blocks. Keep the order of this table as it is.
    const std::pair<const std::vector<uint8_t>*, uint64_t> frames[] = {
        {&Frame(17, 0), 7912787477232612911ull},
        {&Frame(2, 6), 15065422056894919085ull},
        {&Frame(5, 3, true), 11296372142515935967ull},
        {&BlankFrame(), 4945638155409068396ull}};
    for (size_t f = 0; f < std::size(frames); ++f) {
        EXPECT_EQ(digest(*frames[f].first), frames[f].second) << "frame " << f;
    }
}

TEST_F(PatternReaderTest, TheScalarReferencePipelineGivesTheSameCodesAndRecords) {
    HCImagePerspectiveReader reference(kHeight, kWidth, 2 * kWidth, 1);
    reference.SetKernels(kReferenceKernels);
    ASSERT_EQ(reader.Reset(), 0u);
    ASSERT_EQ(reference.Reset(), 0u);
    const std::vector<uint8_t>* frames[] = {&Frame(17, 0), &Frame(2, 6), &BlankFrame()};
    for (const auto* frame : frames) {
        Result shipped;
        Result plain;
        EXPECT_EQ(Feed(*frame, &shipped), reference.ProcessUVFrame(frame->data(), kHeight, kWidth, 2 * kWidth, &plain));
        EXPECT_EQ(shipped.payloadBlockFound, plain.payloadBlockFound);
        EXPECT_EQ(shipped.blockScale, plain.blockScale);
        const MultiBlockReader& a = *reader.DecoderObjects()->blockReader;
        const MultiBlockReader& b = *reference.DecoderObjects()->blockReader;
        // Fatal on purpose: with unequal counts the loop below would ask the second reader for
        // records it doesn't have.
        ASSERT_EQ(a.RecordCount(), b.RecordCount());
        for (uint32_t i = 0; i < a.RecordCount(); ++i) {
            ExpectSameRecord(a.Record(i), b.Record(i), i);
        }
    }
    EXPECT_EQ(reader.GetDecoderProgress(), reference.GetDecoderProgress());
}

// ---- The multi-block reader ----

// Two identical plain blocks in the middle of the plane.
class MultiBlockReaderTest : public DecoderTest {
protected:
    void SetUp() override {
        DecoderTest::SetUp();
        ASSERT_EQ(config.Allocate(), 0u);
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(config.AddPredistortBlock(1, kWidth / 2, kHeight / 2, 0, 0, 0), 0u);
        }
        // ReadFrame takes no arguments and works on the attached configuration, so the blocks are
        // added first. The key is needed as well: without one ReadFrame gives 6.
        ASSERT_EQ(reader.Attach(&config), 0u);
        ASSERT_TRUE(reader.KeyChain().Add(PatternFormat::kKeyRecord, PatternFormat::kKeyRecordBytes));
    }
    // Declared before the reader so that it is destroyed after it, as the reader refers to it from
    // Attach onwards.
    UVPredistortBlockConfig config{kHeight, kWidth, 0};
    MultiBlockReader reader;
};

TEST_F(MultiBlockReaderTest, TiesGoToTheLowerIndexAndADecodedBlockEndsTheFrame) {
    ASSERT_EQ(config.SetFrame(Frame(4, 0).data()), 0u);
    // A limit of 2 would allow both blocks to be read. Record 1 ending with no decode attempt
    // therefore shows that the successful decode stopped the frame, not the limit.
    reader.SetReadLimit(2);
    ASSERT_EQ(reader.ReadFrame(), 0u);
    ASSERT_EQ(reader.RecordCount(), 2u);
    EXPECT_EQ(reader.Record(0).quality, reader.Record(1).quality);
    EXPECT_EQ(reader.Record(0).state, BlockState::kDecoded);
    EXPECT_EQ(reader.Record(0).payload.decodeAttempts, 1);
    EXPECT_TRUE(reader.Record(0).payload.decoded);
    EXPECT_EQ(reader.Record(0).payload.mode, 10u);
    // The low five bits of the first word carry the block index, enough for the 32 blocks 0 to 31;
    // here the index is 4.
    EXPECT_EQ(reader.Record(0).payload.words[0] & 31, 4u);
    EXPECT_EQ(reader.Record(1).state, BlockState::kLocated);
    EXPECT_EQ(reader.Record(1).payload.decodeAttempts, 0);
}

TEST_F(MultiBlockReaderTest, OnlyTheHeadOfTheOrderIsRead) {
    // A pattern drawn with signs no key decodes: the head is read, retried once
    // with the refine re-reads, and the other located block is left alone.
    std::vector<int8_t> signs(1024);
    for (auto& s : signs) {
        s = (rng() & 1) ? 1 : -1;
    }
    const auto frame = RenderChromaFrame(signs, RenderSettings{}, config, 0, kWidth, kHeight);
    ASSERT_EQ(config.SetFrame(frame.data()), 0u);
    // No read limit is set here, so the default applies and one block is tried, although the other
    // is located as well.
    ASSERT_EQ(reader.ReadFrame(), 0u);
    EXPECT_EQ(reader.Record(0).state, BlockState::kLocated);
    EXPECT_EQ(reader.Record(0).payload.decodeAttempts, 2);
    EXPECT_EQ(reader.Record(1).state, BlockState::kLocated);
    EXPECT_EQ(reader.Record(1).payload.decodeAttempts, 0);
    // Records are rewritten every frame.
    ASSERT_EQ(config.SetFrame(BlankFrame().data()), 0u);
    ASSERT_EQ(reader.ReadFrame(), 0u);
    EXPECT_EQ(reader.Record(0).payload.decodeAttempts, 0);
    // States are ordered by progress, so "less than located" covers whatever earlier stage a blank
    // frame ends in.
    EXPECT_LT(reader.Record(0).state, BlockState::kLocated);
}

// Returns null for block 1 while the block count still says two, which gives ReadFrame a gap in
// the middle of its walk.
class MissingDescriptorConfig : public UVPredistortBlockConfig {
public:
    MissingDescriptorConfig() : UVPredistortBlockConfig(kHeight, kWidth, 0) {}
    const BlockDesc* GetBlockDesc(uint32_t index) const override {
        return index == 1 ? nullptr : UVPredistortBlockConfig::GetBlockDesc(index);
    }
};

TEST_F(MultiBlockReaderTest, AnEmptyKeyChainGivesSixAndAMissingDescriptorFour) {
    MultiBlockReader keyless;
    ASSERT_EQ(keyless.Attach(&config), 0u);
    EXPECT_EQ(keyless.ReadFrame(), 6u);
    MissingDescriptorConfig holes;
    ASSERT_EQ(holes.Allocate(), 0u);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(holes.AddPredistortBlock(1, kWidth / 2, kHeight / 2, 0, 0, 0), 0u);
    }
    ASSERT_EQ(holes.SetFrame(BlankFrame().data()), 0u);
    MultiBlockReader r;
    ASSERT_EQ(r.Attach(&holes), 0u);
    ASSERT_TRUE(r.KeyChain().Add(PatternFormat::kKeyRecord, PatternFormat::kKeyRecordBytes));
    EXPECT_EQ(r.ReadFrame(), 4u);
    // Blocks are taken in index order and the walk stops at the gap: record 0 has been examined,
    // record 1 has not been touched.
    EXPECT_EQ(r.Record(0).state, BlockState::kExamined);
    EXPECT_EQ(r.Record(1).state, BlockState::kUntouched);
}

TEST(KeyChainTest, HoldsAtMostTenKeys) {
    CMCKeyChain chain;
    for (uint32_t i = 0; i < 10; ++i) {
        ASSERT_TRUE(chain.Add(PatternFormat::kKeyRecord, PatternFormat::kKeyRecordBytes));
    }
    // The ten keys above are copies of one record, so duplicates count toward the limit. The
    // eleventh is refused with false and the stored ones stay.
    EXPECT_FALSE(chain.Add(PatternFormat::kKeyRecord, PatternFormat::kKeyRecordBytes));
    EXPECT_EQ(chain.Count(), 10u);
    EXPECT_EQ(chain.Key(9).size, 136u);
    EXPECT_EQ(std::memcmp(chain.Key(9).data.get(), PatternFormat::kKeyRecord, 136), 0);
}

}  // namespace
