#pragma once

// Kernels that turn an interleaved CbCr plane into the one-channel signal
// image (optionally averaging a box at the same time) and that average boxes
// of a one-byte image. Each walks `rows` output rows of `groups` groups; a
// kernel's name states its group (input rows x input samples). Nothing is
// allocated and only the output rectangle is written.
//
// `packedCoefficients` holds two signed Q15 coefficients: bits 16..31 apply to
// the first byte of each sample (Cb), bits 0..15 to the second (Cr). `offset`
// is added to every result in output units.
//
// The downsample_5x5 kernel reads 16 bytes per input row for each 15-byte
// group: one readable byte must follow the last group of every input row.

#include <cstdint>

#define PD_CONVERT_KERNEL_ARGS                                                                              \
    const uint8_t* src, uint64_t srcStride, uint8_t* dst, uint64_t dstStride, int64_t rows, int64_t groups, \
        uint32_t packedCoefficients, int16_t offset
#define PD_DOWNSAMPLE_KERNEL_ARGS \
    const uint8_t* src, uint64_t srcStride, uint8_t* dst, uint64_t dstStride, int64_t rows, int64_t groups

void convertUV2SignalSpace_Hx16W_N64(PD_CONVERT_KERNEL_ARGS);
void convertUVDownsample_2x2_2Hx16W_N64(PD_CONVERT_KERNEL_ARGS);
void convertUVDownsample_3x3_3Hx24W_N64(PD_CONVERT_KERNEL_ARGS);
void convertUVDownsample_4x4_4Hx32W_N64(PD_CONVERT_KERNEL_ARGS);

void downsample_2x2_2Hx32W_N64(PD_DOWNSAMPLE_KERNEL_ARGS);
void downsample_3x3_3Hx24W_N64(PD_DOWNSAMPLE_KERNEL_ARGS);
void downsample_4x4_4Hx32W_N64(PD_DOWNSAMPLE_KERNEL_ARGS);
void downsample_5x5_5Hx15W_N64(PD_DOWNSAMPLE_KERNEL_ARGS);
void downsample_6x6_6Hx48W_N64(PD_DOWNSAMPLE_KERNEL_ARGS);

// One output value of each rule, for callers that finish a row tail outside
// the kernels' whole groups. `box` points at the box's first input byte.
namespace ConversionRules {
uint8_t Downsample2x2(const uint8_t* box, uint64_t stride, uint32_t step);
uint8_t Downsample3x3(const uint8_t* box, uint64_t stride, uint32_t step);
}  // namespace ConversionRules

// The lane-by-lane form that the shipped kernels fall back to where no vector
// form is written for the target.
namespace PortableForm {
void convertUV2SignalSpace_Hx16W_N64(PD_CONVERT_KERNEL_ARGS);
void convertUVDownsample_2x2_2Hx16W_N64(PD_CONVERT_KERNEL_ARGS);
void convertUVDownsample_3x3_3Hx24W_N64(PD_CONVERT_KERNEL_ARGS);
void convertUVDownsample_4x4_4Hx32W_N64(PD_CONVERT_KERNEL_ARGS);
void downsample_2x2_2Hx32W_N64(PD_DOWNSAMPLE_KERNEL_ARGS);
void downsample_3x3_3Hx24W_N64(PD_DOWNSAMPLE_KERNEL_ARGS);
void downsample_4x4_4Hx32W_N64(PD_DOWNSAMPLE_KERNEL_ARGS);
void downsample_5x5_5Hx15W_N64(PD_DOWNSAMPLE_KERNEL_ARGS);
void downsample_6x6_6Hx48W_N64(PD_DOWNSAMPLE_KERNEL_ARGS);
}  // namespace PortableForm

// Plain per-output forms written straight from the rules: the oracle of the
// tests and the benchmarks' reference. Same contracts as above.
namespace ScalarReference {
void convertUV2SignalSpace_Hx16W_N64(PD_CONVERT_KERNEL_ARGS);
void convertUVDownsample_2x2_2Hx16W_N64(PD_CONVERT_KERNEL_ARGS);
void convertUVDownsample_3x3_3Hx24W_N64(PD_CONVERT_KERNEL_ARGS);
void convertUVDownsample_4x4_4Hx32W_N64(PD_CONVERT_KERNEL_ARGS);
void downsample_2x2_2Hx32W_N64(PD_DOWNSAMPLE_KERNEL_ARGS);
void downsample_3x3_3Hx24W_N64(PD_DOWNSAMPLE_KERNEL_ARGS);
void downsample_4x4_4Hx32W_N64(PD_DOWNSAMPLE_KERNEL_ARGS);
void downsample_5x5_5Hx15W_N64(PD_DOWNSAMPLE_KERNEL_ARGS);
void downsample_6x6_6Hx48W_N64(PD_DOWNSAMPLE_KERNEL_ARGS);
}  // namespace ScalarReference
