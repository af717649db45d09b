/*
 * Checks how decimal numbers become text under a locale, a style, digit limits and replaced
 * symbols. Numbers are built from text, so values such as 0.35 are exact and the rounding checks
 * are not blurred by binary fractions. Several tests keep one formatter and add settings step by
 * step, so the order of the setters is part of what they expect.
 */
#include "platform/intl/KQNumberFormatter.h"

#include "platform/intl/KQIntlTesting.h"
#include "platform/testing/KQTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using KQNumberFormatterTest = KQTestEnvironment;

KQDecimalNumber dec(const char* text) { return KQDecimalNumber::fromString(text); }

// Returns a fresh formatter per call, so settings changed in one test cannot reach another.
std::shared_ptr<KQNumberFormatter> decimalFormatter(const char* locale)
{
    auto formatter = KQNumberFormatter::init();
    formatter->setNumberStyle(KQNumberFormatterStyle::Decimal);
    formatter->setLocale(KQLocale::localeWithIdentifier(locale));
    return formatter;
}

TEST_F(KQNumberFormatterTest, DecimalStyleUsesTheLocaleSeparatorsAndDigits)
{
    struct Case {
        const char* locale;
        const char* number;
        const char* text;
    };
    // The numbers keyword changes digits and separators together: 1234.5 in ar_EG is written in
    // Arabic-Indic digits with that script's marks, and with numbers=latn as 1,234.5.
    const Case cases[] = {
        {"en_US", "-1234567.891", "-1,234,567.891"},
        {"de_DE", "-1234567.891", "-1.234.567,891"},
        {"ar_EG", "1234.5", "\u0661\u066C\u0662\u0663\u0664\u066B\u0665"},
        {"ar_EG@numbers=latn", "1234.5", "1,234.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decimalFormatter(c.locale)->stringFromNumber(dec(c.number)), c.text) << c.locale;
}

TEST_F(KQNumberFormatterTest, DigitLimitsRoundHalvesToEven)
{
    auto formatter = decimalFormatter("en_US");
    formatter->setMaximumFractionDigits(1);
    // Both values are exact halves at one digit, and the even neighbour wins: 0.25 goes down to
    // 0.2, 0.35 up to 0.4.
    EXPECT_EQ(formatter->stringFromNumber(dec("0.25")), "0.2");
    EXPECT_EQ(formatter->stringFromNumber(dec("0.35")), "0.4");
    formatter->setMinimumFractionDigits(1);
    EXPECT_EQ(formatter->stringFromNumber(dec("2")), "2.0");

    // With both limits treated as 0, 2.75 is rounded to a whole number and no fraction is shown.
    formatter->setMaximumFractionDigits(-3);
    formatter->setMinimumFractionDigits(-1);
    EXPECT_EQ(formatter->stringFromNumber(dec("2.75")), "3") << "negative limits count as 0";

    formatter->setAlwaysShowsDecimalSeparator(true);
    EXPECT_EQ(formatter->stringFromNumber(dec("12")), "12.");
}

TEST_F(KQNumberFormatterTest, SymbolsReplaceTheLocaleOnes)
{
    auto formatter = decimalFormatter("en_US");
    formatter->setNotANumberSymbol("Error");
    formatter->setNilSymbol("nothing");
    formatter->setMinusSign("\u2212");
    formatter->setExponentSymbol("e");
    EXPECT_EQ(formatter->stringFromNumber(KQDecimalNumber::notANumber()), "Error");
    // A missing number and a not-a-number value are separate cases, each with its own symbol.
    EXPECT_EQ(formatter->stringFromOptionalNumber(std::nullopt), "nothing");
    EXPECT_EQ(formatter->stringFromNumber(dec("-5")), "\u22125");

    formatter->setNumberStyle(KQNumberFormatterStyle::Scientific);
    // One integer digit puts the point after the 1: 123456 is 1.23456 times 10^5, cut to two
    // fraction digits as 1.23. The "e" set earlier survives the change of style.
    formatter->setMaximumIntegerDigits(1);
    formatter->setMaximumFractionDigits(2);
    EXPECT_EQ(formatter->stringFromNumber(dec("123456")), "1.23e5");
}

TEST_F(KQNumberFormatterTest, DefaultLocaleIsTheCurrentOne)
{
    KQIntlTesting::setCurrentLocaleIdentifier("de_DE");
    auto formatter = KQNumberFormatter::init();
    formatter->setNumberStyle(KQNumberFormatterStyle::Decimal);
    EXPECT_EQ(formatter->stringFromNumber(dec("1234.5")), "1.234,5");
    formatter->setNumberStyle(KQNumberFormatterStyle::None);
    // The None style drops the grouping but still takes the decimal comma from the locale.
    EXPECT_EQ(formatter->stringFromNumber(dec("1234.5")), "1234,5");
}

}  // namespace
