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

TEST_F(VXAdvertisingPayloadTest, OtherNamesGiveNone) {
    for (const char* name : {"", "WatchBB", "WatchBBAA", "Watch BA", "WatchB-A", "WatchBA\xC3\xA9", "Wa\xF0\x9F\x98\x80hBA"}) {
        EXPECT_FALSE(VXAdvertisingInfoFromPayload(name)) << name;
        EXPECT_EQ(VXAdvertisingPairingVersion(name), 0) << name;
    }
    EXPECT_TRUE(log().contains("Invalid Advertising Payload WatchBB"));
    EXPECT_TRUE(log().contains("Invalid Advertising Payload Watch BA - Watch 9223372036854775807 1 0"));
}

}  // namespace
