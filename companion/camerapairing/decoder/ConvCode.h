#pragma once

// A rate 1/n, constraint length K convolutional code as the block decoder
// uses it: generators, the repetition pattern that spreads its coded bits over
// the 924 channel symbols of a block, and the Viterbi buffers, all made when
// the code is configured.

#include <cstdint>
#include <memory>

inline constexpr uint32_t kChannelSymbols = 924;
inline constexpr uint32_t kMaxGenerators = 13;

struct ConvCode {
    uint8_t n = 0;            // inputs per trellis step
    uint8_t K = 0;            // constraint length
    uint32_t states = 0;      // 2^K metrics
    uint32_t halfStates = 0;  // 2^(K-1)
    uint16_t codedBits = 0;
    uint16_t steps = 0;
    uint16_t generators[kMaxGenerators] = {};
    std::unique_ptr<uint16_t[]> repetition;   // channel symbols per coded bit (1 or 2)
    std::unique_ptr<int32_t[]> metricBuffer;  // 2 x 2^K
    int32_t* current = nullptr;               // newest metrics
    int32_t* next = nullptr;
    std::unique_ptr<uint32_t[]> decisions;  // decisionWords per step, for 2 x steps steps
    uint32_t decisionWords = 0;             // ceil(2^(K-1) / 32)
    uint32_t decisionSteps = 0;             // steps the decision store holds
    uint32_t firstDecisionStep = 0;         // where a kernel call writes its first step's decisions
    std::unique_ptr<int32_t[]> work;        // coded bits - n + 13 words
    bool fresh = false;                     // set by configuration, never cleared
};

namespace ConvCodeStatus {
inline constexpr uint32_t kOK = 0;
inline constexpr uint32_t kUnsupported = 2;
inline constexpr uint32_t kNoMemory = 6;
}  // namespace ConvCodeStatus

// The low-rate generator table, rows K = 4..10, 0 where a row has no entry.
inline constexpr uint16_t kLowRateGenerators[7][kMaxGenerators] = {
    {11, 13, 13, 15, 15, 11, 11, 15, 13, 0, 0, 0, 0},
    {21, 23, 27, 31, 29, 23, 29, 23, 29, 0, 0, 0, 0},
    {41, 45, 55, 63, 59, 43, 61, 57, 45, 0, 0, 0, 0},
    {79, 87, 109, 121, 93, 123, 101, 95, 107, 67, 117, 111, 87},
    {153, 187, 215, 253, 167, 189, 229, 235, 239, 253, 221, 145, 137},
    {315, 331, 441, 501, 431, 485, 491, 335, 479, 361, 307, 333, 369},
    {635, 725, 823, 1001, 761, 883, 701, 985, 679, 0, 0, 0, 0},
};

// The row for constraint length K, or null outside 4..10.
inline const uint16_t* LowRateGenerators(uint32_t K) {
    return K >= 4 && K <= 10 ? kLowRateGenerators[K - 4] : nullptr;
}

// n = 924 / steps and steps x n coded bits; 2 for a combination without
// generators (or a row too short for n).
uint32_t ConfigureConvCode(ConvCode& code, uint32_t steps, uint32_t K);
