/*
 * Sets up a convolutional code so that its coded bits fill the channel symbols exactly. The step
 * count fixes the rate, the rate and K pick the generators, and the symbols left over become
 * repeats of some coded bits. Buffers are allocated before the target object is touched, so a
 * failed call leaves its earlier setup intact.
 */
#include "companion/camerapairing/decoder/ConvCode.h"

#include <new>

namespace {

// Row K - 5 holds generators of K bits each, so 19 and 29 serve K = 5.
constexpr uint16_t kRate2[8][2] = {{19, 29},   {53, 47},   {91, 121},    {229, 159},
                                   {369, 491}, {631, 869}, {1273, 1969}, {2269, 3027}};
constexpr uint16_t kRate3[8][3] = {{21, 27, 31},    {39, 43, 61},    {91, 101, 125},     {149, 217, 247},
                                   {367, 435, 457}, {591, 757, 923}, {1259, 1465, 1661}, {2551, 3027, 3253}};
template <typename T>
std::unique_ptr<T[]> Zeroed(uint32_t count) {
    // Value-initialised to zero; a count of 0 still allocates one element, so null can only mean
    // failure.
    return std::unique_ptr<T[]>(new (std::nothrow) T[count == 0 ? 1 : count]());
}

}  // namespace

uint32_t ConfigureConvCode(ConvCode& code, uint32_t steps, uint32_t K) {
    using namespace ConvCodeStatus;
    if (steps == 0) {
        return kUnsupported;
    }
    // Rounding down leaves fewer than `steps` symbols over: 300 steps give n = 3, 900 coded bits
    // and 24 extras.
    const uint8_t n = static_cast<uint8_t>(kChannelSymbols / steps);
    const uint16_t coded = static_cast<uint16_t>(steps * n);
    if (n < 2 || n > 13 || coded % n != 0) {
        return kUnsupported;
    }
    const uint16_t* generators = nullptr;
    if (n == 2 || n == 3) {
        if (K < 5 || K > 12) {
            return kUnsupported;
        }
        generators = n == 2 ? kRate2[K - 5] : kRate3[K - 5];
    } else {
        generators = LowRateGenerators(K);
        if (generators == nullptr) {
            return kUnsupported;
        }
    }
    // A row shorter than n would leave empty generators.
    for (uint32_t k = 0; k < n; ++k) {
        if (generators[k] == 0) {
            return kUnsupported;
        }
    }

    const uint32_t states = 1u << K;
    const uint32_t half = states / 2;
    // One bit per half state, rounded up to whole words: K = 5 needs 1, K = 12 needs 64.
    const uint32_t words = (half + 31) / 32;
    const uint32_t decisionSteps = 2 * steps;
    auto repetition = Zeroed<uint16_t>(coded);
    auto metrics = Zeroed<int32_t>(2 * states);
    auto decisions = Zeroed<uint32_t>(words * decisionSteps);
    auto work = Zeroed<int32_t>(coded - n + 13u);
    if (!repetition || !metrics || !decisions || !work) {
        return kNoMemory;
    }
    // Spread the 924 - coded extra symbols evenly; the last bit takes the rest.
    const uint32_t increment = (((kChannelSymbols - coded) << 16) + 32768) / coded;
    uint32_t accumulator = 0;
    uint32_t total = 0;
    for (uint32_t i = 0; i + 1 < coded; ++i) {
        uint16_t symbols = 1;
        // The accumulator is a 16-bit fraction. With 900 coded bits the increment is 1784, so bit
        // 37 is the first sent twice. Extras stay below half of `coded`, so two symbols are
        // enough.
        if (accumulator >= 65536) {
            symbols = 2;
            accumulator -= 65536;
        }
        accumulator += increment;
        repetition[i] = symbols;
        total += symbols;
    }
    repetition[coded - 1] = static_cast<uint16_t>(kChannelSymbols - total);

    code.n = n;
    code.K = static_cast<uint8_t>(K);
    code.states = states;
    code.halfStates = half;
    code.codedBits = coded;
    code.steps = static_cast<uint16_t>(steps);
    // Zeroing the unused tail clears generators left by an earlier setup with a larger n.
    for (uint32_t k = 0; k < kMaxGenerators; ++k) {
        code.generators[k] = k < n ? generators[k] : 0;
    }
    code.repetition = std::move(repetition);
    code.metricBuffer = std::move(metrics);
    // Both pointers borrow from metricBuffer, so they must be set after the move.
    code.current = code.metricBuffer.get();
    code.next = code.metricBuffer.get() + states;
    code.decisions = std::move(decisions);
    code.decisionWords = words;
    code.decisionSteps = decisionSteps;
    code.work = std::move(work);
    code.fresh = true;
    return kOK;
}
