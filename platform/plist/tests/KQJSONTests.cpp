/*
 * Checks KQJSON in both directions: exact output text, number kinds after a round trip, refusal of
 * values without a JSON form, and the limits on reading. The two small helpers convert between
 * text and KQData so that cases can be written as strings.
 */
#include <gtest/gtest.h>

#include "platform/fs/KQPlistCodec.h"
#include "platform/plist/KQJSON.h"

namespace {

KQData bytes(const std::string& text) { return KQData(text.begin(), text.end()); }
std::string text(const KQData& data) { return std::string(data.begin(), data.end()); }

TEST(KQJSONTests, RoundTripKeepsKindsAndWritesCompactText) {
    KQDictionary inner{{"b", KQValue(true)}, {"n", KQValue::null()}};
    // The keys are listed out of order on purpose of the expected text, which has them sorted a,
    // d, i, s, u as the dictionary yields them.
    KQDictionary value{{"i", -3}, {"u", uint64_t(18446744073709551615u)}, {"d", 1.5}, {"s", "x\"y"},
                       {"a", KQArray{1, "two", inner}}};
    auto data = KQJSON::dataWithValue(value);
    ASSERT_TRUE(data);
    EXPECT_EQ(text(*data), R"({"a":[1,"two",{"b":true,"n":null}],"d":1.5,"i":-3,"s":"x\"y","u":18446744073709551615})");
    KQValue back = KQJSON::valueWithData(*data);
    EXPECT_TRUE(back.isEqual(value));
    EXPECT_TRUE(back.dictionaryValue().get("u").isUnsigned());
    EXPECT_TRUE(back.dictionaryValue().get("i").isSigned());
}

TEST(KQJSONTests, RefusesWhatHasNoJSONForm) {
    KQErrorRef error;
    // The data sits inside an array, so the refusal has to come up through the recursion.
    EXPECT_FALSE(KQJSON::dataWithValue(KQArray{KQData{1, 2}}, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), KQPropertyListWriteInvalidError);
}

TEST(KQJSONTests, ReadingIsBoundedAndRefusesMalformedText) {
    // Each limit is inclusive: three levels pass at maxDepth 3 and fail at 2, and the seven bytes
    // of [1,2,3] fail at maxBytes 6.
    struct Case {
        std::string input;
        size_t maxDepth;
        size_t maxBytes;
        bool ok;
    } cases[] = {
        {"[[[1]]]", 3, 100, true},
        {"[[[1]]]", 2, 100, false},
        {"{\"a\":{\"b\":{}}}", 2, 100, false},
        {"[1,2,3]", 64, 6, false},
        {"{\"a\":", 64, 100, false},
        {"", 64, 100, false},
    };
    for (const auto& c : cases) {
        KQErrorRef error;
        KQValue v = KQJSON::valueWithData(bytes(c.input), &error, c.maxDepth, c.maxBytes);
        EXPECT_EQ(!v.isNil(), c.ok) << c.input;
        if (!c.ok) {
            ASSERT_TRUE(error) << c.input;
            EXPECT_EQ(error->code(), KQPropertyListReadCorruptError);
        }
    }
}

}  // namespace
