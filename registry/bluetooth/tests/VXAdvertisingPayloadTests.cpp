#include "registry/bluetooth/VXAdvertisingPayload.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/log/KQLogTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

constexpr int64_t kNone = std::numeric_limits<int64_t>::max();

class VXAdvertisingPayloadTest : public KQTestEnvironment {};

TEST_F(VXAdvertisingPayloadTest, DigitsFollowTheAlphabet) {
    const struct {
        const char* character;
        int64_t value;
    } cases[] = {{"A", 0}, {"Z", 25}, {"a", 26}, {"z", 51}, {"1", 52}, {"9", 60}, {"0", 61},
                 {" ", kNone}, {"-", kNone}, {"\xC3\xA9", kNone}};
    for (const auto& c : cases) EXPECT_EQ(VXAdvertisingPayloadDigit(c.character), c.value) << c.character;
    EXPECT_FALSE(log().contains("Tried to get rep of string rather than string-character"));
}

TEST_F(VXAdvertisingPayloadTest, AStringThatIsNotOneCharacterIsNoDigitAndSaysSo) {
    for (const char* text : {"", "AB"}) {
        EXPECT_EQ(VXAdvertisingPayloadDigit(text), kNone);
    }
    EXPECT_EQ(log().count("Tried to get rep of string rather than string-character"), 2u);
}

TEST_F(VXAdvertisingPayloadTest, AnEightCharacterNameDecodes) {
    auto info = VXAdvertisingInfoFromPayload("WatchBBA");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->count(), 4u);
    EXPECT_EQ(info->get("n").stringValue(), "Watch");
    EXPECT_EQ(info->get("v").integerValue(), 1);
    EXPECT_EQ(info->get("m").integerValue(), 1);
    EXPECT_EQ(info->get("s").integerValue(), 0);

    info = VXAdvertisingInfoFromPayload("a b-\xC3\xA9" "a10");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->get("n").stringValue(), "a b-\xC3\xA9");
    EXPECT_EQ(info->get("v").integerValue(), 26);
    EXPECT_EQ(info->get("m").integerValue(), 52);
    EXPECT_EQ(info->get("s").integerValue(), 61);
    EXPECT_EQ(VXAdvertisingPairingVersion("WatchCAA"), 2);
}

TEST_F(VXAdvertisingPayloadTest, OtherNamesGiveNoneAndLogTheSplitTheyHad) {
    // The split is made at the fifth UTF-16 unit whatever the bytes: a non-ASCII or two-unit character
    // in positions 6-8 is one not-found value, and the digits beside it are still read.
    const struct {
        const char* name;
        const char* line;
    } cases[] = {
        {"", "Invalid Advertising Payload "},
        {"WatchBB", "Invalid Advertising Payload WatchBB"},
        {"WatchBBAA", "Invalid Advertising Payload WatchBBAA"},
        {"Watch BA", "Invalid Advertising Payload Watch BA - Watch 9223372036854775807 1 0"},
        {"WatchB-A", "Invalid Advertising Payload WatchB-A - Watch 1 9223372036854775807 0"},
        {"WatchBA\xC3\xA9", "Invalid Advertising Payload WatchBA\xC3\xA9 - Watch 1 0 9223372036854775807"},
        {"Wa\xF0\x9F\x98\x80hBA", "Invalid Advertising Payload Wa\xF0\x9F\x98\x80hBA"},
        {"Watch\xF0\x9F\x98\x80" "A",
         "Invalid Advertising Payload Watch\xF0\x9F\x98\x80" "A - Watch 9223372036854775807 9223372036854775807 0"},
        {"Watc\xF0\x9F\x98\x80" "BA",
         "Invalid Advertising Payload Watc\xF0\x9F\x98\x80" "BA - Watc\xEF\xBF\xBD 9223372036854775807 1 0"},
    };
    for (const auto& c : cases) {
        log().clear();
        EXPECT_FALSE(VXAdvertisingInfoFromPayload(c.name)) << c.name;
        EXPECT_EQ(VXAdvertisingPairingVersion(c.name), 0) << c.name;
        EXPECT_TRUE(log().containsLine(c.line)) << c.name;
    }
}

}  // namespace
