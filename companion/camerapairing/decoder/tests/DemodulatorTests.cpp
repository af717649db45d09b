/*
 * Checks the demodulator's chip table by counting where its entries lead, and the pilot reference
 * tile by counting its levels. The table has to be built before it is read.
 */
#include <vector>

#include "companion/camerapairing/decoder/Demodulator.h"
#include "companion/camerapairing/decoder/tests/DecoderTestSupport.h"

namespace {

class DemodulatorTest : public DecoderTest {};

TEST_F(DemodulatorTest, ChipIndexTableSpreadsEverySymbolAndPolarityEvenly) {
    Demodulator demodulator;
    EXPECT_FALSE(demodulator.IsBuilt());
    ASSERT_TRUE(demodulator.Build());
    ASSERT_TRUE(demodulator.IsBuilt());
    const uint16_t* table = demodulator.Table();
    // These four chips must map to index 0.
    for (uint32_t fixed : {0u, 8191u, 8192u, 16383u}) {
        EXPECT_EQ(table[fixed], 0) << fixed;
    }
    // Full-period registers: each symbol gets 16 chips, 8 of each polarity.
    std::vector<uint32_t> counts(2 * PatternFormat::kSoftSymbols, 0);
    for (uint32_t k = 0; k < Demodulator::kChips; ++k) {
        // Asserted before the index is used, because an index out of range could make the counter
        // write land outside the vector.
        ASSERT_LT(table[k], 2048) << k;
        const uint32_t polarity = demodulator.Polarity(table[k]) > 0 ? 0 : 1;
        ++counts[2 * demodulator.Symbol(table[k]) + polarity];
    }
    for (uint32_t i = 0; i < counts.size(); ++i) {
        ASSERT_EQ(counts[i], 8u) << "symbol " << i / 2 << " polarity " << i % 2;
    }
    EXPECT_EQ(demodulator.Symbol(1023), 1023u);
    EXPECT_EQ(demodulator.Polarity(1023), 1);
    EXPECT_EQ(demodulator.Symbol(1024), 0u);
    EXPECT_EQ(demodulator.Polarity(1024), -1);
    // A second build keeps the table.
    ASSERT_TRUE(demodulator.Build());
    EXPECT_EQ(demodulator.Table(), table);
}

TEST_F(DemodulatorTest, ReferenceTileHoldsTheThreeLevelsOfThePilotTones) {
    const uint32_t* tile = ReferenceTile();
    uint32_t counts[4] = {};
    for (uint32_t i = 0; i < 128; ++i) {
        for (uint32_t j = 0; j < 128; ++j) {
            ++counts[ReferenceCode(tile, i, j)];
        }
    }
    // The counts add up to 128 * 128 = 16384, so code 3 never occurs in the tile, though
    // ReferenceLevel still continues its 16 * code - 16 rule for it.
    EXPECT_EQ(counts[0], 4758u);
    EXPECT_EQ(counts[1], 6897u);
    EXPECT_EQ(counts[2], 4729u);
    EXPECT_EQ(counts[3], 0u);
    EXPECT_EQ(ReferenceLevel(0), -16);
    EXPECT_EQ(ReferenceLevel(1), 0);
    EXPECT_EQ(ReferenceLevel(2), 16);
    EXPECT_EQ(ReferenceLevel(3), 32);
}

}  // namespace
