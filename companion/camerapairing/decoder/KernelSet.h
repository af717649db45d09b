#pragma once

// The kernels a reader runs, as one set: the shipped forms, or the plain
// scalar references written per output from the rules (the same results,
// slower; the benchmark and the tests compare the two pipelines).

#include <cstdint>

#include "companion/camerapairing/decoder/ImageHelpers.h"
#include "companion/camerapairing/decoder/SpectrumKernels.h"

struct DecoderKernelSet {
    using Convert = void (*)(const uint8_t*, uint64_t, uint8_t*, uint64_t, int64_t, int64_t, uint32_t, int16_t);
    using Downsample = void (*)(const uint8_t*, uint64_t, uint8_t*, uint64_t, int64_t, int64_t);
    using Census = void (*)(const uint8_t*, int32_t, int32_t, int32_t, int8_t*);
    using Warp = bool (*)(const uint8_t*, uint16_t, uint32_t, uint32_t, uint8_t*, uint32_t, const BlockHomography&,
                          uint32_t);
    using Sums = void (*)(const int8_t*, const int8_t*, uint32_t, const uint8_t*, const uint8_t*, const uint8_t*,
                          uint16_t*);
    using Spectrum = void (*)(const int8_t*, Complex16*, uint16_t*, Complex16*);
    using Contrast = void (*)(const uint16_t*, uint8_t*);
    using Sample = void (*)(const uint8_t*, uint32_t, uint32_t, int64_t, int64_t, int64_t, int64_t, uint8_t*);

    Convert convert[4];  // scale slots 0..3
    Downsample downsample2x2;
    Downsample downsample3x3;
    Census census;
    Warp warp;
    Sums candidateSums;
    Spectrum spectrum;
    Contrast contrastMap;
    Sample sampleGrid;
    bool genericAcs;  // the generic add-compare-select member for every code
};

extern const DecoderKernelSet kShippedKernels;
extern const DecoderKernelSet kReferenceKernels;
