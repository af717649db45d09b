/*
 * Pins down the rules of the decimal type by building values from texts, integers and doubles and
 * mostly reading them back through stringValue, which writes plain digits without an exponent. A
 * row can therefore fail through either the parsing or the printing. Refused or out-of-range input
 * becomes a not-a-number value instead of an error, and the later tests follow that value through
 * comparison and rounding.
 */
#include "platform/intl/KQDecimalNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

KQDecimalNumber dec(const char* text) { return KQDecimalNumber::fromString(text); }

TEST(KQDecimalNumber, ParsesPlainAndExponentTexts)
{
    struct Case {
        const char* text;
        const char* plain;
    };
    // The printed form is normalized: no plus sign, no leading zeros, no trailing fraction zeros
    // and no negative zero. Digits dropped from a long integer are replaced by zeros to keep its
    // size: the 42-digit row keeps 38 digits, rounds up on the 9 that follows and ends in 0000.
    const Case cases[] = {
        {"0", "0"},
        {"-0", "0"},
        {"+5", "5"},
        {"12.50", "12.5"},
        {"12.", "12"},
        {".5", "0.5"},
        {"-0.25", "-0.25"},
        {"007", "7"},
        {"0.000", "0"},
        {"1200", "1200"},
        {"1e3", "1000"},
        {"1.5E-3", "0.0015"},
        {"-2.5e+2", "-250"},
        {"3.141592653589793", "3.141592653589793"},
        // 38 significant digits are kept; the 39th rounds, halves away from zero.
        {"12345678901234567890123456789012345678", "12345678901234567890123456789012345678"},
        {"1.23456789012345678901234567890123456785", "1.2345678901234567890123456789012345679"},
        {"99999999999999999999999999999999999999.5", "100000000000000000000000000000000000000"},
        {"123456789012345678901234567890123456789012", "123456789012345678901234567890123456790000"},
    };
    for (const auto& c : cases) {
        KQDecimalNumber n = dec(c.text);
        EXPECT_FALSE(n.isNaN()) << c.text;
        EXPECT_EQ(n.stringValue(), c.plain) << c.text;
    }
}

TEST(KQDecimalNumber, RefusedTextsAreNotANumber)
{
    // The whole text has to be a number, so a valid start such as "1e" or "1 " is not enough. The
    // point is the decimal mark whatever the locale, and digits of other scripts are refused.
    for (const char* text : {"", "NaN", "Error", "pi", ".", "-", "1,5", "1.2.3", " 1", "1 ", "1e", "1e+", "0x10",
                             "inf", "1e999", "٣"}) {
        KQDecimalNumber n = dec(text);
        EXPECT_TRUE(n.isNaN()) << text;
        EXPECT_EQ(n.stringValue(), "NaN") << text;
        EXPECT_TRUE(std::isnan(n.doubleValue())) << text;
    }
    EXPECT_TRUE(KQDecimalNumber::fromDouble(std::numeric_limits<double>::infinity()).isNaN());
}

TEST(KQDecimalNumber, TinyValuesBecomeZeroAndLargeOnesStayInRange)
{
    EXPECT_TRUE(dec("1e-200").isZero());
    EXPECT_EQ(dec("1e127").exponent(), 127);
    // A mantissa with room absorbs an exponent beyond the range.
    EXPECT_EQ(dec("1e130").stringValue(), "1" + std::string(130, '0'));
    // The limit comes from 38 digits and a top exponent of 127: 1e164 fits as 1 with 37 zeros
    // times 10^127, while 1e165 would need a 39th digit.
    EXPECT_FALSE(dec("1e164").isNaN());
    EXPECT_TRUE(dec("1e165").isNaN());
}

TEST(KQDecimalNumber, ConvertsIntegersAndDoubles)
{
    EXPECT_EQ(KQDecimalNumber::fromInteger(INT64_MIN).stringValue(), "-9223372036854775808");
    EXPECT_EQ(KQDecimalNumber::fromInteger(-42).stringValue(), "-42");
    // The shortest digits that identify the double are taken, not its full binary expansion, which
    // for 0.1 would run on past 0.1000000000000000055.
    EXPECT_EQ(KQDecimalNumber::fromDouble(M_PI).stringValue(), "3.141592653589793");
    EXPECT_EQ(KQDecimalNumber::fromDouble(0.1).doubleValue(), 0.1);
    EXPECT_EQ(dec("-1.5e100").doubleValue(), -1.5e100);
    EXPECT_EQ(dec("0.30000000000000004").doubleValue(), 0.1 + 0.2);
}

TEST(KQDecimalNumber, ComparesByValue)
{
    EXPECT_EQ(dec("1.50"), dec("1.5"));
    EXPECT_EQ(dec("-0"), dec("0"));
    EXPECT_EQ(dec("1e2"), dec("100"));
    EXPECT_LT(dec("-2"), dec("-1"));
    EXPECT_LT(dec("-1"), dec("0"));
    EXPECT_LT(dec("0"), dec("0.001"));
    EXPECT_LT(dec("9.99"), dec("10"));
    EXPECT_LT(dec("0.12"), dec("0.2"));
    EXPECT_GT(dec("123"), dec("99.999"));
    EXPECT_GT(dec("-99.999"), dec("-123"));

    KQDecimalNumber nan = KQDecimalNumber::notANumber();
    // Not-a-number is unequal even to itself, so code has to ask isNaN() instead of comparing.
    EXPECT_FALSE(nan == nan);
    EXPECT_EQ(nan <=> dec("1"), std::partial_ordering::unordered);
}

TEST(KQDecimalNumber, RoundsToAScaleUnderEachMode)
{
    struct Case {
        const char* value;
        int scale;
        KQRoundingMode mode;
        const char* expected;
    };
    using M = KQRoundingMode;
    // Down goes toward negative infinity and Up toward positive infinity, so -2.1 gives -3 and
    // -2.9 gives -2. Plain and Bankers differ just on exact halves. A negative scale rounds left
    // of the point: 1250 at -2 is 12.5 hundreds, which Bankers takes to the even 12 and Plain to
    // 13.
    const Case cases[] = {
        {"2.5", 0, M::Plain, "3"},   {"-2.5", 0, M::Plain, "-3"},  {"2.5", 0, M::Bankers, "2"},
        {"3.5", 0, M::Bankers, "4"}, {"2.51", 0, M::Bankers, "3"}, {"-2.1", 0, M::Down, "-3"},
        {"2.9", 0, M::Down, "2"},    {"2.1", 0, M::Up, "3"},       {"-2.9", 0, M::Up, "-2"},
        {"1.2345", 2, M::Plain, "1.23"}, {"1.235", 2, M::Bankers, "1.24"}, {"99.96", 1, M::Plain, "100"},
        {"1.5", 3, M::Plain, "1.5"}, {"1250", -2, M::Bankers, "1200"}, {"1250", -2, M::Plain, "1300"},
        {"0.004", 2, M::Plain, "0"}, {"-0.004", 2, M::Plain, "0"},  {"1e-100", 0, M::Up, "1"},
        {"1e-100", 0, M::Plain, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dec(c.value).rounded(c.scale, c.mode).stringValue(), c.expected)
            << c.value << " scale " << c.scale << " mode " << static_cast<int>(c.mode);
    }
    EXPECT_TRUE(KQDecimalNumber::notANumber().rounded(0, M::Plain).isNaN());
    // A negative value that rounds to zero loses its sign, so no "-0" can reach the text.
    EXPECT_FALSE(dec("-0.004").rounded(2, M::Plain).isNegative());
}

}  // namespace
