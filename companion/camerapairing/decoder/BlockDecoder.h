#pragma once

// The block decoder: from a read block's 1024 soft symbols, for each key of
// the chain, removes the key's scrambling, decodes the 4-bit mode header with
// the short code, then the mode's body (information bits and a CRC) with the
// short code or a tail-biting convolutional code, and tests the CRC.

#include <cstdint>
#include <memory>

#include "companion/camerapairing/decoder/BlockRecord.h"
#include "companion/camerapairing/decoder/ConvCode.h"

// One scrambling key: a record of `size` bytes (tag, bit count, sequence).
class CMCKey {
public:
    CMCKey() = default;
    virtual ~CMCKey() = default;
    CMCKey(const CMCKey&) = delete;
    CMCKey& operator=(const CMCKey&) = delete;

    // A copy of `bytes`; false when it cannot be made.
    bool Assign(const uint8_t* bytes, uint32_t count);

    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> data;
};

class CMCKeyChain {
public:
    static constexpr uint32_t kMaxKeys = 10;

    // A copy of the record; false when the chain is full or memory runs out.
    bool Add(const uint8_t* record, uint32_t size);
    uint32_t Count() const { return count_; }
    const CMCKey& Key(uint32_t i) const { return *keys_[i]; }

private:
    uint32_t count_ = 0;
    std::unique_ptr<CMCKey> keys_[kMaxKeys];
};

struct SymbolMap {
    uint16_t segmentCount = 0;
    uint16_t firstSymbol = 0;
    const int16_t* segmentLengths = nullptr;
    const int16_t* segmentRepeats = nullptr;
};

namespace BlockModes {
inline constexpr uint32_t kFirst = 5;
inline constexpr uint32_t kLast = 10;
inline constexpr uint32_t kHeaderSymbols = 100;
inline constexpr uint32_t kHeaderCodeSymbols = 12;
inline constexpr uint32_t kMaxDecodedBits = 956;

struct Mode {
    uint32_t infoBits;
    uint32_t crcLength;
    uint32_t crcKind;
    uint32_t wordCount;
    int32_t code;  // index of the code set-up, -1 for the short code
    SymbolMap body;
};
// The row of `mode` (5..10).
const Mode& Row(uint32_t mode);
const SymbolMap& HeaderMap();
}  // namespace BlockModes

struct BlockDecoderContext {
    SymbolMap bodyMap = BlockModes::Row(5).body;
    SymbolMap headerMap = BlockModes::HeaderMap();
    ConvCode* codes[4] = {};
    ConvCode* selectedCode = nullptr;
    std::unique_ptr<int32_t[]> channelSymbols;  // 924
    int16_t* softSymbols = nullptr;
    uint32_t crcLength = 24;
    uint32_t crcKind = 1;
    uint32_t headerBits = 4;
    uint32_t mode = 5;
    uint32_t infoBits = 32;
    uint32_t wordCount = 1;
    std::unique_ptr<uint8_t[]> decodedBits;  // 956, one bit per byte
    const CMCKeyChain* keyChain = nullptr;
    bool genericAcs = false;  // the reference pipeline runs the generic member

    // Makes the two buffers; false when they cannot be made.
    bool Allocate();
};

// True when a key and mode decode with a matching CRC; the symbols are then
// left with that key removed. Otherwise they are as they were on entry.
bool DecodeBlock(BlockDecoderContext& context, int16_t* softSymbols);

// Negates soft symbol j where bit j of the key's sequence is 1; applying it
// twice restores the symbols. A missing key, or one too short to hold its
// sequence, changes nothing.
void ScrambleSoftSymbols(const CMCKeyChain& keyChain, int16_t* softSymbols, uint32_t keyIndex);

// The last successful decode into the record's payload words.
void StorePayloadBits(const BlockDecoderContext& context, PayloadInfo& payload);

// Output count of `map` over `softSymbols`, written to `out` (the weighted sums).
uint32_t CombineSymbols(const SymbolMap& map, const int16_t* softSymbols, int32_t* out);

// The CRC test of a row: the `length` bits after the m information bits equal
// the remainder of the information bits; kind 3 or more never matches.
bool BlockCrcMatches(const uint8_t* bits, uint32_t m, uint32_t length, uint32_t kind);
