/*
 * Tries the keys of a chain in turn on one block of soft symbols. DecodeBlock flips the symbols in
 * place by a key's bits, reads the mode from the 100 header symbols, combines the body symbols,
 * decodes them and compares the CRC. What it learns goes into the shared context, from which
 * StorePayloadBits packs the payload, so that call needs a successful decode first. Each failing
 * exit after a flip applies the same key again, which restores the caller's symbols.
 */
#include "companion/camerapairing/decoder/BlockDecoder.h"

#include <new>

#include "companion/camerapairing/decoder/ConvolutionalKernels.h"
#include "companion/camerapairing/decoder/PatternFormat.h"

namespace {

// Segment g yields kHeaderLengths[g] sums of kHeaderRepeats[g] symbols each: 6 * 6 + 7 + 9 + 2 *
// 11 + 2 * 13 = 100 symbols become 12 sums. Both totals have to survive a change here.
constexpr int16_t kHeaderLengths[] = {6, 1, 1, 2, 2};
constexpr int16_t kHeaderRepeats[] = {6, 7, 9, 11, 13};
// The lengths add up to 168, three sums for each of the 32 + 24 bits of mode 5, and with the
// repeats they use up the 924 body symbols. Mode 6 does the same with 264 sums for 64 + 24 bits.
constexpr int16_t kMode5Lengths[] = {69, 78, 3, 3, 3, 3, 3, 3, 3};
constexpr int16_t kMode5Repeats[] = {4, 5, 7, 9, 10, 12, 14, 16, 18};
constexpr int16_t kMode6Lengths[] = {223, 23, 3, 5, 3, 3, 2, 2};
constexpr int16_t kMode6Repeats[] = {3, 4, 6, 7, 9, 11, 12, 13};
// One segment with one repeat gets weight 1 in CombineSymbols, so the body is just widened to 32
// bits; DecodeBody sums the repeats of these modes itself.
constexpr int16_t kWholeBody[] = {static_cast<int16_t>(kChannelSymbols)};
constexpr int16_t kOnce[] = {1};

constexpr SymbolMap kHeaderMap{5, 0, kHeaderLengths, kHeaderRepeats};
constexpr SymbolMap kMode5Map{9, BlockModes::kHeaderSymbols, kMode5Lengths, kMode5Repeats};
constexpr SymbolMap kMode6Map{8, BlockModes::kHeaderSymbols, kMode6Lengths, kMode6Repeats};
constexpr SymbolMap kCodedMap{1, BlockModes::kHeaderSymbols, kWholeBody, kOnce};

constexpr BlockModes::Mode kModes[6] = {
    {32, 24, 1, 1, -1, kMode5Map}, {64, 24, 1, 2, -1, kMode6Map}, {47, 24, 1, 2, 0, kCodedMap},
    {64, 32, 2, 2, 1, kCodedMap},  {98, 32, 2, 4, 2, kCodedMap},  {125, 24, 1, 4, 3, kCodedMap},
};

constexpr int32_t kMetricFloor = -2147483647;

bool Printable(const CMCKey& key) {
    if (key.size < PatternFormat::kKeyRecordBytes || !key.data) {
        return false;  // too short to hold the sequence
    }
    for (uint32_t i = 0; i < 4; ++i) {
        if (key.data[i] < 0x20 || key.data[i] > 0x7E) {
            return false;
        }
    }
    return true;
}

// Subtracts the largest metric, saturating; false when a metric saturated high.
bool Normalise(ConvCode& code) {
    int32_t* m = code.current;
    int32_t best = m[0];
    for (uint32_t s = 1; s < code.states; ++s) {
        best = m[s] > best ? m[s] : best;
    }
    if (best == INT32_MAX) {
        return false;
    }
    for (uint32_t s = 0; s < code.states; s += 4) {
        for (uint32_t k = 0; k < 4 && s + k < code.states; ++k) {
            // Taken in 64 bits, because a metric near the floor minus a positive best would
            // overflow 32.
            const int64_t v = int64_t{m[s + k]} - best;
            m[s + k] = v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
        }
    }
    return true;
}

// The remainder j alone selects the decision, so states halfStates apart share one. Bits are
// stored highest first: j = 33 is bit 30 of the step's second word. The bit tells which of the
// states 2j and 2j + 1 came before.
bool Decision(const ConvCode& code, uint32_t step, uint32_t state) {
    const uint32_t j = state % code.halfStates;
    return (code.decisions[uint64_t{step} * code.decisionWords + j / 32] >> (31 - j % 32)) & 1;
}

// Tail-biting Viterbi decoding of the body with the context's selected code.
bool DecodeBody(BlockDecoderContext& context) {
    ConvCode& code = *context.selectedCode;
    int32_t* symbols = context.channelSymbols.get();
    // The negation does not build up from key to key, because DecodeBlock refills the buffer
    // before each attempt.
    for (uint32_t i = 0; i < kChannelSymbols; i += 4) {
        for (uint32_t k = 0; k < 4 && i + k < kChannelSymbols; ++k) {
            symbols[i + k] = -symbols[i + k];
        }
    }
    const AcsKernel kernel = context.genericAcs ? &AcsGeneric : SelectAcsKernel(code);
    if (kernel == nullptr || !code.work || !code.repetition || !code.decisions || code.current == nullptr) {
        return false;
    }
    int32_t* inputs = code.work.get();
    uint32_t p = 0;
    bool any = false;
    // Coded bit l takes the next repetition[l] symbols. If the symbols run out, the remaining
    // coded bits get a sum of 0, which favours neither value.
    for (uint32_t l = 0; l < code.codedBits; ++l) {
        int64_t sum = 0;
        for (uint32_t r = 0; r < code.repetition[l] && p < kChannelSymbols; ++r, ++p) {
            sum += symbols[p];
            any |= symbols[p] != 0;
        }
        inputs[l] = static_cast<int32_t>(sum);
    }
    if (!any) {
        return false;
    }
    for (uint32_t s = 0; s < code.states; ++s) {
        code.current[s] = s == 0 ? 0 : kMetricFloor;
    }
    for (uint64_t w = 0; w < uint64_t{code.decisionWords} * code.decisionSteps; ++w) {
        code.decisions[w] = 0;
    }
    const uint32_t steps = code.steps;
    // The metrics carry over from pass to pass, so the preference for state 0 set above fades and
    // the path can close on itself. The last pass gets its own decision rows, from `steps` on,
    // which the traceback reads first.
    for (uint32_t pass = 0; pass < 3; ++pass) {
        code.firstDecisionStep = pass == 2 ? steps : 0;
        const uint32_t status = kernel(code, code.steps, inputs);
        code.firstDecisionStep = 0;
        if (status != AcsStatus::kOK || !Normalise(code)) {
            return false;
        }
    }
    uint32_t state = 0;
    for (uint32_t s = 1; s < code.states; ++s) {
        state = code.current[s] > code.current[state] ? s : state;
    }
    const uint32_t top = code.K - 1u;
    // Walks back through the last pass without output, just to reach a well-founded state at the
    // block boundary. With steps = 71 this covers t = 141 down to 71.
    for (uint32_t t = 2 * steps; t-- > steps;) {
        state = (state % code.halfStates) * 2 + (Decision(code, t, state) ? 1 : 0);
    }
    uint8_t* bits = context.decodedBits.get();
    bits[steps - 1] = static_cast<uint8_t>((state >> top) & 1);
    // The newest input bit sits at the top of the state, so the state reached through decision t
    // gives bit t - 1. Decision 0 is not needed.
    for (uint32_t t = steps - 1; t >= 1; --t) {
        state = (state % code.halfStates) * 2 + (Decision(code, t, state) ? 1 : 0);
        bits[t - 1] = static_cast<uint8_t>((state >> top) & 1);
    }
    return true;
}

}  // namespace

namespace BlockModes {
// A mode outside 5..10 gets the row of mode 5 instead of reading past the table.
const Mode& Row(uint32_t mode) { return kModes[(mode < kFirst || mode > kLast ? kFirst : mode) - kFirst]; }
const SymbolMap& HeaderMap() { return kHeaderMap; }
}  // namespace BlockModes

bool CMCKey::Assign(const uint8_t* bytes, uint32_t count) {
    // At least one byte is allocated, so an empty record still has non-null data. The old contents
    // stay until the copy is complete.
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[count == 0 ? 1 : count]);
    if (!copy) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        copy[i] = bytes[i];
    }
    data = std::move(copy);
    size = count;
    return true;
}

bool CMCKeyChain::Add(const uint8_t* record, uint32_t size) {
    if (count_ >= kMaxKeys) {
        return false;
    }
    std::unique_ptr<CMCKey> key(new (std::nothrow) CMCKey);
    if (!key || !key->Assign(record, size)) {
        return false;
    }
    // The count rises only once the slot is filled, so Key(i) is valid for every i below Count().
    keys_[count_++] = std::move(key);
    return true;
}

bool BlockDecoderContext::Allocate() {
    channelSymbols.reset(new (std::nothrow) int32_t[kChannelSymbols]());
    decodedBits.reset(new (std::nothrow) uint8_t[BlockModes::kMaxDecodedBits]());
    return channelSymbols && decodedBits;
}

// Each sum is weighted by R + 1 - r, where R is the largest repeat count of the map. In the header
// R is 13, so a sum of 6 symbols is multiplied by 8 and one of 13 by 1. A segment with a repeat
// below 1 writes zeros and consumes no symbols.
uint32_t CombineSymbols(const SymbolMap& map, const int16_t* softSymbols, int32_t* out) {
    int32_t R = 0;
    for (uint32_t g = 0; g < map.segmentCount; ++g) {
        R = map.segmentRepeats[g] > R ? map.segmentRepeats[g] : R;
    }
    uint32_t p = map.firstSymbol;
    uint32_t q = 0;
    for (uint32_t g = 0; g < map.segmentCount; ++g) {
        const int32_t L = map.segmentLengths[g];
        const int32_t r = map.segmentRepeats[g];
        if (L < 1) {
            continue;
        }
        for (int32_t i = 0; i < L; ++i) {
            int32_t sum = 0;
            if (r >= 1) {
                for (int32_t k = 0; k < r; ++k) {
                    sum += softSymbols[p++];
                }
                sum *= R + 1 - r;
            }
            out[q++] = sum;
        }
    }
    return q;
}

void ScrambleSoftSymbols(const CMCKeyChain& keyChain, int16_t* softSymbols, uint32_t keyIndex) {
    if (keyIndex >= keyChain.Count() || keyChain.Key(keyIndex).size < PatternFormat::kKeyRecordBytes) {
        return;  // no sequence to apply
    }
    const uint8_t* sequence = keyChain.Key(keyIndex).data.get() + PatternFormat::kKeySequenceOffset;
    for (uint32_t j = 0; j < PatternFormat::kSoftSymbols; ++j) {
        // Sequence bits run highest first: symbol 10 is governed by mask 0x20 of byte 1.
        if ((sequence[j / 8] >> (7 - j % 8)) & 1) {
            // -32768 maps to itself, so a second pass still restores it.
            softSymbols[j] = static_cast<int16_t>(-softSymbols[j]);
        }
    }
}

bool BlockCrcMatches(const uint8_t* bits, uint32_t m, uint32_t length, uint32_t kind) {
    uint64_t polynomial = 0;
    if (kind == 1) {
        polynomial = 0x805101;
    } else if (kind == 2) {
        polynomial = 0x0000B3E1;
    } else {
        return false;
    }
    // Keeps the shifts below defined: length - 1 would wrap for 0.
    if (length == 0 || length > 32) {
        return false;
    }
    const uint64_t mask = (uint64_t{1} << length) - 1;
    uint64_t g = 0;  // bit i holds g(i)
    // The extra `length` rounds feed zeros and push the message through the register. For kind 1,
    // length 24 and the single bit 1, the last round leaves 0x805101.
    for (uint32_t t = 0; t < m + length; ++t) {
        const uint64_t fb = (g >> (length - 1)) & 1;
        g = ((g << 1) ^ (fb ? polynomial : 0)) & mask;
        g ^= t < m ? (bits[t] & 1u) : 0u;
    }
    // Packed 32 at a time: the received bits against the register, highest first.
    uint64_t received = 0;
    for (uint32_t i = 0; i < length; ++i) {
        received = (received << 1) | (bits[m + i] & 1u);
    }
    return received == g;
}

void StorePayloadBits(const BlockDecoderContext& context, PayloadInfo& payload) {
    payload.mode = context.mode;
    payload.wordCount = context.wordCount;
    for (uint32_t i = 0; i < 4; ++i) {
        uint32_t word = 0;
        for (uint32_t j = 0; j < 32 && i < context.wordCount; ++j) {
            // Bit 0 of the payload becomes the lowest bit of word 0. With 47 bits, word 1 holds
            // bits 32 to 46 and its upper 17 bits stay 0, as do the words past wordCount.
            if (32 * i + j < context.infoBits && context.decodedBits[32 * i + j]) {
                word |= 1u << j;
            }
        }
        payload.words[i] = word;
    }
}

bool DecodeBlock(BlockDecoderContext& context, int16_t* softSymbols) {
    context.softSymbols = softSymbols;
    const CMCKeyChain* chain = context.keyChain;
    if (chain == nullptr || chain->Count() == 0 || softSymbols == nullptr || !context.channelSymbols ||
        !context.decodedBits) {
        return false;
    }
    // The whole chain is checked before any symbol is touched, so one unsuitable key rejects the
    // block with nothing to undo.
    for (uint32_t k = 0; k < chain->Count(); ++k) {
        if (!Printable(chain->Key(k))) {
            return false;
        }
    }
    for (uint32_t k = 0; k < chain->Count(); ++k) {
        ScrambleSoftSymbols(*chain, softSymbols, k);
        int32_t header[BlockModes::kHeaderCodeSymbols];
        CombineSymbols(context.headerMap, softSymbols, header);
        uint8_t headerBits[4] = {};
        DecodeShortCode(headerBits, header, BlockModes::kHeaderCodeSymbols);
        // The first header bit is the lowest: 0, 1, 0, 1 gives mode 10. A value outside 5..10
        // moves on to the next key.
        const uint32_t mode = headerBits[0] + 2u * headerBits[1] + 4u * headerBits[2] + 8u * headerBits[3];
        if (mode < BlockModes::kFirst || mode > BlockModes::kLast) {
            ScrambleSoftSymbols(*chain, softSymbols, k);
            continue;
        }
        const BlockModes::Mode& row = BlockModes::Row(mode);
        context.mode = mode;
        context.bodyMap = row.body;
        context.infoBits = row.infoBits;
        context.wordCount = row.wordCount;
        context.crcLength = row.crcLength;
        context.crcKind = row.crcKind;
        context.selectedCode = row.code < 0 ? nullptr : context.codes[row.code];
        CombineSymbols(context.bodyMap, softSymbols, context.channelSymbols.get());
        bool decoded = false;
        if (row.code < 0) {
            // The short code uses three symbols per bit, so this count has to equal the sum of the
            // mode's segment lengths, 168 or 264.
            const int32_t count = static_cast<int32_t>((row.infoBits + row.crcLength) * 3);
            decoded = DecodeShortCode(context.decodedBits.get(), context.channelSymbols.get(), count) > 0;
        } else {
            decoded = context.selectedCode != nullptr && DecodeBody(context);
        }
        // A decoder failure ends the search, whereas a CRC mismatch further down goes on to the
        // next key.
        if (!decoded) {
            ScrambleSoftSymbols(*chain, softSymbols, k);
            return false;
        }
        if (BlockCrcMatches(context.decodedBits.get(), context.infoBits, context.crcLength, context.crcKind)) {
            return true;
        }
        ScrambleSoftSymbols(*chain, softSymbols, k);
    }
    return false;
}
