/*
 * Checks how a digit budget turns decimal numbers into display text: grouping, rounding, the
 * change to exponent form, locale separators and input that is no number. One helper builds a new
 * formatter for each table row, so no setting carries over from row to row. A later test keeps a
 * single formatter across calls and reads back the style and fraction limit that formatting leaves
 * on it.
 */
#include "calculator/engine/CalculatorNumberFormatter.h"

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/testing/KQTestEnvironment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using CalculatorNumberFormatterTest = KQTestEnvironment;

// The last two members have defaults, so a row may stop after the text. A row that turns
// scientific form off must spell out the minimum too, as in "0, false". An empty optional means
// that no string comes back at all, which differs from the text "Error".
struct Case {
    const char* locale;
    int64_t digits;
    const char* number;
    std::optional<std::string> text;
    int64_t minimumFractionDigits = 0;
    bool allowScientific = true;
};

std::optional<std::string> format(const Case& c)
{
    auto formatter = CalculatorNumberFormatter::initWithMaximumDigitCount(c.digits);
    formatter->setLocale(KQLocale::localeWithIdentifier(c.locale));
    formatter->setMinimumFractionDigits(c.minimumFractionDigits);
    formatter->setAllowScientific(c.allowScientific);
    return formatter->stringFromNumber(KQDecimalNumber::fromString(c.number));
}

const std::string kMinus = std::string(kFormatterMinusSign);

TEST_F(CalculatorNumberFormatterTest, FitsNumbersIntoTheDigitBudget)
{
    // The zero before the point uses up a digit: with a budget of 2, 0.25 keeps one fraction digit
    // and the tie goes to the even 0.2. A minus sign costs one as well, so 99999999.5 fits into
    // nine but its negative rounds to 100,000,000. The budget beats the minimum: 1.5 padded to two
    // places is 1.50 with nine digits, yet stays 1.5 with two.
    const Case cases[] = {
        {"en_US", 9, "12345.678", "12,345.678"},
        {"en_US", 9, "99999999.99", "100,000,000"},
        {"en_US", 9, "99999999.5", "99,999,999.5"},
        {"en_US", 9, "-99999999.5", kMinus + "100,000,000"},
        {"en_US", 9, "123456789", "123,456,789"},
        {"en_US", 9, "0.5", "0.5"},
        {"en_US", 9, "0.00000001", "0.00000001"},
        {"en_US", 9, "0.123456789", "0.12345679"},
        {"en_US", 9, "1000000000", "1e9"},
        {"en_US", 9, "1234567890", "1.234568e9"},
        {"en_US", 9, "-1234567890", kMinus + "1.234568e9"},
        {"en_US", 9, "0.000000001", "1e" + kMinus + "9"},
        {"en_US", 12, "1.5e-100", "1.5e" + kMinus + "100"},
        {"en_US", 2, "0.25", "0.2"},
        {"en_US", 9, "0", "0"},
        {"en_US", 1, "0", "0"},
        {"en_US", 9, "NaN", "Error"},
        {"en_US", 0, "5", std::nullopt},
        {"en_US", -1, "0", std::nullopt},
        {"en_US", 9, "1.5", "1.50", 2},
        {"en_US", 2, "1.5", "1.5", 2},
        {"en_US", 9, "1000000000", "1e9", 2},
        {"en_US", 9, "1234567890123", "1,234,567,890,123", 0, false},
        {"en_US", 9, "0.000000001", "0", 0, false},
        {"de_DE", 9, "1234.5", "1.234,5"},
        {"de_DE", 9, "1234567890", "1,234568e9"},
        {"de_DE", 9, "NaN", "Error"},
        {"ar_EG", 9, "1234.5", "\u0661\u066C\u0662\u0663\u0664\u066B\u0665"},
        {"ar_EG", 9, "-2", kMinus + "\u0662"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format(c), c.text) << c.locale << " " << c.digits << " " << c.number;
}

TEST_F(CalculatorNumberFormatterTest, DesiredStyleFollowsTheMagnitudeOnly)
{
    auto formatter = CalculatorNumberFormatter::initWithMaximumDigitCount(9);
    // Scientific form is switched off on purpose: the style asked for must still be Scientific at
    // ten integer digits or nine decimal places, since the permission is applied elsewhere.
    formatter->setAllowScientific(false);
    struct StyleCase {
        const char* number;
        KQNumberFormatterStyle style;
    };
    const StyleCase cases[] = {
        {"123456789", KQNumberFormatterStyle::Decimal},   {"1234567890", KQNumberFormatterStyle::Scientific},
        {"0.00000001", KQNumberFormatterStyle::Decimal},  {"0.000000001", KQNumberFormatterStyle::Scientific},
        {"0", KQNumberFormatterStyle::Decimal},           {"NaN", KQNumberFormatterStyle::Decimal},
        {"-999", KQNumberFormatterStyle::Decimal},
    };
    for (const StyleCase& c : cases)
        EXPECT_EQ(formatter->desiredStyleForNumber(KQDecimalNumber::fromString(c.number)), c.style) << c.number;
}

TEST_F(CalculatorNumberFormatterTest, SmallBudgetNeverAsksForNegativeFractionDigits)
{
    auto formatter = CalculatorNumberFormatter::initWithMaximumDigitCount(2);
    formatter->setLocale(KQLocale::localeWithIdentifier("en_US"));
    EXPECT_EQ(formatter->stringFromNumber(KQDecimalNumber::fromString("1e10")), "1e10");
    // This is state left by the formatting call above, so it must be read after that call.
    EXPECT_EQ(formatter->maximumFractionDigits(), 0);
    EXPECT_EQ(formatter->numberStyle(), KQNumberFormatterStyle::Scientific);

    formatter->setAllowScientific(false);
    // Three integer digits against a budget of two would leave -1 for the fraction. The limit has
    // to stop at 0, and the integer part is printed whole.
    EXPECT_EQ(formatter->stringFromNumber(KQDecimalNumber::fromString("123.4")), "123");
    EXPECT_EQ(formatter->maximumFractionDigits(), 0);
}

TEST_F(CalculatorNumberFormatterTest, ArchivedFormatterHasABudgetOfTwenty)
{
    auto coder = KQKeyedArchiver::initRequiringSecureCoding();
    // Nothing has been encoded into the coder here, so the values below are the ones the formatter
    // takes without stored state.
    auto formatter = CalculatorNumberFormatter::initWithCoder(*coder);
    EXPECT_EQ(formatter->maximumDigitCount(), 20);
    EXPECT_TRUE(formatter->allowScientific());
    EXPECT_EQ(formatter->minusSign(), kMinus);
    EXPECT_EQ(formatter->exponentSymbol(), "e");
}

}  // namespace
