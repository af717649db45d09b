/*
 * Encodes random bits into blocks, turns the coded signs into 16-bit soft symbols and checks that
 * DecodeBlock recovers the bits or refuses the block. The fixture keeps one ReadStage whose
 * decoder context points at a key chain owned by the test. A test therefore sets up its keys
 * before it decodes, and reads the mode and bits before the next decode reuses the context.
 * DecodeBlock works on the symbols in place, so several tests keep a copy to compare with after a
 * failure. The remaining tests pin the symbol weights, the CRC rows and the scrambling step.
 */
#include <cstring>
#include <vector>

#include "companion/camerapairing/decoder/BlockDecoder.h"
#include "companion/camerapairing/decoder/PatternReader.h"
#include "companion/camerapairing/decoder/ReadStage.h"
#include "companion/camerapairing/encoder/BlockEncoder.h"
#include "companion/camerapairing/decoder/tests/DecoderTestSupport.h"

namespace {

class BlockDecoderTest : public DecoderTest {
protected:
    void SetUp() override {
        DecoderTest::SetUp();
        // A failed ASSERT ends SetUp and GoogleTest then skips the test body, so no test runs on a
        // stage that did not initialise.
        ASSERT_EQ(stage.Initialise(), 0u);
        // The context holds the chain's address, so a key added later in a test takes part in the
        // next decode without setting this again.
        stage.Decoder().keyChain = &chain;
    }

    std::vector<uint8_t> RandomBits(size_t n) {
        std::vector<uint8_t> bits(n);
        for (auto& b : bits) {
            b = static_cast<uint8_t>(rng() & 1);
        }
        return bits;
    }

    // Signs at `amplitude` with uniform noise of +-noise, and `flips` symbols of the wrong sign.
    std::vector<int16_t> Soft(const std::vector<int8_t>& signs, int32_t amplitude, int32_t noise = 0,
                              uint32_t flips = 0) {
        std::vector<int16_t> soft(signs.size());
        for (size_t i = 0; i < signs.size(); ++i) {
            // The sum has to fit in 16 bits; the largest used here is 200 + 200 = 400.
            soft[i] = static_cast<int16_t>(signs[i] * amplitude + (noise ? Between(-noise, noise) : 0));
        }
        for (uint32_t f = 0; f < flips; ++f) {
            // Positions run from 100 to 1023, which spares the header symbols at 0 to 99. A
            // position drawn twice is flipped back, so `flips` is an upper bound on the wrong
            // signs.
            const uint32_t at = 100 + rng() % 924;
            soft[at] = static_cast<int16_t>(-soft[at]);
        }
        return soft;
    }

    std::vector<uint8_t> KeyRecord(const char* tag) {
        // Only the first four bytes change, so `tag` needs at least four characters. The
        // scrambling sequence from byte 8 on stays that of the standard record until a test edits
        // it.
        std::vector<uint8_t> key(PatternFormat::kKeyRecord, PatternFormat::kKeyRecord + PatternFormat::kKeyRecordBytes);
        std::memcpy(key.data(), tag, 4);
        return key;
    }

    ReadStage stage;
    CMCKeyChain chain;
};

// Repeated symbols are weighted R + 1 − r for their r-th copy of R, so equal soft symbols give these sums; the round
// trips give every copy the same size and would decode with any positive weights.
TEST(SymbolCombinationTest, TheHeaderCopiesAreWeightedByTheirPlace) {
    std::vector<int16_t> ones(kChannelSymbols, 1);
    int32_t out[BlockModes::kMaxDecodedBits] = {};
    ASSERT_EQ(CombineSymbols(BlockModes::HeaderMap(), ones.data(), out), 12u);
    EXPECT_EQ(std::vector<int32_t>(out, out + 12), (std::vector<int32_t>{48, 48, 48, 48, 48, 48, 49, 45, 33, 33, 13, 13}));
}

TEST_F(BlockDecoderTest, EveryModeRoundTripsAndStoresItsBits) {
    ASSERT_TRUE(chain.Add(PatternFormat::kKeyRecord, PatternFormat::kKeyRecordBytes));
    for (uint32_t mode = 5; mode <= 10; ++mode) {
        const BlockModes::Mode& row = BlockModes::Row(mode);
        auto info = RandomBits(row.infoBits);
        if (mode == 10) {
            std::fill(info.begin(), info.end(), 1);  // the unused top bits must still be 0
        }
        auto soft = Soft(BlockEncoder::EncodeBlock(mode, info), 300);
        ASSERT_TRUE(DecodeBlock(stage.Decoder(), soft.data())) << mode;
        const BlockDecoderContext& context = stage.Decoder();
        EXPECT_EQ(context.mode, mode);
        EXPECT_EQ(context.infoBits, row.infoBits);
        EXPECT_EQ(context.selectedCode == nullptr, mode < 7);
        PayloadInfo payload;
        // Word 3 starts with its bits all set, so a store that skipped the unused bits would leave
        // ones for the loop below to find.
        payload.words[3] = 0xFFFFFFFFu;
        StorePayloadBits(context, payload);
        EXPECT_EQ(payload.mode, mode);
        EXPECT_EQ(payload.wordCount, row.wordCount);
        for (uint32_t j = 0; j < 128; ++j) {
            const uint32_t expected = j < row.infoBits ? info[j] : 0;
            // Bit j sits in word j / 32 at position j % 32, lowest bit first: bit 37 is bit 5 of
            // word 1.
            ASSERT_EQ((payload.words[j / 32] >> (j % 32)) & 1, expected) << mode << " bit " << j;
        }
        if (mode == 10) {
            // 125 ones fill words 0 to 2 and the low 125 - 96 = 29 bits of word 3.
            EXPECT_EQ(payload.words[3], 0x1FFFFFFFu);
        }
    }
}

// A positive symbol of 200 with noise up to 200 lands between 0 and 400, so noise can wipe a
// symbol out but not reverse it; wrong signs come from the flips alone.
TEST_F(BlockDecoderTest, NoisyPayloadBlocksDecodeWithTheirCrc) {
    ASSERT_TRUE(chain.Add(PatternFormat::kKeyRecord, PatternFormat::kKeyRecordBytes));
    for (uint32_t trial = 0; trial < 6; ++trial) {
        const auto info = RandomBits(125);
        // Noise as large as the signal, and 60 body symbols flipped outright.
        auto soft = Soft(BlockEncoder::EncodeBlock(10, info), 200, 200, 60);
        ASSERT_TRUE(DecodeBlock(stage.Decoder(), soft.data())) << trial;
        for (uint32_t j = 0; j < 125; ++j) {
            ASSERT_EQ(stage.Decoder().decodedBits[j], info[j]) << trial << " bit " << j;
        }
    }
}

TEST_F(BlockDecoderTest, HeadersOutsideTheModesFailWithTheSymbolsUnchanged) {
    ASSERT_TRUE(chain.Add(PatternFormat::kKeyRecord, PatternFormat::kKeyRecordBytes));
    const auto info = RandomBits(125);
    for (uint32_t header : {0u, 1u, 4u, 11u, 15u}) {
        const auto soft = Soft(BlockEncoder::EncodeBlock(10, info, PatternFormat::kKeyRecord, header), 300, 50);
        // Trying a key changes the symbols in place, so a refused block must have that change
        // undone. `work` is decoded and `soft` stays as the reference.
        auto work = soft;
        EXPECT_FALSE(DecodeBlock(stage.Decoder(), work.data())) << header;
        EXPECT_EQ(work, soft) << header;
    }
    // All-zero symbols: the header decodes to 0.
    std::vector<int16_t> zeros(1024, 0);
    EXPECT_FALSE(DecodeBlock(stage.Decoder(), zeros.data()));
    EXPECT_EQ(zeros, std::vector<int16_t>(1024, 0));
}

TEST_F(BlockDecoderTest, AHeaderOutsideTheModesMovesOnToTheNextKey) {
    // Key A turns the block's mode-10 header into mode 3 and garbles the body.
    const auto good = KeyRecord("GOOD");
    auto other = KeyRecord("OTHR");
    const auto h10 = BlockEncoder::HeaderSigns(10);
    const auto h3 = BlockEncoder::HeaderSigns(3);
    for (uint32_t j = 0; j < 1024; ++j) {
        // Both records start with the same sequence, so removing the wrong key leaves just the
        // bits toggled here. Toggling where the two headers differ makes the mode-10 header read
        // as mode 3. Sequence bits run from the top of each byte: symbol 10 is mask 0x20 of byte
        // 9.
        const bool flip = j < 100 ? h10[j] != h3[j] : (rng() & 1) != 0;
        if (flip) {
            other[8 + j / 8] ^= static_cast<uint8_t>(0x80 >> (j % 8));
        }
    }
    const auto info = RandomBits(125);
    const auto signs = BlockEncoder::EncodeBlock(10, info, good.data());
    ASSERT_TRUE(chain.Add(other.data(), 136));
    {
        auto soft = Soft(signs, 300);
        const auto before = soft;
        EXPECT_FALSE(DecodeBlock(stage.Decoder(), soft.data()));
        EXPECT_EQ(soft, before);
    }
    // The good key goes in second, so the decoder meets the wrong one first and must undo it
    // before it tries the next.
    ASSERT_TRUE(chain.Add(good.data(), 136));
    auto soft = Soft(signs, 300);
    ASSERT_TRUE(DecodeBlock(stage.Decoder(), soft.data()));
    EXPECT_EQ(stage.Decoder().mode, 10u);
    // The winning key stays removed: every symbol is now positive where its sign was.
    auto unscrambled = signs;
    // Scrambling is its own inverse, so applying the key again to the coded signs gives the plain
    // ones.
    BlockEncoder::Scramble(good.data(), unscrambled);
    for (uint32_t j = 0; j < 1024; ++j) {
        ASSERT_EQ(soft[j] > 0, unscrambled[j] > 0) << j;
    }
}

TEST_F(BlockDecoderTest, AKeyTagWithAControlCharacterDisablesDecoding) {
    const auto signs = BlockEncoder::EncodeBlock(10, RandomBits(125));
    // The first and second literals are split because a hex escape takes in all the hex digits
    // that follow it: \x01ABC would be one escape, not four characters.
    const char* tags[] = {
        "\x01"
        "ABC",
        "AB\x7F"
        "C",
        "ABC\x1F"};
    for (const char* tag : tags) {
        CMCKeyChain keys;
        const auto bad = KeyRecord(tag);
        // This valid key comes first and could decode the block alone; the bad tag behind it must
        // still stop the whole chain.
        ASSERT_TRUE(keys.Add(PatternFormat::kKeyRecord, PatternFormat::kKeyRecordBytes));
        ASSERT_TRUE(keys.Add(bad.data(), 136));
        stage.Decoder().keyChain = &keys;
        auto soft = Soft(signs, 300);
        const auto before = soft;
        EXPECT_FALSE(DecodeBlock(stage.Decoder(), soft.data()));
        EXPECT_EQ(soft, before);
    }
    // A key too short to hold its sequence is refused the same way.
    CMCKeyChain shortKey;
    // Add accepts the short record and the decode refuses it: 100 - 8 = 92 bytes cover 736 of the
    // 1024 symbols.
    ASSERT_TRUE(shortKey.Add(PatternFormat::kKeyRecord, 100));
    stage.Decoder().keyChain = &shortKey;
    auto soft = Soft(signs, 300);
    EXPECT_FALSE(DecodeBlock(stage.Decoder(), soft.data()));
    // No keys at all.
    CMCKeyChain none;
    stage.Decoder().keyChain = &none;
    EXPECT_FALSE(DecodeBlock(stage.Decoder(), soft.data()));
}

TEST_F(BlockDecoderTest, CrcRows) {
    // "123456789", most significant bit of each byte first.
    std::vector<uint8_t> bits;
    for (char c : std::string("123456789")) {
        for (int i = 7; i >= 0; --i) {
            bits.push_back(static_cast<uint8_t>((c >> i) & 1));
        }
    }
    EXPECT_EQ(PayloadCrc32(reinterpret_cast<const uint8_t*>("123456789"), 9), 0xB04F7B37u);
    auto withCheck = bits;
    for (int i = 31; i >= 0; --i) {
        withCheck.push_back(static_cast<uint8_t>((0xB04F7B37u >> i) & 1));
    }
    EXPECT_TRUE(BlockCrcMatches(withCheck.data(), 72, 32, 2));
    EXPECT_EQ(BlockEncoder::WithCrc(bits, 2), withCheck);
    EXPECT_FALSE(BlockCrcMatches(withCheck.data(), 72, 32, 3));
    // Entries 0 to 71 are data and 72 to 103 the check, so this flips a check bit. A damaged check
    // must fail just as damaged data does.
    withCheck[80] ^= 1;
    EXPECT_FALSE(BlockCrcMatches(withCheck.data(), 72, 32, 2));
    // The 24-bit row against the long division, and one flipped bit anywhere fails.
    for (uint32_t trial = 0; trial < 20; ++trial) {
        auto coded = BlockEncoder::WithCrc(RandomBits(125), 1);
        EXPECT_TRUE(BlockCrcMatches(coded.data(), 125, 24, 1));
        coded[rng() % coded.size()] ^= 1;
        EXPECT_FALSE(BlockCrcMatches(coded.data(), 125, 24, 1));
    }
}

TEST_F(BlockDecoderTest, ScramblingTwiceRestoresTheSymbols) {
    ASSERT_TRUE(chain.Add(PatternFormat::kKeyRecord, PatternFormat::kKeyRecordBytes));
    std::vector<int16_t> soft(1024);
    for (auto& s : soft) {
        s = static_cast<int16_t>(Between(-32768, 32767));
    }
    // -32768 has no positive counterpart in 16 bits. It is planted so that the case is present
    // whatever the random draw; the loop below skips it, but the second scrambling must still
    // restore it.
    soft[3] = -32768;
    const auto before = soft;
    ScrambleSoftSymbols(chain, soft.data(), 0);
    EXPECT_NE(soft, before);
    for (uint32_t j = 0; j < 1024; ++j) {
        const bool flipped = (PatternFormat::kKeyRecord[8 + j / 8] >> (7 - j % 8)) & 1;
        if (before[j] != -32768) {
            ASSERT_EQ(soft[j], flipped ? -before[j] : before[j]) << j;
        }
    }
    ScrambleSoftSymbols(chain, soft.data(), 0);
    EXPECT_EQ(soft, before);
}

}  // namespace
