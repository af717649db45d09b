// Per-kernel costs of the pattern decoder on a 960 x 540 chroma plane (the
// 4:2:0 chroma of a 1920 x 1080 frame): the shipped forms against the plain
// scalar references.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "companion/camerapairing/decoder/BlockConfig.h"
#include "companion/camerapairing/decoder/BlockDetection.h"
#include "companion/camerapairing/decoder/ConversionKernels.h"
#include "companion/camerapairing/decoder/ConvolutionalKernels.h"
#include "companion/camerapairing/decoder/ImageHelpers.h"
#include "companion/camerapairing/decoder/ReadStage.h"
#include "companion/camerapairing/decoder/SpectrumKernels.h"
#include "companion/camerapairing/encoder/PatternRenderer.h"

namespace {

// Widths count chroma pairs, so an interleaved row of ChromaPlane takes 2 * 960 = 1920 bytes,
// while SignalPlane holds one byte per sample and is read with a stride of kWidth.
constexpr uint32_t kWidth = 960;
constexpr uint32_t kHeight = 540;

// The C++ standard fixes the output sequence of mt19937, so a given seed yields the same bytes on
// every run, and the shipped and reference variants of a benchmark work on identical input.
std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) {
        b = static_cast<uint8_t>(rng() & 0xFF);
    }
    return v;
}

// Built on the first call and shared from then on by the benchmarks that take a chroma plane;
// callers get a const reference and must not keep writable pointers into it.
const std::vector<uint8_t>& ChromaPlane() {
    static const std::vector<uint8_t> plane = Noise(2 * kWidth * kHeight, 1);
    return plane;
}

const std::vector<uint8_t>& SignalPlane() {
    // The vector is 16 bytes longer than 960 x 540, so a read that runs slightly beyond the last
    // sample still lands inside the allocation.
    static const std::vector<uint8_t> plane = Noise(kWidth * kHeight + 16, 2);
    return plane;
}

using ConvertKernel = void (*)(const uint8_t*, uint64_t, uint8_t*, uint64_t, int64_t, int64_t, uint32_t, int16_t);
using DownsampleKernel = void (*)(const uint8_t*, uint64_t, uint8_t*, uint64_t, int64_t, int64_t);

// A whole plane through one projection kernel with box size `box`.
void BM_Convert(benchmark::State& state, ConvertKernel kernel, int box, int samplesPerGroup) {
    // Only whole groups are converted, and the output size follows from them. For box 3 with 24
    // samples per group: 540 / 3 = 180 rows, 960 / 24 = 40 groups and 40 * 24 / 3 = 320 columns.
    const uint32_t rows = kHeight / box;
    const uint32_t groups = kWidth / samplesPerGroup;
    const uint32_t columns = groups * samplesPerGroup / box;
    std::vector<uint8_t> out(rows * columns);
    // The configuration serves as the source of the projection coefficients and is neither
    // allocated nor given a frame. Coefficients are indexed by slot, which is the box size less
    // one.
    UVBlockConfig config(kHeight, kWidth, 0);
    const uint32_t packed = config.PackedCoefficients(box - 1);
    for (auto _ : state) {
        kernel(ChromaPlane().data(), 2 * kWidth, out.data(), columns, rows, groups, packed, -62);
        // Handing the output pointer to the benchmark library keeps the result observable, so the
        // optimiser cannot treat the kernel's writes as dead.
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_Downsample(benchmark::State& state, DownsampleKernel kernel, int box, int bytesPerGroup) {
    const uint32_t rows = kHeight / box;
    // With 15 bytes per group, 960 / 15 would give 64 groups that end exactly at the row's end;
    // taking one byte off first gives 959 / 15 = 63 groups and 63 * 15 / 5 = 189 columns. The same
    // reduction applies to the other box sizes, for example 959 / 32 = 29 groups.
    const uint32_t groups = (kWidth - 1) / bytesPerGroup;  // room for the 5 x 5 kernel's extra byte
    const uint32_t columns = groups * bytesPerGroup / box;
    std::vector<uint8_t> out(rows * columns);
    for (auto _ : state) {
        kernel(SignalPlane().data(), kWidth, out.data(), columns, rows, groups);
        benchmark::DoNotOptimize(out.data());
    }
}

// One use registers two benchmarks that differ only in the function they time: the kernel found by
// its plain name and its namesake in ScalarReference. The last line has no semicolon because the
// place of use supplies it.
#define CONVERT(name, box, samples)                                    \
    BENCHMARK_CAPTURE(BM_Convert, name##_shipped, name, box, samples); \
    BENCHMARK_CAPTURE(BM_Convert, name##_reference, ScalarReference::name, box, samples)
// The sample count must be a multiple of the box size for the column formula in BM_Convert to
// hold. Here a group yields 16 / 1 = 16 output columns, and in the three uses below 8 (16 / 2, 24
// / 3 and 32 / 4).
CONVERT(convertUV2SignalSpace_Hx16W_N64, 1, 16);
CONVERT(convertUVDownsample_2x2_2Hx16W_N64, 2, 16);
CONVERT(convertUVDownsample_3x3_3Hx24W_N64, 3, 24);
CONVERT(convertUVDownsample_4x4_4Hx32W_N64, 4, 32);

#define DOWNSAMPLE(name, box, bytes)                                    \
    BENCHMARK_CAPTURE(BM_Downsample, name##_shipped, name, box, bytes); \
    BENCHMARK_CAPTURE(BM_Downsample, name##_reference, ScalarReference::name, box, bytes)
// Output bytes per group are the group's width divided by the box: 32 / 2 = 16 here, then 8, 8, 3
// and 8 for the lines that follow.
DOWNSAMPLE(downsample_2x2_2Hx32W_N64, 2, 32);
DOWNSAMPLE(downsample_3x3_3Hx24W_N64, 3, 24);
DOWNSAMPLE(downsample_4x4_4Hx32W_N64, 4, 32);
DOWNSAMPLE(downsample_5x5_5Hx15W_N64, 5, 15);
DOWNSAMPLE(downsample_6x6_6Hx48W_N64, 6, 48);

using CensusKernel = void (*)(const uint8_t*, int32_t, int32_t, int32_t, int8_t*);

// Filters a 128 x 128 window at the top left of the signal plane. The stride is that of the full
// plane, 960, so successive rows of the window are not adjacent in memory, while the output is a
// dense 128 x 128 array.
void BM_Census(benchmark::State& state, CensusKernel kernel) {
    std::vector<int8_t> out(128 * 128);
    for (auto _ : state) {
        kernel(SignalPlane().data(), 128, 128, kWidth, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK_CAPTURE(BM_Census, shipped, CensusFilter);
BENCHMARK_CAPTURE(BM_Census, reference, ScalarReference::CensusFilter);

using WarpKernel = bool (*)(const uint8_t*, uint16_t, uint32_t, uint32_t, uint8_t*, uint32_t, const BlockHomography&,
                            uint32_t);

// The tilted patch (8 x 8 tiles) and view (30 x 30 tiles) of the plane's centre block.
void BM_Warp(benchmark::State& state, WarpKernel kernel, uint32_t n) {
    // The centre is (480, 270) and the focal length 960 / 1296 * 1800, about 1333.3 pixels, with a
    // tilt of 24 and a rotation of 0. The homography depends on n, so patch and view each need
    // their own; it is computed once, outside the timed loop.
    const BlockHomography h =
        ComputeBlockHomography(1, kWidth / 2, kHeight / 2, kWidth / 1296.0f * 1800.0f, 24, 0, kWidth, kHeight, n);
    std::vector<uint8_t> out(n * n);
    for (auto _ : state) {
        // The last argument is the number of tiles along a side. Tiles are 16 pixels wide, so n =
        // 128 gives 8 and n = 480 gives 30; n therefore has to be a multiple of 16.
        kernel(SignalPlane().data(), kWidth, kHeight, kWidth, out.data(), n, h, n / 16);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK_CAPTURE(BM_Warp, patch_shipped, WarpTiles, 128);
BENCHMARK_CAPTURE(BM_Warp, patch_reference, ScalarReference::WarpTiles, 128);
BENCHMARK_CAPTURE(BM_Warp, view_shipped, WarpTiles, 480);
BENCHMARK_CAPTURE(BM_Warp, view_reference, ScalarReference::WarpTiles, 480);

using SumsKernel = void (*)(const int8_t*, const int8_t*, uint32_t, const uint8_t*, const uint8_t*, const uint8_t*,
                            uint16_t*);

void BM_CandidateSums(benchmark::State& state, SumsKernel kernel) {
    // One noise buffer supplies all the inputs: bytes 0 to 63 become x, 64 to 127 become y, 128 to
    // 191 are the third table, and two runs of kCandidatePairs bytes follow from 192. The size
    // expression adds up to exactly these parts, so moving one offset means changing the others.
    const auto bytes = Noise(64 * 3 + 2 * kCandidatePairs, 3);
    std::vector<int8_t> x(64);
    std::vector<int8_t> y(64);
    for (int i = 0; i < 64; ++i) {
        // The remainders bound the inputs: x lies in -48 to 48 and y in 0 to 50, so y has no
        // negative values.
        x[i] = static_cast<int8_t>(bytes[i] % 97 - 48);
        y[i] = static_cast<int8_t>(bytes[64 + i] % 51);
    }
    // Each candidate pair has four 16-bit sums.
    std::vector<uint16_t> sums(4 * kCandidatePairs);
    for (auto _ : state) {
        kernel(x.data(), y.data(), 64, bytes.data() + 128, bytes.data() + 192, bytes.data() + 192 + kCandidatePairs,
               sums.data());
        benchmark::DoNotOptimize(sums.data());
    }
}
BENCHMARK_CAPTURE(BM_CandidateSums, shipped, CandidateSums);
BENCHMARK_CAPTURE(BM_CandidateSums, reference, ScalarReference::CandidateSums);

// Times the transform alone: the census image is made once before the loop, and the spectrum,
// magnitude and scratch buffers are owned here and reused by each iteration.
void BM_CensusSpectrum(benchmark::State& state) {
    std::vector<int8_t> census(128 * 128);
    CensusFilter(SignalPlane().data(), 128, 128, kWidth, census.data());
    std::vector<Complex16> spectrum(kSpectrumValues);
    std::vector<uint16_t> magnitude(kSpectrumValues);
    std::vector<Complex16> scratch(kSpectrumScratchValues);
    for (auto _ : state) {
        CensusSpectrum(census.data(), spectrum.data(), magnitude.data(), scratch.data());
        benchmark::DoNotOptimize(magnitude.data());
    }
}
BENCHMARK(BM_CensusSpectrum);

using ContrastKernel = void (*)(const uint16_t*, uint8_t*);

void BM_ContrastMap(benchmark::State& state, ContrastKernel kernel) {
    // Two noise bytes form one 16-bit magnitude, hence twice kSpectrumValues bytes; the magnitudes
    // span the full uint16_t range.
    const auto bytes = Noise(2 * kSpectrumValues, 9);
    const auto* magnitude = reinterpret_cast<const uint16_t*>(bytes.data());
    std::vector<uint8_t> contrast(kSpectrumValues);
    for (auto _ : state) {
        kernel(magnitude, contrast.data());
        benchmark::DoNotOptimize(contrast.data());
    }
}
BENCHMARK_CAPTURE(BM_ContrastMap, shipped, ContrastMap);
BENCHMARK_CAPTURE(BM_ContrastMap, reference, ContrastMapReference);

using SampleKernel = void (*)(const uint8_t*, uint32_t, uint32_t, int64_t, int64_t, int64_t, int64_t, uint8_t*);

// One cell's 36 x 36 samples, turned by 0.3 at 1.25 pixels per chip.
void BM_SampleGrid(benchmark::State& state, SampleKernel kernel) {
    // A and B are the rotated step in fixed point with 20 fractional bits: 1.25 * cos(0.3) is
    // about 1.194 and 1.25 * sin(0.3) about 0.369 pixels. The cast drops what lies below 1 / 2^20.
    const int64_t A = static_cast<int64_t>(1.25 * std::cos(0.3) * (1 << 20));
    const int64_t B = static_cast<int64_t>(1.25 * std::sin(0.3) * (1 << 20));
    // Output rows lie kSampleGridStride bytes apart, so the buffer is sized by the stride and not
    // by the square of the grid size.
    std::vector<uint8_t> out(kSampleGridSize * kSampleGridStride);
    // The grid starts at pixel (200, 100) in the same fixed point. At 1.25 pixels per step, 36
    // samples along both directions span at most about 64 pixels, so the samples stay well inside
    // the 960 x 540 plane.
    const int64_t rowX = int64_t{200} << 20;
    const int64_t rowY = int64_t{100} << 20;
    for (auto _ : state) {
        kernel(SignalPlane().data(), kWidth, 1, rowX, rowY, A, B, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK_CAPTURE(BM_SampleGrid, shipped, SampleGrid);
BENCHMARK_CAPTURE(BM_SampleGrid, reference, ScalarReference::SampleGrid);

void BM_TileScores(benchmark::State& state) {
    // The map has 105 rows of 160 16-bit values, two noise bytes for each.
    const auto bytes = Noise(2 * 105 * 160, 4);
    const auto* map = reinterpret_cast<const uint16_t*>(bytes.data());
    for (auto _ : state) {
        uint32_t total = 0;
        for (uint32_t r = 0; r < 13; ++r) {
            for (uint32_t c = 0; c < 10; ++c) {
                // Scores 13 x 10 = 130 tiles whose rows start at 0, 8, ... 96 and whose columns
                // start at 0, 16, ... 144. Adding the scores up gives one value that depends on
                // all the calls, so none of them can be optimised away.
                total += TileScore(map, 8 * r > 96 ? 96 : 8 * r, 16 * c);
            }
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_TileScores);

// A frame into a configuration that needs all four scale planes.
void BM_SetFrame(benchmark::State& state) {
    UVPredistortBlockConfig config(kHeight, kWidth, 0);
    // Blocks can be added only after Allocate; before it they are refused with kNotInitialised.
    config.Allocate();
    for (uint32_t scale = 1; scale <= 4; ++scale) {
        // A plane is built when a block needs it, so one block per scale makes SetFrame fill all
        // four. The centre is given in pixels of the scaled plane, (120, 67) at scale 4, and the
        // zero focal length makes these plain views without a warp.
        config.AddPredistortBlock(scale, kWidth / (2 * scale), kHeight / (2 * scale), 0, 0, 0);
    }
    for (auto _ : state) {
        config.SetFrame(ChromaPlane().data());
        benchmark::DoNotOptimize(config.Slot(3).origin);
    }
}
BENCHMARK(BM_SetFrame);

// The same four planes through the scalar references.
void BM_SetFrameReference(benchmark::State& state) {
    // Used just for its coefficients, as in BM_Convert; the planes are held in the vectors below.
    UVBlockConfig config(kHeight, kWidth, 0);
    std::vector<uint8_t> planes[4];
    const ConvertKernel kernels[4] = {
        ScalarReference::convertUV2SignalSpace_Hx16W_N64, ScalarReference::convertUVDownsample_2x2_2Hx16W_N64,
        ScalarReference::convertUVDownsample_3x3_3Hx24W_N64, ScalarReference::convertUVDownsample_4x4_4Hx32W_N64};
    for (uint32_t k = 1; k <= 4; ++k) {
        // Factors 2 to 4 produce 8 columns per group, so their width is rounded down to a multiple
        // of 8: 480, 320 and 240. The loop below repeats this formula, and the two must agree or
        // the kernels would write beyond the planes sized here.
        const uint32_t columns = k == 1 ? kWidth : kWidth / k / 8 * 8;
        planes[k - 1].resize((kHeight / k) * columns);
    }
    for (auto _ : state) {
        for (uint32_t k = 1; k <= 4; ++k) {
            const uint32_t columns = k == 1 ? kWidth : kWidth / k / 8 * 8;
            // Group counts are 960 / 16 = 60 for factor 1 and 480 / 8 = 60, 320 / 8 = 40 and 240 /
            // 8 = 30 for the others.
            kernels[k - 1](ChromaPlane().data(), 2 * kWidth, planes[k - 1].data(), columns, kHeight / k,
                           k == 1 ? columns / 16 : columns / 8, config.PackedCoefficients(k - 1), -62);
        }
        benchmark::DoNotOptimize(planes[3].data());
    }
}
BENCHMARK(BM_SetFrameReference);

}  // namespace

// ---- Detection, reading and the convolutional kernels ----


namespace {

// One block of a signal view with the pattern at 1.25 pixels per chip.
void BM_LocateBlock(benchmark::State& state) {
    std::mt19937 rng(5);
    std::vector<int8_t> signs(1024);
    for (auto& s : signs) {
        s = (rng() & 1) ? 1 : -1;
    }
    RenderSettings settings;
    settings.angle = 0.4;
    const RenderedView view = RenderSignalView(signs, settings);
    // The rendered view acts as a 480 x 480 gray frame with one byte per pixel. Scale 1 uses a
    // gray frame in place without copying, so the view has to outlive the loop.
    CachedGrayBlockConfig config(480, 480, 0, 1);
    config.Allocate();
    config.AddBlock(1, 240, 240);
    config.SetFrame(view.pixels.data());
    // Stage and search live outside the loop because their working buffers are made on first use
    // and then kept; creating them per iteration would time that set-up as well.
    DetectStage stage;
    PositionSearch search;
    int32_t located = 0;
    for (auto _ : state) {
        // Each iteration starts from a fresh record in state kExamined, so a block located earlier
        // cannot influence the next search.
        BlockRecord record;
        record.state = BlockState::kExamined;
        LocateBlock(config, 0, stage, search, record);
        located += record.state == BlockState::kLocated;
    }
    // Averaged over the iterations: 1 means the block was located in every one, and a smaller
    // value means that some timings cover a failed search.
    state.counters["located"] = benchmark::Counter(located, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LocateBlock);

// The 9 x 9 cells of one located block.
void BM_ReadCellGrid(benchmark::State& state) {
    std::mt19937 rng(6);
    std::vector<int8_t> signs(1024);
    for (auto& s : signs) {
        s = (rng() & 1) ? 1 : -1;
    }
    const RenderedView view = RenderSignalView(signs, RenderSettings{});
    ReadStage stage;
    stage.Initialise();
    // The renderer also returns the record that describes where the pattern lies, so cells can be
    // read without running the detection first.
    stage.SetView(view.pixels.data(), view.columns, view.rows, view.centreX, view.centreY, 1);
    for (auto _ : state) {
        // Every pass begins with cleared accumulators; otherwise it would continue from the state
        // that the previous iteration left behind.
        stage.ClearAccumulators();
        for (int32_t row = -4; row <= 4; ++row) {
            for (int32_t column = -4; column <= 4; ++column) {
                stage.ReadCell(view.record, row, column, 1);
            }
        }
        benchmark::DoNotOptimize(stage.SoftSymbols());
    }
}
BENCHMARK(BM_ReadCellGrid);

// One pass over a block's trellis for each code set-up (Arg), through its
// specialised member or the generic one.
void BM_Acs(benchmark::State& state, bool specialised) {
    // The benchmark argument selects the set-up; DenseRange(0, 3) below runs indices 0 to 3.
    const uint32_t* setUp = ReadStage::kCodeSetUps[state.range(0)];
    ConvCode code;
    ConfigureConvCode(code, setUp[0], setUp[1]);
    std::mt19937 rng(7);
    // The pass consumes n inputs for each trellis step, so the buffer can be sized only after the
    // code has been configured.
    std::vector<int32_t> inputs(code.steps * code.n);
    for (auto& v : inputs) {
        // The cast comes before the subtraction because rng() is unsigned: a remainder of 0 must
        // become -1000 and not wrap around. Values lie in -1000 to 1000.
        v = static_cast<int32_t>(rng() % 2001) - 1000;
    }
    const AcsKernel kernel = specialised ? SpecialisedAcsKernel(code.n, code.K) : &AcsGeneric;
    for (auto _ : state) {
        // Setting the state values to zero gives each pass the same starting point, whatever the
        // last one left there. This small loop is part of the measured time in both variants.
        for (uint32_t s = 0; s < code.states; ++s) {
            code.current[s] = 0;
        }
        kernel(code, code.steps, inputs.data());
        benchmark::DoNotOptimize(code.current);
    }
}
BENCHMARK_CAPTURE(BM_Acs, specialised, true)->DenseRange(0, 3);
BENCHMARK_CAPTURE(BM_Acs, generic, false)->DenseRange(0, 3);

void BM_DecodeShortCode(benchmark::State& state) {
    std::mt19937 rng(8);
    // 264 symbols decode to 88 results, three symbols for each, and every result occupies a byte
    // of its own in bits.
    std::vector<int32_t> symbols(264);
    for (auto& v : symbols) {
        v = static_cast<int32_t>(rng() % 2001) - 1000;
    }
    uint8_t bits[88];
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeShortCode(bits, symbols.data(), 264));
    }
}
BENCHMARK(BM_DecodeShortCode);

}  // namespace

// ---- The whole reader ----

#include "companion/camerapairing/decoder/PatternReader.h"
#include "companion/camerapairing/encoder/BlockEncoder.h"

namespace {

// A 960 x 540 chroma plane showing payload block 3 through the plain view.
const std::vector<uint8_t>& PayloadFrame() {
    static const std::vector<uint8_t> frame = [] {
        // This reader exists to supply the block geometry. Reset comes before its configuration is
        // used, and the rendered frame is an independent vector, so the reader may be destroyed
        // when the lambda returns.
        HCImagePerspectiveReader geometry(kHeight, kWidth, 2 * kWidth, 1);
        geometry.Reset();
        RenderSettings settings;
        settings.angle = 0.3;
        return RenderChromaFrame(BlockEncoder::EncodePayloadBlock("benchmark payload", 3), settings,
                                 *geometry.DecoderObjects()->blockConfig, 0, kWidth, kHeight);
    }();
    return frame;
}

// ProcessUVFrame per frame; Arg 1 the frame with a readable block, 0 camera
// noise. The shipped pipeline and the scalar reference one give the same codes
// and records (checked by the tests).
void BM_ProcessUVFrame(benchmark::State& state, const DecoderKernelSet* kernels) {
    HCImagePerspectiveReader reader(kHeight, kWidth, 2 * kWidth, 1);
    // The kernel set is installed before Reset and stays the same for all frames of the run.
    reader.SetKernels(*kernels);
    reader.Reset();
    // The frame is picked, and if need be rendered, before the loop starts, so the timings do not
    // include it.
    const uint8_t* plane = state.range(0) ? PayloadFrame().data() : ChromaPlane().data();
    HCImagePerspectiveReader::SingleFrameDetectorResult result;
    uint32_t status = 0;
    int64_t found = 0;
    for (auto _ : state) {
        // Status codes are OR-ed together, so the reported counter is 0 only if every frame
        // returned 0.
        status |= reader.ProcessUVFrame(plane, kHeight, kWidth, 2 * kWidth, &result);
        found += result.payloadBlockFound;
    }
    // The share of frames with a payload block: 1 when each frame had one, 0 when none did.
    state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
    state.counters["status"] = status;
}
BENCHMARK_CAPTURE(BM_ProcessUVFrame, shipped, &kShippedKernels)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProcessUVFrame, reference, &kReferenceKernels)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
