/*
 * Decodes convolutional codes from soft values. DecodeShortCode is a complete 128-state Viterbi
 * decoder that keeps its working arrays on the stack. The other kernels run just the forward pass
 * for a configured ConvCode: they advance its metrics and write packed decision bits, starting at
 * the step that firstDecisionStep names. A step ends by swapping the two metric pointers, so a
 * later call continues from the metrics of the one before. SelectAcsKernel chooses between kernels
 * built for fixed generators and the generic one, and all of them follow the same selection rule.
 */
#include "companion/camerapairing/decoder/ConvolutionalKernels.h"

#include <bit>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Start value of the states that cannot begin a path, and the lower bound of normalised metrics in
// the short decoder. The sums there are 64-bit, so adding three 32-bit symbols to it cannot
// overflow.
constexpr int64_t kFloor = -2000000000;

inline int32_t Saturate32(int64_t v) {
    return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
}

constexpr uint32_t Parity(uint32_t v) {
    return static_cast<uint32_t>(std::popcount(v)) & 1u;
}

// ---- Short code ----

constexpr uint32_t kShortStates = 128;
// Octal masks over an 8-bit register: 0367 is 11110111. Each has its lowest and highest bit set,
// which the butterfly in DecodeShortCode depends on.
constexpr uint32_t kShortGenerators[3] = {0367, 0331, 0225};
// One block is stored per seven steps after the first seven, so 36 blocks cover at most 37 * 7 + 6
// = 265 steps, or 795 symbols. A larger kShortCodeMaxSymbols would need more.
constexpr uint32_t kShortBlocks = 36;

}  // namespace

// Writes one byte per decoded bit and returns their count, or 0 for rejected arguments; bitsOut
// needs a third of symbolCount, rounded up. No per-step decisions are kept. A state number is the
// last seven input bits, so it is enough to remember, every seven steps, which state each path
// came through.
uint32_t DecodeShortCode(uint8_t* bitsOut, const int32_t* symbols, int32_t symbolCount) {
    if (symbolCount < 1 || symbolCount > kShortCodeMaxSymbols || bitsOut == nullptr || symbols == nullptr) {
        return 0;
    }
    const uint32_t steps = (static_cast<uint32_t>(symbolCount) + 2) / 3;
    int64_t metrics[kShortStates];
    int64_t fresh[kShortStates];
    uint8_t survivors[kShortStates];
    uint8_t freshSurvivors[kShortStates];
    uint8_t blocks[kShortBlocks][kShortStates];
    uint32_t blockCount = 0;
    for (uint32_t s = 0; s < kShortStates; ++s) {
        metrics[s] = s == 0 ? 0 : kFloor;
        survivors[s] = static_cast<uint8_t>(s);
    }
    for (uint32_t t = 0; t < steps; ++t) {
        int64_t y[3];
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t at = 3 * t + k;
            // A final step with missing symbols is filled with zeros, which favour neither bit
            // value: 4 symbols make 2 steps.
            y[k] = at < static_cast<uint32_t>(symbolCount) ? symbols[at] : 0;
        }
        for (uint32_t i = 0; i < 64; ++i) {
            // Old states i and i + 64 both lead to new states 2i and 2i + 1, the new bit entering
            // at the bottom. This register has oldest and newest bit zero. A positive symbol
            // counts towards a coded 1.
            const uint32_t reg = 2 * i;
            int64_t b = 0;
            for (uint32_t k = 0; k < 3; ++k) {
                b += Parity(reg & kShortGenerators[k]) ? y[k] : -y[k];
            }
            // Changing the oldest or the newest bit flips all three coded bits, since every
            // generator taps both ends. One value b with alternating signs therefore serves the
            // four transitions.
            const int64_t zeroFromLow = metrics[i] + b;
            const int64_t zeroFromHigh = metrics[i + 64] - b;
            const int64_t oneFromLow = metrics[i] - b;
            const int64_t oneFromHigh = metrics[i + 64] + b;
            // Ties favour the old state i.
            const bool zeroHigh = zeroFromHigh > zeroFromLow;
            const bool oneHigh = oneFromHigh > oneFromLow;
            fresh[2 * i] = zeroHigh ? zeroFromHigh : zeroFromLow;
            freshSurvivors[2 * i] = survivors[zeroHigh ? i + 64 : i];
            fresh[2 * i + 1] = oneHigh ? oneFromHigh : oneFromLow;
            freshSurvivors[2 * i + 1] = survivors[oneHigh ? i + 64 : i];
        }
        // Subtracting the best metric keeps the top at 0, so metrics do not grow with the length
        // of the input.
        int64_t best = fresh[0];
        for (uint32_t s = 1; s < kShortStates; ++s) {
            best = fresh[s] > best ? fresh[s] : best;
        }
        for (uint32_t s = 0; s < kShortStates; ++s) {
            const int64_t m = fresh[s] - best;
            metrics[s] = m < kFloor ? kFloor : m;
            survivors[s] = freshSurvivors[s];
        }
        if ((t + 1) % 7 == 0) {
            // Each checkpoint after the first keeps where every state was at the
            // checkpoint before.
            if (t + 1 > 7) {
                // Nothing is stored at step 7, because the survivors then name start states, which
                // lie before the first output bit.
                for (uint32_t s = 0; s < kShortStates; ++s) {
                    blocks[blockCount][s] = survivors[s];
                }
                ++blockCount;
            }
            for (uint32_t s = 0; s < kShortStates; ++s) {
                survivors[s] = static_cast<uint8_t>(s);
            }
        }
    }
    uint32_t d = 0;
    for (uint32_t s = 1; s < kShortStates; ++s) {
        d = metrics[s] > metrics[d] ? s : d;
    }
    // Steps since the last checkpoint. With 16 steps e is 2: the low two bits of d fill outputs 15
    // and 14, survivors[d] is the state at step 14 and fills 13 to 7, and the one stored block
    // leads to the state at step 7, which fills 6 to 0. Bit 0 of a state is the newest input.
    const uint32_t e = steps % 7;
    for (uint32_t i = 0; i < e; ++i) {
        bitsOut[steps - 1 - i] = static_cast<uint8_t>((d >> i) & 1);
    }
    if (steps > 6) {
        uint32_t s = survivors[d];
        int64_t bit = static_cast<int64_t>(steps) - e - 1;
        for (uint32_t i = 0; i < 7; ++i) {
            bitsOut[bit--] = static_cast<uint8_t>((s >> i) & 1);
        }
        for (uint32_t b = blockCount; b-- > 0;) {
            s = blocks[b][s];
            for (uint32_t i = 0; i < 7 && bit >= 0; ++i) {
                bitsOut[bit--] = static_cast<uint8_t>((s >> i) & 1);
            }
        }
    }
    return steps;
}

namespace {

// ---- Add-compare-select ----

// One pass of the rule over the butterflies; `branch(m, y)` gives B(2m).
template <typename Branch>
uint32_t RunAcs(ConvCode& code, uint16_t stepCount, const int32_t* inputs, Branch& branch) {
    // The sum is widened to 64 bits so that a large start step cannot wrap past the check. Both
    // failures return before any metric or decision is touched.
    if (!code.decisions || code.current == nullptr || code.next == nullptr ||
        uint64_t{code.firstDecisionStep} + stepCount > code.decisionSteps) {
        return AcsStatus::kMissingBuffers;
    }
    if (inputs == nullptr) {
        return AcsStatus::kNullInputs;
    }
    // The 2^K metrics are path sums not yet compared. A step first picks the better of each
    // neighbouring pair and then adds the branch values, so its decisions settle the sums left by
    // the step before.
    const uint32_t quarter = code.states / 4;
    const uint32_t half = code.halfStates;
    const uint32_t words = code.decisionWords;
    for (uint32_t t = 0; t < stepCount; ++t) {
        const int32_t* y = inputs + static_cast<uint64_t>(t) * code.n;
        branch.Prepare(y);
        const int32_t* m = code.current;
        int32_t* out = code.next;
        uint32_t* decisions = code.decisions.get() + (uint64_t{code.firstDecisionStep} + t) * words;
        // Decision bits are ORed in below, so words left from earlier use must be cleared first.
        for (uint32_t w = 0; w < words; ++w) {
            decisions[w] = 0;
        }
        for (uint32_t b = 0; b < quarter; ++b) {
            const int64_t B = branch.Value(b, y);
            const int32_t m0 = m[4 * b];
            const int32_t m1 = m[4 * b + 1];
            const int32_t m2 = m[4 * b + 2];
            const int32_t m3 = m[4 * b + 3];
            // Ties favour the odd predecessor.
            const bool upper = m1 >= m0;
            const bool lower = m3 >= m2;
            const int64_t a = upper ? m1 : m0;
            const int64_t c = lower ? m3 : m2;
            // Index j + half stands for state j with a new bit of 1 on top. Flipping the top or
            // the bottom register bit negates the branch value, flipping both restores it. That
            // holds for generators with both end bits set, as in every row of the low-rate table.
            out[2 * b] = Saturate32(a + B);
            out[2 * b + half] = Saturate32(a - B);
            out[2 * b + 1] = Saturate32(c - B);
            out[2 * b + 1 + half] = Saturate32(c + B);
            const uint32_t j = 2 * b;
            // States fill a word from its top bit down: j = 2 goes to bit 29 of word 0, j = 33 to
            // bit 30 of word 1. A 1 means the odd predecessor won.
            decisions[j >> 5] |= (upper ? 1u : 0u) << (31 - (j & 31));
            decisions[(j + 1) >> 5] |= (lower ? 1u : 0u) << (31 - ((j + 1) & 31));
        }
        std::swap(code.current, code.next);
    }
    return AcsStatus::kOK;
}

struct GenericBranch {
    const ConvCode& code;
    void Prepare(const int32_t*) {}
    int64_t Value(uint32_t b, const int32_t* y) const {
        int64_t sum = 0;
        for (uint32_t k = 0; k < code.n; ++k) {
            // A coded 1 subtracts its input, so positive inputs favour a coded 0, the opposite of
            // the sign used by DecodeShortCode.
            sum += Parity(code.generators[k] & (2 * b)) ? -int64_t{y[k]} : int64_t{y[k]};
        }
        return Saturate32(sum);
    }
};

// The sign patterns of B(2m) for the low-rate generators of (N, K): each
// butterfly's pattern as an index into the distinct ones.
template <uint32_t N, uint32_t K>
struct SignPatterns {
    static constexpr uint32_t kButterflies = 1u << (K - 2);
    uint16_t distinct[kButterflies] = {};
    uint16_t index[kButterflies] = {};
    uint32_t count = 0;

    constexpr SignPatterns() {
        const uint16_t* g = kLowRateGenerators[K - 4];
        for (uint32_t b = 0; b < kButterflies; ++b) {
            // Bit k is set where input k enters negatively. Butterflies with equal patterns share
            // one sum, and the whole table is built at compile time.
            uint16_t pattern = 0;
            for (uint32_t k = 0; k < N; ++k) {
                pattern = static_cast<uint16_t>(pattern | (Parity(g[k] & (2 * b)) << k));
            }
            uint32_t i = 0;
            while (i < count && distinct[i] != pattern) {
                ++i;
            }
            if (i == count) {
                distinct[count++] = pattern;
            }
            index[b] = static_cast<uint16_t>(i);
        }
    }
};

template <uint32_t N, uint32_t K>
struct SpecialisedBranch {
    // The signs are fixed by N and K, and code.generators is never read, so this branch is right
    // only for a code whose generators equal the table row. Prepare must run for a step before
    // Value is asked.
    static constexpr SignPatterns<N, K> kPatterns{};
    int32_t sums[SignPatterns<N, K>::kButterflies];

    // Every distinct sum of the step once.
    void Prepare(const int32_t* y) {
        for (uint32_t i = 0; i < kPatterns.count; ++i) {
            int64_t sum = 0;
            for (uint32_t k = 0; k < N; ++k) {
                sum += ((kPatterns.distinct[i] >> k) & 1) ? -int64_t{y[k]} : int64_t{y[k]};
            }
            sums[i] = Saturate32(sum);
        }
    }
    int64_t Value(uint32_t b, const int32_t*) const { return sums[kPatterns.index[b]]; }
};

#if defined(__SSE2__)
// Saturating 32-bit sums and differences: on overflow the result takes the
// bound on the side of the first operand, as the clamp of the exact value does.
inline __m128i SaturatingAdd(__m128i a, __m128i b) {
    const __m128i r = _mm_add_epi32(a, b);
    // An addition overflows when the result's sign differs from that of both operands; the shift
    // widens that sign bit to a lane mask.
    const __m128i overflow = _mm_srai_epi32(_mm_and_si128(_mm_xor_si128(a, r), _mm_xor_si128(b, r)), 31);
    const __m128i bound = _mm_xor_si128(_mm_srai_epi32(a, 31), _mm_set1_epi32(INT32_MAX));
    return _mm_or_si128(_mm_and_si128(overflow, bound), _mm_andnot_si128(overflow, r));
}

inline __m128i SaturatingSub(__m128i a, __m128i b) {
    const __m128i r = _mm_sub_epi32(a, b);
    // A subtraction overflows when the operands differ in sign and the result's sign is not that
    // of a.
    const __m128i overflow = _mm_srai_epi32(_mm_and_si128(_mm_xor_si128(a, b), _mm_xor_si128(a, r)), 31);
    const __m128i bound = _mm_xor_si128(_mm_srai_epi32(a, 31), _mm_set1_epi32(INT32_MAX));
    return _mm_or_si128(_mm_and_si128(overflow, bound), _mm_andnot_si128(overflow, r));
}

// Lane i of a 4-bit mask to bit 7 - 2i: four butterflies' upper decisions in
// their places of a byte (the lower ones one place further down).
constexpr uint8_t kSpread[16] = {0x00, 0x80, 0x20, 0xA0, 0x08, 0x88, 0x28, 0xA8,
                                 0x02, 0x82, 0x22, 0xA2, 0x0A, 0x8A, 0x2A, 0xAA};

// The rule of RunAcs four butterflies at a time, with the same metrics and decisions.
template <uint32_t N, uint32_t K>
uint32_t RunAcsFour(ConvCode& code, uint16_t stepCount, const int32_t* inputs, SpecialisedBranch<N, K>& branch) {
    if (!code.decisions || code.current == nullptr || code.next == nullptr ||
        uint64_t{code.firstDecisionStep} + stepCount > code.decisionSteps) {
        return AcsStatus::kMissingBuffers;
    }
    if (inputs == nullptr) {
        return AcsStatus::kNullInputs;
    }
    constexpr uint32_t quarter = 1u << (K - 2);
    constexpr uint32_t half = 1u << (K - 1);
    const uint32_t words = code.decisionWords;
    // Aligned because the loop below reads it with an aligned load, four butterflies at a time.
    alignas(16) int32_t B[quarter];
    for (uint32_t t = 0; t < stepCount; ++t) {
        const int32_t* y = inputs + static_cast<uint64_t>(t) * N;  // N is code.n here
        branch.Prepare(y);
        for (uint32_t b = 0; b < quarter; ++b) {
            B[b] = static_cast<int32_t>(branch.Value(b, y));
        }
        const int32_t* m = code.current;
        int32_t* out = code.next;
        uint32_t* decisions = code.decisions.get() + (uint64_t{code.firstDecisionStep} + t) * words;
        for (uint32_t w = 0; w < words; ++w) {
            decisions[w] = 0;
        }
        for (uint32_t b = 0; b < quarter; b += 4) {
            // Metrics 4b .. 4b + 15, transposed: lane i of Mk is m[4 (b + i) + k].
            const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + 4 * b));
            const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + 4 * b + 4));
            const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + 4 * b + 8));
            const __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + 4 * b + 12));
            const __m128i t0 = _mm_unpacklo_epi32(r0, r1);
            const __m128i t1 = _mm_unpacklo_epi32(r2, r3);
            const __m128i t2 = _mm_unpackhi_epi32(r0, r1);
            const __m128i t3 = _mm_unpackhi_epi32(r2, r3);
            const __m128i m0 = _mm_unpacklo_epi64(t0, t1);
            const __m128i m1 = _mm_unpackhi_epi64(t0, t1);
            const __m128i m2 = _mm_unpacklo_epi64(t2, t3);
            const __m128i m3 = _mm_unpackhi_epi64(t2, t3);
            // Ties favour the odd predecessor: the even one only when strictly greater.
            const __m128i evenUpper = _mm_cmpgt_epi32(m0, m1);
            const __m128i evenLower = _mm_cmpgt_epi32(m2, m3);
            const __m128i a = _mm_or_si128(_mm_and_si128(evenUpper, m0), _mm_andnot_si128(evenUpper, m1));
            const __m128i c = _mm_or_si128(_mm_and_si128(evenLower, m2), _mm_andnot_si128(evenLower, m3));
            const __m128i branchValues = _mm_load_si128(reinterpret_cast<const __m128i*>(B + b));
            const __m128i aPlus = SaturatingAdd(a, branchValues);
            const __m128i aMinus = SaturatingSub(a, branchValues);
            const __m128i cPlus = SaturatingAdd(c, branchValues);
            const __m128i cMinus = SaturatingSub(c, branchValues);
            // out[2b] = a + B, out[2b + 1] = c - B; half further on a - B and c + B.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * b), _mm_unpacklo_epi32(aPlus, cMinus));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * b + 4), _mm_unpackhi_epi32(aPlus, cMinus));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + half + 2 * b), _mm_unpacklo_epi32(aMinus, cPlus));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + half + 2 * b + 4), _mm_unpackhi_epi32(aMinus, cPlus));
            // The comparisons mark lanes where the even predecessor won, so they are inverted to
            // give the stored meaning, 1 for odd.
            const uint32_t upper = static_cast<uint32_t>(~_mm_movemask_ps(_mm_castsi128_ps(evenUpper))) & 15u;
            const uint32_t lower = static_cast<uint32_t>(~_mm_movemask_ps(_mm_castsi128_ps(evenLower))) & 15u;
            const uint32_t bits = kSpread[upper] | (kSpread[lower] >> 1);
            // Decision j = 2b sits at bit 31 - j % 32 of word j / 32.
            decisions[(2 * b) >> 5] |= bits << (24 - ((2 * b) & 31));
        }
        std::swap(code.current, code.next);
    }
    return AcsStatus::kOK;
}
#endif

template <uint32_t N, uint32_t K>
uint32_t AcsSpecialised(ConvCode& code, uint16_t stepCount, const int32_t* inputs) {
    SpecialisedBranch<N, K> branch;
#if defined(__SSE2__)
    // The butterflies of one step in fours: the specialised rows have 32 to 128 of them.
    static_assert((1u << (K - 2)) % 4 == 0);
    // RunAcsFour takes its loop bounds and input stride from N and K, so the code must have
    // exactly that shape.
    if (code.n == N && code.K == K) {
        return RunAcsFour(code, stepCount, inputs, branch);
    }
#endif
    return RunAcs(code, stepCount, inputs, branch);
}

template <uint32_t K, uint32_t... Ns>
constexpr void FillRow(AcsKernel* row, std::integer_sequence<uint32_t, Ns...>) {
    ((row[Ns] = &AcsSpecialised<Ns + 6, K>), ...);
}

// Rows are K = 7 to 9 and columns n = 6 to 13, so the kernel for n sits at index n - 6.
struct SpecialisedTable {
    AcsKernel members[3][8] = {};
    constexpr SpecialisedTable() {
        FillRow<7>(members[0], std::make_integer_sequence<uint32_t, 8>{});
        FillRow<8>(members[1], std::make_integer_sequence<uint32_t, 8>{});
        FillRow<9>(members[2], std::make_integer_sequence<uint32_t, 8>{});
    }
};

constexpr SpecialisedTable kSpecialised{};

}  // namespace

uint32_t AcsGeneric(ConvCode& code, uint16_t stepCount, const int32_t* inputs) {
    GenericBranch branch{code};
    return RunAcs(code, stepCount, inputs, branch);
}

AcsKernel SpecialisedAcsKernel(uint32_t n, uint32_t K) {
    if (n < 6 || n > 13 || K < 7 || K > 9) {
        return nullptr;
    }
    return kSpecialised.members[K - 7][n - 6];
}

// A specialised kernel has its signs compiled in, so matching n and K is not enough: the first n
// generators must equal the table row too. The K range of the specialised kernels lies within the
// table, so the row pointer is not null here.
AcsKernel SelectAcsKernel(const ConvCode& code) {
    AcsKernel specialised = SpecialisedAcsKernel(code.n, code.K);
    if (specialised != nullptr) {
        const uint16_t* built = LowRateGenerators(code.K);
        bool same = true;
        for (uint32_t k = 0; k < code.n; ++k) {
            same = same && code.generators[k] == built[k];
        }
        if (same) {
            return specialised;
        }
    }
    // Null is a possible result: a code marked fresh without a matching specialised kernel gets no
    // kernel, and the generic one is handed out only when that mark is off.
    return code.fresh ? nullptr : &AcsGeneric;
}
