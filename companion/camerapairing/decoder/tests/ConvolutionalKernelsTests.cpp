/*
 * Checks a convolutional decoder from set-up to decoded bits. Two local encoders produce
 * noise-free input: one for the short code, whose decoder returns bits directly, and one for
 * configured codes, whose kernels leave path metrics and packed decisions that the tests read back
 * themselves. Specialised kernels are held to the generic one bit for bit, and refusals are
 * checked at the limits of step count, K and buffer size. A configured code needs its starting
 * metrics set before a kernel runs, because the kernel carries on from whatever they hold.
 */
#include <vector>

#include "companion/camerapairing/decoder/ConvCode.h"
#include "companion/camerapairing/decoder/ConvolutionalKernels.h"
#include "companion/camerapairing/decoder/tests/DecoderTestSupport.h"

namespace {

// Gives 1 when an odd number of bits is set, which is the XOR of the register bits a generator
// taps.
constexpr uint32_t Parity(uint32_t v) {
    return static_cast<uint32_t>(__builtin_popcount(v)) & 1u;
}

class ConvolutionalKernelsTest : public DecoderTest {
protected:
    std::vector<uint8_t> RandomBits(size_t n) {
        std::vector<uint8_t> bits(n);
        for (auto& b : bits) {
            b = static_cast<uint8_t>(rng() & 1);
        }
        return bits;
    }

    // The short code's register model: the new bit enters at bit 0; positive
    // symbols stand for 1 code bits.
    static std::vector<int32_t> EncodeShort(const std::vector<uint8_t>& bits, int32_t amplitude) {
        std::vector<int32_t> symbols;
        uint32_t reg = 0;
        for (uint8_t b : bits) {
            // The mask keeps the new bit and the seven before it. Bits 1 then 0, from an empty
            // register, give reg 1 and then 2.
            reg = ((reg << 1) | b) & 0xFF;
            // The generators are octal. All three tap bit 0, so a first bit of 1 yields three
            // positive symbols; with reg = 2 only 0367 has a tap, giving one positive and two
            // negative.
            for (uint32_t g : {0367u, 0331u, 0225u}) {
                symbols.push_back(Parity(reg & g) ? amplitude : -amplitude);
            }
        }
        return symbols;
    }

    // A code's trellis: the new bit enters at bit K - 1; positive inputs stand
    // for 0 code bits.
    static std::vector<int32_t> EncodeTrellis(const ConvCode& code, const std::vector<uint8_t>& bits,
                                              int32_t amplitude) {
        std::vector<int32_t> inputs;
        uint32_t state = 0;
        for (uint8_t b : bits) {
            // The oldest bit falls off bit 0 as the new one enters at the top. With K = 5, bits 1
            // then 0 take the state from 0 to 16 and then to 8.
            state = (state >> 1) | (uint32_t{b} << (code.K - 1));
            for (uint32_t k = 0; k < code.n; ++k) {
                // The sign is the reverse of EncodeShort's, so output of one encoder can't be fed
                // to the other code's decoder.
                inputs.push_back(Parity(code.generators[k] & state) ? -amplitude : amplitude);
            }
        }
        return inputs;
    }

    // Reads one stored decision. States that differ only in their top bit have the same two
    // predecessors, so they share a decision and the state is first reduced modulo halfStates.
    // Within a word the lowest state sits in the highest bit: j = 33 is word 1, bit 30.
    static bool Decision(const ConvCode& code, uint32_t step, uint32_t state) {
        const uint32_t j = state % code.halfStates;
        return (code.decisions[step * code.decisionWords + j / 32] >> (31 - j % 32)) & 1;
    }

    // Makes paths start from state 0, where EncodeTrellis starts. Larger metrics win, so the large
    // negative value keeps the other states from competing.
    static void StartMetrics(ConvCode& code) {
        for (uint32_t s = 0; s < code.states; ++s) {
            code.current[s] = s == 0 ? 0 : -1000000;
        }
    }
};

TEST_F(ConvolutionalKernelsTest, ConfiguresTheFourSetUps) {
    struct Case {
        uint32_t steps, K, n, coded;
    };
    // n is the whole number of coded bits per step that fits the channel, and coded is steps * n:
    // 71 * 13 = 923.
    const Case cases[] = {{71, 9, 13, 923}, {96, 8, 9, 864}, {130, 8, 7, 910}, {149, 9, 6, 894}};
    for (const Case& c : cases) {
        ConvCode code;
        ASSERT_EQ(ConfigureConvCode(code, c.steps, c.K), ConvCodeStatus::kOK) << c.steps;
        EXPECT_EQ(code.n, c.n);
        EXPECT_EQ(code.codedBits, c.coded);
        EXPECT_EQ(code.states, 1u << c.K);
        // One bit is kept per pair of states sharing predecessors, so K = 9 needs 256 bits, or 8
        // words, per step.
        EXPECT_EQ(code.decisionWords, (1u << (c.K - 1)) / 32);
        EXPECT_EQ(code.decisionSteps, 2 * c.steps);
        EXPECT_TRUE(code.fresh);
        for (uint32_t k = 0; k < kMaxGenerators; ++k) {
            EXPECT_EQ(code.generators[k], k < c.n ? LowRateGenerators(c.K)[k] : 0);
        }
        uint32_t total = 0;
        for (uint32_t i = 0; i < code.codedBits; ++i) {
            ASSERT_TRUE(code.repetition[i] == 1 || code.repetition[i] == 2) << i;
            total += code.repetition[i];
        }
        // As the counts are 1 or 2, this total means that exactly kChannelSymbols - codedBits
        // coded bits are sent twice.
        EXPECT_EQ(total, kChannelSymbols);
        EXPECT_EQ(SelectAcsKernel(code), SpecialisedAcsKernel(c.n, c.K));
    }
}

// An expected value of 0 is kOK and 2 is the refusal. The step count fixes n, and n decides which
// K are accepted, so the rows sit on both sides of a limit: with 462 steps K = 4 and 13 fail while
// 5 and 12 pass. Step counts of 0 and 1000 are refused as well.
TEST_F(ConvolutionalKernelsTest, UnsupportedCombinationsFail) {
    struct Case {
        uint32_t steps, K, expected;
    };
    const Case cases[] = {
        {924, 9, 2},                                                                        // n = 1
        {0, 9, 2},   {1000, 9, 2}, {462, 4, 2},  {462, 5, 0},  {462, 12, 0}, {462, 13, 2},  // rate 1/2 rows K = 5..12
        {308, 5, 0}, {308, 4, 2},                                                           // rate 1/3
        {231, 3, 2}, {231, 4, 0},  {231, 10, 0}, {231, 11, 2},  // n = 4: low-rate rows K = 4..10
        {84, 10, 2}, {84, 9, 0},                                // n = 11: the K = 10 row has 9 entries
    };
    for (const Case& c : cases) {
        ConvCode code;
        EXPECT_EQ(ConfigureConvCode(code, c.steps, c.K), c.expected) << c.steps << " " << c.K;
    }
}

TEST_F(ConvolutionalKernelsTest, ShortCodeEdgeCases) {
    uint8_t bits[300];
    const std::vector<int32_t> zeros(12, 0);
    // The 7s mark untouched bytes. Twelve symbols make 12 / 3 = 4 bits, so bits[4] must still hold
    // its mark after the call.
    std::fill(std::begin(bits), std::end(bits), 7);
    EXPECT_EQ(DecodeShortCode(bits, zeros.data(), 12), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bits[i], 0) << i;  // state 0 wins every tie
    }
    EXPECT_EQ(bits[4], 7);
    EXPECT_EQ(DecodeShortCode(bits, zeros.data(), 0), 0u);
    EXPECT_EQ(DecodeShortCode(bits, zeros.data(), -3), 0u);
    // Three symbols over the limit is exactly one step too many. The call must then return 0
    // rather than decode a shortened input.
    const std::vector<int32_t> many(kShortCodeMaxSymbols + 3, 5);
    EXPECT_EQ(DecodeShortCode(bits, many.data(), kShortCodeMaxSymbols + 3), 0u);
    EXPECT_EQ(DecodeShortCode(bits, many.data(), kShortCodeMaxSymbols), 265u);
}

TEST_F(ConvolutionalKernelsTest, ShortCodeReproducesCleanEncodings) {
    // 4 bits (a header), 56 steps (no tail after the last checkpoint), 88
    // steps (a tail of 4), and the longest the store holds.
    for (uint32_t steps : {4u, 6u, 7u, 8u, 56u, 88u, 265u}) {
        for (int trial = 0; trial < 4; ++trial) {
            const auto bits = RandomBits(steps);
            const auto symbols = EncodeShort(bits, 100 + trial);
            // The extra slot holding 9 shows whether the decoder writes past the last bit.
            std::vector<uint8_t> out(steps + 1, 9);
            ASSERT_EQ(DecodeShortCode(out.data(), symbols.data(), static_cast<int32_t>(symbols.size())), steps);
            EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + steps), bits) << steps;
            EXPECT_EQ(out[steps], 9);
        }
    }
    // Every 4-bit header.
    for (uint32_t value = 0; value < 16; ++value) {
        // The header goes in highest bit first: value 10 becomes 1, 0, 1, 0.
        const std::vector<uint8_t> bits = {static_cast<uint8_t>(value >> 3 & 1), static_cast<uint8_t>(value >> 2 & 1),
                                           static_cast<uint8_t>(value >> 1 & 1), static_cast<uint8_t>(value & 1)};
        const auto symbols = EncodeShort(bits, 1000);
        uint8_t out[4];
        ASSERT_EQ(DecodeShortCode(out, symbols.data(), 12), 4u);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 4), bits) << value;
    }
}

TEST_F(ConvolutionalKernelsTest, ShortCodeCorrectsScatteredErrors) {
    const auto bits = RandomBits(88);
    auto symbols = EncodeShort(bits, 100);
    // Sixteen of the 264 symbols, at 5, 22 and so on to 260, change sign and drop to half
    // strength, +100 becoming -50. Since 17 is not a multiple of 3, the hits rotate through the
    // three generators, and no step is hit twice.
    for (size_t i = 5; i < symbols.size(); i += 17) {
        symbols[i] = -symbols[i] / 2;
    }
    std::vector<uint8_t> out(88);
    ASSERT_EQ(DecodeShortCode(out.data(), symbols.data(), 264), 88u);
    EXPECT_EQ(out, bits);
}

// Runs both kernels from identical codes, metrics and inputs, then compares final metrics and
// packed decisions exactly. Comparing decisions matters too, because a different choice on a tie
// would leave the metrics equal.
TEST_F(ConvolutionalKernelsTest, SpecialisedMembersMatchTheGenericMember) {
    for (uint32_t K = 7; K <= 9; ++K) {
        for (uint32_t n = 6; n <= 13; ++n) {
            ConvCode a;
            ConvCode b;
            // A configured code of this n, K with the low-rate generators.
            ASSERT_EQ(ConfigureConvCode(a, kChannelSymbols / n, K), ConvCodeStatus::kOK) << n << " " << K;
            ASSERT_EQ(ConfigureConvCode(b, kChannelSymbols / n, K), ConvCodeStatus::kOK);
            // Dividing by n to get the steps and letting the set-up derive n again must return the
            // same n; otherwise the input layout below would not fit the code.
            ASSERT_EQ(a.n, n);
            const uint16_t steps = 20;
            std::vector<int32_t> inputs(steps * n);
            for (auto& v : inputs) {
                v = Between(-3000, 3000);
            }
            // Both extremes fall within step 0, since n is at least 6 here.
            inputs[3] = INT32_MAX;  // sums saturate alike
            inputs[4] = INT32_MIN;
            StartMetrics(a);
            StartMetrics(b);
            ASSERT_EQ(SpecialisedAcsKernel(n, K)(a, steps, inputs.data()), AcsStatus::kOK);
            ASSERT_EQ(AcsGeneric(b, steps, inputs.data()), AcsStatus::kOK);
            ASSERT_EQ(std::vector<int32_t>(a.current, a.current + a.states),
                      std::vector<int32_t>(b.current, b.current + b.states))
                << n << " " << K;
            ASSERT_EQ(std::vector<uint32_t>(a.decisions.get(), a.decisions.get() + steps * a.decisionWords),
                      std::vector<uint32_t>(b.decisions.get(), b.decisions.get() + steps * b.decisionWords))
                << n << " " << K;
        }
    }
    // These four lie just outside the covered ranges, n from 6 to 13 and K from 7 to 9. A caller
    // has to expect a null pointer for them.
    EXPECT_EQ(SpecialisedAcsKernel(5, 8), nullptr);
    EXPECT_EQ(SpecialisedAcsKernel(14, 8), nullptr);
    EXPECT_EQ(SpecialisedAcsKernel(6, 6), nullptr);
    EXPECT_EQ(SpecialisedAcsKernel(6, 10), nullptr);
}

TEST_F(ConvolutionalKernelsTest, DecisionsTraceBackACleanEncoding) {
    struct Case {
        uint32_t steps, K;
    };
    // The four set-ups, and a rate 1/3 code whose 2^(K-1) = 16 decisions sit
    // at the top of one word.
    const Case cases[] = {{71, 9}, {96, 8}, {130, 8}, {149, 9}, {308, 5}};
    for (const Case& c : cases) {
        ConvCode code;
        ASSERT_EQ(ConfigureConvCode(code, c.steps, c.K), ConvCodeStatus::kOK);
        code.fresh = false;  // lets the generic member run for the rate 1/3 code
        const AcsKernel kernel = SelectAcsKernel(code);
        ASSERT_NE(kernel, nullptr);
        const auto bits = RandomBits(c.steps);
        const auto inputs = EncodeTrellis(code, bits, 50);
        StartMetrics(code);
        ASSERT_EQ(kernel(code, code.steps, inputs.data()), AcsStatus::kOK);
        // Picks the best final state, since the encoding ends without tail bits and may stop
        // anywhere. The strict comparison keeps the lowest state on a tie.
        uint32_t state = 0;
        for (uint32_t s = 1; s < code.states; ++s) {
            state = code.current[s] > code.current[state] ? s : state;
        }
        std::vector<uint8_t> decoded(c.steps);
        // Walks from the last step to the first; testing before decrementing lets the unsigned
        // counter stop at 0.
        for (uint32_t t = c.steps; t-- > 0;) {
            // The top bit of the state is the bit that entered at step t, so it has to be read
            // before the state moves back.
            decoded[t] = static_cast<uint8_t>(state >> (code.K - 1));
            // Undoes one encoder shift: doubling drops the top bit, and the decision restores the
            // bit that fell off the bottom. With K = 5, state 16 goes back to 0 or 1.
            state = ((2 * state) % code.states) + (Decision(code, t, state) ? 1 : 0);
        }
        EXPECT_EQ(decoded, bits) << c.steps;
    }
}

TEST_F(ConvolutionalKernelsTest, AllZeroInputsKeepTheBetterPredecessorAndTieToOne) {
    ConvCode code;
    ASSERT_EQ(ConfigureConvCode(code, 149, 9), ConvCodeStatus::kOK);
    for (uint32_t s = 0; s < code.states; ++s) {
        // Mixes the three outcomes. State 1 compares 2 with 7 and decides 1, state 4 compares 8
        // with 7 and decides 0, and state 3 compares 7 with 7, a tie that decides 1.
        code.current[s] = s % 3 == 0 ? 7 : static_cast<int32_t>(s);
    }
    const std::vector<int32_t> before(code.current, code.current + code.states);
    // Zero inputs add nothing to either branch, so the new metric is simply the larger of the two
    // old ones.
    const std::vector<int32_t> zeros(code.n, 0);
    ASSERT_EQ(SpecialisedAcsKernel(6, 9)(code, 1, zeros.data()), AcsStatus::kOK);
    for (uint32_t s = 0; s < code.states; ++s) {
        const uint32_t p0 = (2 * s) % code.states;
        EXPECT_EQ(code.current[s], std::max(before[p0], before[p0 + 1])) << s;
        EXPECT_EQ(Decision(code, 0, s), before[p0 + 1] >= before[p0]) << s;
    }
    // Equal metrics everywhere: every decision is 1.
    std::fill(code.current, code.current + code.states, 0);
    ASSERT_EQ(AcsGeneric(code, 1, zeros.data()), AcsStatus::kOK);
    for (uint32_t w = 0; w < code.decisionWords; ++w) {
        EXPECT_EQ(code.decisions[w], 0xFFFFFFFFu);
    }
}

TEST_F(ConvolutionalKernelsTest, MissingBuffersAndInputsAreRefused) {
    ConvCode code;
    ASSERT_EQ(ConfigureConvCode(code, 96, 8), ConvCodeStatus::kOK);
    const std::vector<int32_t> inputs(9 * 400, 1);
    const AcsKernel kernels[] = {&AcsGeneric, SpecialisedAcsKernel(9, 8)};
    for (AcsKernel kernel : kernels) {
        // With buffers present, null inputs have their own status. The unconfigured code further
        // down shows that missing buffers are reported first when both are absent.
        EXPECT_EQ(kernel(code, 1, nullptr), AcsStatus::kNullInputs);
        // The decision store holds 2 x 96 steps.
        EXPECT_EQ(kernel(code, 193, inputs.data()), AcsStatus::kMissingBuffers);
        EXPECT_EQ(kernel(code, 192, inputs.data()), AcsStatus::kOK);
        // Writing from the second half on leaves room for one pass only.
        code.firstDecisionStep = 96;
        EXPECT_EQ(kernel(code, 97, inputs.data()), AcsStatus::kMissingBuffers);
        EXPECT_EQ(kernel(code, 96, inputs.data()), AcsStatus::kOK);
        // The code is shared by both kernels, so the offset must go back to 0 or the next one's
        // 192-step call would be refused.
        code.firstDecisionStep = 0;
    }
    ConvCode empty;
    EXPECT_EQ(AcsGeneric(empty, 1, inputs.data()), AcsStatus::kMissingBuffers);
    EXPECT_EQ(AcsGeneric(empty, 1, nullptr), AcsStatus::kMissingBuffers);
    // A code the specialised members were not written for falls to the generic
    // member only once its fresh flag is clear.
    ConvCode rate3;
    ASSERT_EQ(ConfigureConvCode(rate3, 308, 7), ConvCodeStatus::kOK);
    EXPECT_EQ(SelectAcsKernel(rate3), nullptr);
    rate3.fresh = false;
    EXPECT_EQ(SelectAcsKernel(rate3), &AcsGeneric);
    // A specialised member exists for n = 9, K = 8, but it must not be chosen once a generator is
    // overwritten and the flag cleared.
    code.generators[0] = 155;
    code.fresh = false;
    EXPECT_EQ(SelectAcsKernel(code), &AcsGeneric);
}

}  // namespace
