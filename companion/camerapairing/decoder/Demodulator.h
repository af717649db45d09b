#pragma once

// The data tile's chip index table and the reference tile of chip levels.

#include <cstdint>
#include <memory>

#include "companion/camerapairing/decoder/PatternFormat.h"

class Demodulator {
public:
    static constexpr uint32_t kChips = PatternFormat::kTileChips * PatternFormat::kTileChips;

    // Builds the table on first use; false when it cannot be made.
    bool Build();
    bool IsBuilt() const { return built_; }
    // 128 rows x 128 chip columns; entry E sends its chip to soft symbol
    // E & indexMask with polarity +1 below the sign threshold, -1 from it on.
    const uint16_t* Table() const { return table_.get(); }
    uint32_t Symbol(uint16_t entry) const { return entry & indexMask_; }
    int32_t Polarity(uint16_t entry) const { return entry < signThreshold_ ? 1 : -1; }

private:
    std::unique_ptr<uint16_t[]> table_;
    bool built_ = false;
    uint32_t signThreshold_ = 1024;
    uint32_t indexMask_ = 1023;
};

// The reference tile: 128 rows x 8 words, 16 chips of 2 bits per word, first
// chip in the top bits; the three-level image of the pilot tones.
const uint32_t* ReferenceTile();

// Code 0..3 of chip (row, column) and its level 16 c - 16.
inline uint32_t ReferenceCode(const uint32_t* tile, uint32_t row, uint32_t column) {
    return (tile[row * 8 + column / 16] >> (30 - 2 * (column % 16))) & 3;
}
inline int32_t ReferenceLevel(uint32_t code) {
    return 16 * static_cast<int32_t>(code) - 16;
}
