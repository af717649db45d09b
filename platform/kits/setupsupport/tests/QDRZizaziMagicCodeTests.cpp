/*
 * Tests the text form of the pairing code in both directions, the hex form of its key, and the
 * check on advertised names. The functions are called directly with literal input, so no test
 * environment is needed.
 */
#include <gtest/gtest.h>

#include "platform/kits/setupsupport/QDRZizaziMagicCode.h"

namespace {

// 32 hex digits, the 16 bytes of a pairing key.
const std::string kKey(32, 'a');

TEST(QDRZizaziMagicCode, ComponentsSurviveTheRoundTripWithTheDividerAndNonAsciiEscaped) {
    const std::vector<std::vector<std::string>> cases{
        {"1", "11", "Watch~Setup", kKey, "20", "44", "7.0"},
        {"1", "10", "Montre 100%", kKey, "0", "40"},
        {"1", "11", "Uhr\xc3\xa4", kKey, "", "", ""},
    };
    // The last case ends in three empty components: splitting must keep them, or the count would
    // shrink from seven to four.
    for (const auto& components : cases) {
        auto code = QDRZizaziMagicCodeString(components);
        ASSERT_TRUE(code) << components[2];
        EXPECT_EQ(QDRZizaziMagicCodeDecoder::componentsOfCode(*code), components);
        EXPECT_EQ(code->find('\xc3'), std::string::npos);
    }
}

TEST(QDRZizaziMagicCode, TheSizeLimitHoldsBothWaysAndBrokenEscapesDecodeToNothing) {
    // The components alone come to exactly 110 bytes; the six dividers make it 116, over the
    // limit.
    EXPECT_FALSE(QDRZizaziMagicCodeString({"1", "11", std::string(70, 'n'), kKey, "1", "2", "7.0"}));
    EXPECT_TRUE(QDRZizaziMagicCodeDecoder::componentsOfCode(std::string(111, 'x')).empty());
    EXPECT_EQ(QDRZizaziMagicCodeDecoder::componentsOfCode(std::string(110, 'x')).size(), 1u);
    for (const char* broken : {"a~b%", "a~b%4", "a~%zz", ""})
        EXPECT_TRUE(QDRZizaziMagicCodeDecoder::componentsOfCode(broken).empty()) << broken;
}

TEST(QDRZizaziMagicCode, OnlyAKeyOfTheRegistrysSizeInHexBecomesBytes) {
    auto bytes = QDROOBDataFromHexString("0F" + std::string(30, 'f'));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), QDRZizaziOOBKeyLength);
    EXPECT_EQ((*bytes)[0], 0x0f);
    EXPECT_EQ((*bytes)[1], 0xff);
    // These are an odd length, 15 bytes, 17 bytes, a letter beyond f, a space in place of a digit,
    // and empty text.
    for (const std::string& refused : {std::string(31, 'a'), std::string(30, 'a'), std::string(34, 'a'),
                                       std::string(30, 'a') + "g0", std::string(30, 'a') + " 0", std::string()})
        EXPECT_FALSE(QDROOBDataFromHexString(refused)) << refused;
}

TEST(QDRZizaziMagicCode, ASetupNameIsBoundedAndFreeOfControlsAndSeparators) {
    // ".." has no separator yet is refused. The last name is given its length of 3, as a plain
    // literal would end at the zero byte and pass as "a".
    const std::vector<std::pair<std::string, bool>> cases{
        {"Watch 1234", true}, {std::string(64, 'w'), true}, {std::string(65, 'w'), false}, {"", false},
        {"a/b", false},       {"a\\b", false},              {"a\nb", false},              {"..", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& [name, usable] : cases) EXPECT_EQ(QDRZizaziIsUsableSetupName(name), usable) << name;
}

}  // namespace
