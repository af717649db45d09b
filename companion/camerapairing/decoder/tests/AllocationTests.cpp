/*
 * Checks that the decoder makes no heap allocation per frame once its buffers exist. A global flag
 * and counter are shared between the allocation hooks and the tests: a test first processes one
 * frame uncounted so that lazily made buffers come into being, then zeroes the counter, raises the
 * flag, processes more frames and lowers the flag before checking the count. The first test drives
 * configuration, detection, cell reading and code kernels by hand, and the second goes through the
 * complete reader. Sanitized builds count through runtime hooks, other builds through replaced
 * global operators.
 */
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "companion/camerapairing/decoder/BlockDetection.h"
#include "companion/camerapairing/decoder/ConvolutionalKernels.h"
#include "companion/camerapairing/decoder/PatternReader.h"
#include "companion/camerapairing/decoder/ReadStage.h"
#include "companion/camerapairing/encoder/BlockEncoder.h"
#include "companion/camerapairing/decoder/tests/DecoderTestSupport.h"
#include "companion/camerapairing/encoder/PatternRenderer.h"

#if defined(__SANITIZE_ADDRESS__)
// Part of the sanitizer runtime's interface.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

// Counts the allocations of this test binary while a test asks for it: through
// the sanitizer's allocation hooks in sanitized builds, by replacing the
// global operator new elsewhere.
namespace {
// Off by default, so allocations by the test framework and by the set-up code are ignored. The
// hooks can run on any thread, which is why both variables are atomic.
std::atomic<bool> gCounting{false};
std::atomic<uint64_t> gAllocations{0};

// Relaxed order is enough, since the counter guards no other data. This function must not allocate
// itself, as it would then re-enter the hook that called it.
void CountAllocation() {
    if (gCounting.load(std::memory_order_relaxed)) {
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    }
}

#if defined(__SANITIZE_ADDRESS__)
void MallocHook(const volatile void*, size_t) {
    CountAllocation();
}
// Frees are not counted, but the install function takes a pair of hooks.
void FreeHook(const volatile void*) {}
void InstallCounter() {
    // A function-local static is initialised once per process, so although both tests call this,
    // the hooks are registered a single time and an allocation is not counted twice.
    static const int installed = __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook);
    (void)installed;
}
#else
// Nothing to install here: the replaced operators below are in effect for the whole program, and
// gCounting alone decides whether they count.
void InstallCounter() {}
#endif
}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
void* operator new(std::size_t size) {
    CountAllocation();
    // malloc(0) may return null, whereas operator new has to return a usable pointer for size 0,
    // so one byte is requested instead.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
// Forwards to the single-object form, which does the counting, so an array allocation adds one and
// not two.
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
// Memory comes from malloc in the operators above, so all four delete forms have to release it
// with free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#endif

namespace {

class AllocationTest : public DecoderTest {};

TEST_F(AllocationTest, NothingIsAllocatedPerFrameOnceTheBuffersExist) {
    UVPredistortBlockConfig config(540, 960, 0);
    ASSERT_EQ(config.Allocate(), 0u);
    ASSERT_EQ(config.AddPredistortBlock(1, 480, 270, 0, 0, 0), 0u);
    // The second block is tilted, so the counted frame also goes through the warp into the shared
    // buffer.
    ASSERT_EQ(config.AddPredistortBlock(1, 480, 270, 1333, 18, 90), 0u);
    std::vector<int8_t> signs(1024);
    for (auto& s : signs) {
        s = (rng() & 1) ? 1 : -1;
    }
    // Rendered as seen through block 1, the tilted one, so that locating it depends on the warped
    // image.
    const auto frame = RenderChromaFrame(signs, RenderSettings{}, config, 1, 960, 540);
    // These objects are captured by reference below and survive both runs of the lambda, so
    // buffers made in the first run are still there in the second.
    DetectStage detect;
    PositionSearch search;
    ReadStage stage;
    ASSERT_EQ(stage.Initialise(), 0u);
    std::vector<int32_t> symbols(kChannelSymbols, 100);  // n x steps <= 924 inputs per code
    std::vector<uint8_t> bits(88);
    auto frameWork = [&] {
        uint32_t located = 0;
        EXPECT_EQ(config.SetFrame(frame.data()), 0u);
        for (uint32_t block = 0; block < config.GetNBlocks(); ++block) {
            BlockRecord record;
            record.state = BlockState::kExamined;
            LocateBlock(config, block, detect, search, record);
            // Cells are read only for a located block, which is why the callers insist on at least
            // one; otherwise a zero count could merely mean that little work was done.
            if (record.state != BlockState::kLocated) {
                continue;
            }
            ++located;
            BlockView view;
            // A tilted block's view lies in the configuration's shared warp buffer, so its cells
            // must be read before another block is requested.
            EXPECT_EQ(config.GetBlockView(block, &view), 0u);
            stage.SetView(view.data, view.columns, view.rows, view.centreX, view.centreY, view.pixelStep);
            stage.ClearAccumulators();
            for (int32_t row = -4; row <= 4; ++row) {
                for (int32_t column = -4; column <= 4; ++column) {
                    stage.ReadCell(record, row, column, 1);
                }
            }
        }
        for (uint32_t i = 0; i < 4; ++i) {
            ConvCode& code = stage.Code(i);
            // Runs each of the four codes through the kernel selected for it, whether or not a
            // block was located.
            EXPECT_EQ(SelectAcsKernel(code)(code, code.steps, symbols.data()), 0u);
        }
        EXPECT_EQ(DecodeShortCode(bits.data(), symbols.data(), 264), 88u);
        return located;
    };
    EXPECT_GE(frameWork(), 1u);  // the first frame makes the detection buffers and tables
    InstallCounter();
    gAllocations = 0;
    gCounting = true;
    // The counter itself counts; the volatile keeps the optimiser from eliding the pair.
    int* volatile probe = new int(1);
    delete probe;
    ASSERT_EQ(gAllocations.load(), 1u);
    gAllocations = 0;
    // The checks inside the lambda run while counting is on, so the result also relies on passing
    // checks not allocating.
    const uint32_t located = frameWork();
    // Counting stops before the checks, so that failure messages do not add to the count.
    gCounting = false;
    EXPECT_GE(located, 1u);
    EXPECT_EQ(gAllocations.load(), 0u);
}

TEST_F(AllocationTest, TheReaderAllocatesNothingPerFrame) {
    HCImagePerspectiveReader reader(540, 960, 1920, 1);
    ASSERT_EQ(reader.Reset(), 0u);
    const auto signs = BlockEncoder::EncodePayloadBlock("allocation", 6);
    const auto frame = RenderChromaFrame(signs, RenderSettings{}, *reader.DecoderObjects()->blockConfig, 0, 960, 540);
    // Value 128 in both chroma bytes is neutral colour, which gives a frame without a pattern.
    const std::vector<uint8_t> blank(1920 * 540, 128);
    HCImagePerspectiveReader::SingleFrameDetectorResult result;
    ASSERT_EQ(reader.ProcessUVFrame(frame.data(), 540, 960, 1920, &result), 0u);  // makes the records and buffers
    ASSERT_TRUE(result.payloadBlockFound);
    InstallCounter();
    gAllocations = 0;
    gCounting = true;
    const uint32_t withBlock = reader.ProcessUVFrame(frame.data(), 540, 960, 1920, &result);
    // Saved at once because the next call writes into the same result object.
    const bool found = result.payloadBlockFound;
    // A frame without a block takes a different path through the reader, which has to be free of
    // allocations too and still return status 0.
    const uint32_t without = reader.ProcessUVFrame(blank.data(), 540, 960, 1920, &result);
    gCounting = false;
    EXPECT_EQ(withBlock, 0u);
    EXPECT_TRUE(found);
    EXPECT_EQ(without, 0u);
    EXPECT_EQ(gAllocations.load(), 0u);
}

}  // namespace
