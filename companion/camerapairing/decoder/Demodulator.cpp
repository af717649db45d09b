/*
 * Generates the chip index table and the pilot-tone reference tile that the header hands out as
 * plain arrays. Build fills the table once from shift registers, two for each half, and must
 * return true before Table is read. ReferenceTile computes its tile on the first call and keeps it
 * for later ones.
 */
#include "companion/camerapairing/decoder/Demodulator.h"

#include <cmath>
#include <new>

namespace {

// One step of a Galois register: the entry is the register shifted right by
// one; then the register shifts left and takes the feedback.
inline uint16_t Step(uint16_t& reg, uint16_t polynomial) {
    // The register holds 12 bits, so an entry has 11: the low ten pick the symbol, bit 10 (1024)
    // the polarity.
    const uint16_t entry = static_cast<uint16_t>(reg >> 1);
    const bool carry = (reg & 0x800) != 0;
    reg = static_cast<uint16_t>(reg << 1);
    if (carry) {
        reg ^= polynomial;
    }
    reg &= 0xFFF;
    return entry;
}

struct Tile {
    uint32_t words[PatternFormat::kTileChips * 8] = {};
    Tile() {
        constexpr uint32_t n = PatternFormat::kTileChips;
        for (uint32_t i = 0; i < n; ++i) {
            for (uint32_t j = 0; j < n; ++j) {
                double s = 0;
                for (uint32_t k = 0; k < PatternFormat::kPilotTones; ++k) {
                    const double x = PatternFormat::kPilotToneFrequencies[k][0];
                    const double y = PatternFormat::kPilotToneFrequencies[k][1];
                    s += std::cos(2 * M_PI * (x * j + y * i) / n +
                                  2 * M_PI * PatternFormat::kPilotTonePhases[k] / 65536.0);
                }
                // Codes 0, 1 and 2 read back as levels -16, 0 and 16; code 3 is never made.
                const uint32_t code = s < -3.1295 ? 0 : (s > 3.1295 ? 2 : 1);
                words[i * 8 + j / 16] |= code << (30 - 2 * (j % 16));
            }
        }
    }
};

}  // namespace

bool Demodulator::Build() {
    if (built_) {
        return true;
    }
    table_.reset(new (std::nothrow) uint16_t[kChips]());
    if (!table_) {
        return false;
    }
    const uint32_t half = kChips / 2;
    for (uint32_t pair = 0; pair < 2; ++pair) {
        uint16_t regs[2] = {PatternFormat::kChipIndexStarts[2 * pair], PatternFormat::kChipIndexStarts[2 * pair + 1]};
        const uint16_t polys[2] = {PatternFormat::kChipIndexPolynomials[2 * pair],
                                   PatternFormat::kChipIndexPolynomials[2 * pair + 1]};
        // Entries 0 and 8191 (and 8192, 16383) stay 0.
        for (uint32_t k = pair * half + 1; k + 1 < (pair + 1) * half; ++k) {
            // Runs of 64 entries, half a row, alternate between the pair's registers. A register
            // pauses meanwhile, so k = 128 resumes where k = 63 stopped.
            const uint32_t r = (k >> 6) & 1;
            table_[k] = Step(regs[r], polys[r]);
        }
    }
    built_ = true;
    return true;
}

const uint32_t* ReferenceTile() {
    static const Tile tile;
    return tile.words;
}
