/*
 * Defines two constant tables of function pointers, so that a reader can switch between shipped
 * and reference kernels as a whole.
 */
#include "companion/camerapairing/decoder/KernelSet.h"

#include "companion/camerapairing/decoder/ConversionKernels.h"

// Entries bind by position and must follow the struct's field order. The four converters share one
// type, as do both downsamplers, so a swap among them would still compile.
const DecoderKernelSet kShippedKernels = {
    {convertUV2SignalSpace_Hx16W_N64, convertUVDownsample_2x2_2Hx16W_N64, convertUVDownsample_3x3_3Hx24W_N64,
     convertUVDownsample_4x4_4Hx32W_N64},
    downsample_2x2_2Hx32W_N64,
    downsample_3x3_3Hx24W_N64,
    CensusFilter,
    WarpTiles,
    CandidateSums,
    CensusSpectrum,
    ContrastMap,
    SampleGrid,
    false,
};

const DecoderKernelSet kReferenceKernels = {
    {ScalarReference::convertUV2SignalSpace_Hx16W_N64, ScalarReference::convertUVDownsample_2x2_2Hx16W_N64,
     ScalarReference::convertUVDownsample_3x3_3Hx24W_N64, ScalarReference::convertUVDownsample_4x4_4Hx32W_N64},
    ScalarReference::downsample_2x2_2Hx32W_N64,
    ScalarReference::downsample_3x3_3Hx24W_N64,
    ScalarReference::CensusFilter,
    ScalarReference::WarpTiles,
    ScalarReference::CandidateSums,
    CensusSpectrumReference,
    ContrastMapReference,
    ScalarReference::SampleGrid,
    true,
};
