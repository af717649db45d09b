#pragma once

// The two Viterbi engines of the block decoder: the self-contained decoder of
// the rate 1/3, K = 8 short code, and the add-compare-select kernels that
// advance the path metrics of a configured ConvCode (traceback is the block
// decoder's). Soft inputs and metrics are signed 32-bit; the larger metric is
// the better one.

#include <cstdint>

#include "companion/camerapairing/decoder/ConvCode.h"

// Most symbols the short decoder's survivor store holds (265 steps).
inline constexpr int32_t kShortCodeMaxSymbols = 795;

// Decodes ceil(symbolCount / 3) bits, one 0 or 1 per byte of `bitsOut`, in time
// order, and returns their number: 0 when symbolCount < 1 or beyond
// kShortCodeMaxSymbols. Positive symbols favour a 1 code bit. Allocates nothing.
uint32_t DecodeShortCode(uint8_t* bitsOut, const int32_t* symbols, int32_t symbolCount);

namespace AcsStatus {
inline constexpr uint32_t kOK = 0;
inline constexpr uint32_t kNullInputs = 3;
inline constexpr uint32_t kMissingBuffers = 4;  // or a decision store too small for the steps
}  // namespace AcsStatus

// Advances `stepCount` trellis steps over n inputs each; decisions of step t go
// to word (firstDecisionStep + t) x decisionWords of the store, most
// significant bit first, one bit per state pair. Positive inputs favour a 0
// code bit.
using AcsKernel = uint32_t (*)(ConvCode& code, uint16_t stepCount, const int32_t* inputs);

// Evaluates the generator parities for every butterfly: any n and K >= 2.
uint32_t AcsGeneric(ConvCode& code, uint16_t stepCount, const int32_t* inputs);

// The member with the sign patterns of the low-rate generators of (n, K) built
// in, for n 6..13 and K 7..9; null otherwise.
AcsKernel SpecialisedAcsKernel(uint32_t n, uint32_t K);

// The member the block decoder runs: the specialised one when the code's n, K
// and generators are the ones it was written for; the generic one only for a
// code whose fresh flag is clear; otherwise null, and decoding fails.
AcsKernel SelectAcsKernel(const ConvCode& code);
