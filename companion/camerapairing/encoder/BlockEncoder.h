#pragma once

// The block encoder (what the watch shows), the exact inverse of the decoding rules.
// Payload and CRC-32 as 114 source bytes; a payload block's 5-bit index and
// 15 coded bytes; information bits with their CRC; the mode's body code
// (short code, or tail-biting code with its repetition pattern); the header
// through the short code and the header map; and the scrambling with a key.

#include <cstdint>
#include <string>
#include <vector>

#include "companion/camerapairing/decoder/BlockDecoder.h"
#include "companion/camerapairing/decoder/ConvCode.h"
#include "companion/camerapairing/decoder/PatternFormat.h"
#include "companion/camerapairing/decoder/PatternReader.h"
#include "companion/camerapairing/decoder/ReadStage.h"

namespace BlockEncoder {

inline uint32_t Parity(uint32_t v) { return static_cast<uint32_t>(__builtin_popcount(v)) & 1u; }

// 110 payload bytes (the text, zero-padded) followed by their CRC-32, big-endian.
inline std::vector<uint8_t> SourceBytes(const std::string& text) {
    std::vector<uint8_t> source(PatternFormat::kSourceBytes, 0);
    for (size_t i = 0; i < text.size() && i < PatternFormat::kPayloadBytes; ++i) {
        source[i] = static_cast<uint8_t>(text[i]);
    }
    const uint32_t crc = PayloadCrc32(source.data(), PatternFormat::kPayloadBytes);
    for (uint32_t i = 0; i < 4; ++i) {
        source[110 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    }
    return source;
}

// The 15 coded bytes of block `index`: its coefficient rows times the source.
inline std::vector<uint8_t> CodedBytes(const std::vector<uint8_t>& source, uint32_t index) {
    std::vector<uint8_t> rows(PatternFormat::kCodedBytesPerBlock * PatternFormat::kSourceBytes);
    PayloadBlockCoefficients(index, rows.data());
    std::vector<uint8_t> coded(PatternFormat::kCodedBytesPerBlock, 0);
    for (uint32_t o = 0; o < coded.size(); ++o) {
        for (uint32_t t = 0; t < PatternFormat::kSourceBytes; ++t) {
            coded[o] ^= GF256::Multiply(rows[o * PatternFormat::kSourceBytes + t], source[t]);
        }
    }
    return coded;
}

// The 125 information bits of a payload block.
inline std::vector<uint8_t> PayloadBlockBits(uint32_t index, const std::vector<uint8_t>& coded) {
    std::vector<uint8_t> bits;
    for (uint32_t i = 0; i < 5; ++i) {
        bits.push_back(static_cast<uint8_t>((index >> i) & 1));
    }
    for (uint8_t byte : coded) {
        for (int i = 7; i >= 0; --i) {
            bits.push_back(static_cast<uint8_t>((byte >> i) & 1));
        }
    }
    return bits;
}

// The bits followed by their CRC of kind 1 (24 bits) or 2 (32 bits): the
// remainder of b(x) x^L by G(x), highest coefficient first, by long division.
inline std::vector<uint8_t> WithCrc(std::vector<uint8_t> bits, uint32_t kind) {
    const uint32_t L = kind == 1 ? 24 : 32;
    const uint64_t G = (uint64_t{1} << L) | (kind == 1 ? 0x805101u : 0xB3E1u);
    std::vector<uint8_t> work = bits;
    work.resize(bits.size() + L, 0);
    for (size_t i = 0; i < bits.size(); ++i) {
        if (work[i]) {
            for (uint32_t k = 0; k <= L; ++k) {
                work[i + k] ^= static_cast<uint8_t>((G >> (L - k)) & 1);
            }
        }
    }
    bits.insert(bits.end(), work.end() - L, work.end());
    return bits;
}

// Short code, the decoder's register model: the new bit enters at bit 0; a 1
// code bit is a positive symbol.
inline std::vector<int8_t> ShortCode(const std::vector<uint8_t>& bits) {
    std::vector<int8_t> signs;
    uint32_t reg = 0;
    for (uint8_t b : bits) {
        reg = ((reg << 1) | b) & 0xFF;
        for (uint32_t g : {0367u, 0331u, 0225u}) {
            signs.push_back(Parity(reg & g) ? 1 : -1);
        }
    }
    return signs;
}

// Spreads decoder-symbol signs over the soft symbols a map sums into them.
inline void Spread(const SymbolMap& map, const std::vector<int8_t>& symbolSigns, std::vector<int8_t>& soft) {
    uint32_t p = map.firstSymbol;
    uint32_t q = 0;
    for (uint32_t g = 0; g < map.segmentCount; ++g) {
        for (int32_t i = 0; i < map.segmentLengths[g]; ++i, ++q) {
            for (int32_t r = 0; r < map.segmentRepeats[g]; ++r) {
                soft[p++] = q < symbolSigns.size() ? symbolSigns[q] : 1;
            }
        }
    }
}

// Tail-biting encoding with set-up `setUp` (0..3 for modes 7..10): the start
// state is the one the last K bits leave; a 1 code bit is a positive channel
// symbol, repeated as the code's repetition pattern says.
inline std::vector<int8_t> TailBiting(uint32_t setUp, const std::vector<uint8_t>& bits) {
    ConvCode code;
    ConfigureConvCode(code, ReadStage::kCodeSetUps[setUp][0], ReadStage::kCodeSetUps[setUp][1]);
    uint32_t state = 0;
    auto shift = [&](uint8_t b) { state = (state >> 1) | (uint32_t{b} << (code.K - 1)); };
    for (uint8_t b : bits) {
        shift(b);
    }
    std::vector<int8_t> channel;
    uint32_t l = 0;
    for (uint8_t b : bits) {
        shift(b);
        for (uint32_t k = 0; k < code.n; ++k, ++l) {
            const int8_t sign = Parity(code.generators[k] & state) ? 1 : -1;
            for (uint32_t r = 0; r < code.repetition[l]; ++r) {
                channel.push_back(sign);
            }
        }
    }
    return channel;
}

inline void Scramble(const uint8_t* keyRecord, std::vector<int8_t>& soft) {
    for (uint32_t j = 0; j < PatternFormat::kSoftSymbols; ++j) {
        if ((keyRecord[PatternFormat::kKeySequenceOffset + j / 8] >> (7 - j % 8)) & 1) {
            soft[j] = static_cast<int8_t>(-soft[j]);
        }
    }
}

// The signs of the 100 header symbols of `mode` (0..15), unscrambled.
inline std::vector<int8_t> HeaderSigns(uint32_t mode) {
    std::vector<uint8_t> bits;
    for (uint32_t i = 0; i < 4; ++i) {
        bits.push_back(static_cast<uint8_t>((mode >> i) & 1));
    }
    std::vector<int8_t> soft(PatternFormat::kSoftSymbols, 1);
    Spread(BlockModes::HeaderMap(), ShortCode(bits), soft);
    soft.resize(BlockModes::kHeaderSymbols);
    return soft;
}

// The 1024 soft-symbol signs of a block of `mode` carrying `info` (infoBits of
// the mode), scrambled with the key record. `headerMode` may name another mode
// for the header.
inline std::vector<int8_t> EncodeBlock(uint32_t mode, const std::vector<uint8_t>& info,
                                       const uint8_t* keyRecord = PatternFormat::kKeyRecord, int32_t headerMode = -1) {
    const BlockModes::Mode& row = BlockModes::Row(mode);
    std::vector<int8_t> soft(PatternFormat::kSoftSymbols, 1);
    const auto header = HeaderSigns(headerMode < 0 ? mode : static_cast<uint32_t>(headerMode));
    std::copy(header.begin(), header.end(), soft.begin());
    const auto bits = WithCrc(info, row.crcKind);
    if (row.code < 0) {
        Spread(row.body, ShortCode(bits), soft);
    } else {
        const auto channel = TailBiting(static_cast<uint32_t>(row.code), bits);
        std::copy(channel.begin(), channel.end(), soft.begin() + BlockModes::kHeaderSymbols);
    }
    Scramble(keyRecord, soft);
    return soft;
}

// The signs of payload block `index` of `text`.
inline std::vector<int8_t> EncodePayloadBlock(const std::string& text, uint32_t index) {
    return EncodeBlock(PatternFormat::kPayloadMode, PayloadBlockBits(index, CodedBytes(SourceBytes(text), index)));
}

}  // namespace BlockEncoder
