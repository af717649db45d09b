/*
 * Checks display texts through the public entry point: operand options, locale separators,
 * settings carried between calls, and operator signs. The formatter is shared by all calls within
 * a test and made anew for the next test, so calls inside one test can influence each other, while
 * the tests themselves stay independent.
 */
#include "calculator/interface/core/ExpressionDisplayFormat.h"

#include "calculator/engine/Operand.h"
#include "calculator/engine/Operator.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/testing/KQTestEnvironment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using ExpressionDisplayFormatTest = KQTestEnvironment;
using Options = ExpressionDisplayFormatOptions;

const std::string kMinus = "\u2212";

std::string operand(const char* text, const std::optional<Options>& options = std::nullopt)
{
    return formatTokenForDisplay(Operand(text), options);
}

TEST_F(ExpressionDisplayFormatTest, OperandsShowTheirTypedFractionDigits)
{
    struct Case {
        const char* text;
        std::optional<Options> options;
        std::string shown;
    };
    // Order matters for the zero case: "0.000" reuses the budget of 38 left by the call before it.
    // Placed after a budget of 3 it would show only "0.00". "1234567890" has ten digits, one over
    // the budget of 9, so it turns scientific unless that is forbidden, and then all ten digits
    // appear.
    const Case cases[] = {
        {"3.10", Options{.maxDisplayedDigits = 9}, "3.10"},
        {"3.10", Options{.maxDisplayedDigits = 9, .matchOperandFractionDigits = false}, "3.1"},
        {"3", Options{.forceDecimalString = true, .matchOperandFractionDigits = false}, "3.0"},
        {"3", Options{.forceDecimalString = true}, "3.0"},
        {"2.50", Options{.forceDecimalString = true}, "2.50"},
        {"3.10", Options{}, "3.10"},
        {"3.10", std::nullopt, "3.10"},
        {"0.000", std::nullopt, "0.000"},
        {"12.", std::nullopt, "12."},
        {"12.", Options{.forceDecimalString = true}, "12.0"},
        {"1.2.3", std::nullopt, "Error"},
        {"-0", std::nullopt, kMinus + "0"},
        {"-03", std::nullopt, kMinus + "3"},
        {"-2.5", std::nullopt, kMinus + "2.5"},
        {"pi", Options{.maxDisplayedDigits = 3}, "\u03C0"},
        {"euler", std::nullopt, "e"},
        {"NaN", std::nullopt, "Error"},
        {"hello", Options{.maxDisplayedDigits = 9}, "Error"},
        {"1234567.5", std::nullopt, "1,234,567.5"},
        {"1234567890", Options{.maxDisplayedDigits = 9}, "1.234568e9"},
        {"1234567890", Options{.maxDisplayedDigits = 9, .allowScientificNotation = false}, "1,234,567,890"},
        {"0.1234567891", Options{.maxDisplayedDigits = 9}, "0.12345679"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(operand(c.text, c.options), c.shown) << c.text;
}

TEST_F(ExpressionDisplayFormatTest, SeparatorsFollowTheCurrentLocaleWithLatinDigits)
{
    // German swaps both separators, and the decimal comma must also reach a trailing typed point
    // and the mantissa of a scientific number.
    KQIntlTesting::setCurrentLocaleIdentifier("de_DE");
    EXPECT_EQ(operand("1234.5"), "1.234,5");
    EXPECT_EQ(operand("12."), "12,");
    EXPECT_EQ(operand("1234567890", Options{.maxDisplayedDigits = 9}), "1,234568e9");

    KQIntlTesting::setCurrentLocaleIdentifier("ar_EG");
    EXPECT_EQ(operand("1234.5"), "1,234.5");
    EXPECT_EQ(operand("-7"), kMinus + "7");

    KQIntlTesting::setCurrentLocaleIdentifier("ar_EG@numbers=arab");
    EXPECT_EQ(operand("90"), "90") << "a numbering keyword of the locale is overridden";
}

TEST_F(ExpressionDisplayFormatTest, ZeroAndErrorsKeepTheSettingsOfThePreviousNumber)
{
    // Leaves a budget of 3 with scientific off. Zero is not a normal number, so the next call,
    // though it has no options, changes neither.
    operand("5", Options{.maxDisplayedDigits = 3, .allowScientificNotation = false});
    operand("0.00000");
    EXPECT_FALSE(displayNumberFormatter().allowScientific());
    // Three digits are one before the point and two after it, so five typed decimals shrink to
    // two.
    EXPECT_EQ(operand("0.00000"), "0.00") << "the budget of 3 still holds";
    // The 20 asked for here is not stored, because not-a-number skips the budget as zero does.
    operand("NaN", Options{.maxDisplayedDigits = 20});
    EXPECT_EQ(displayNumberFormatter().maximumDigitCount(), 3);

    // A normal number without options restores both defaults, which the following zero then
    // inherits with all five decimals.
    EXPECT_EQ(operand("5"), "5");
    EXPECT_TRUE(displayNumberFormatter().allowScientific());
    EXPECT_EQ(operand("0.00000"), "0.00000");
}

TEST_F(ExpressionDisplayFormatTest, OperatorsShowTypographicSigns)
{
    using O = BinaryOperator;
    EXPECT_EQ(formatTokenForDisplay(O(O::Divide)), "\u00F7");
    EXPECT_EQ(formatTokenForDisplay(O(O::Multiply)), "\u00D7");
    EXPECT_EQ(formatTokenForDisplay(O(O::Subtract)), kMinus);
    EXPECT_EQ(formatTokenForDisplay(O(O::Add)), "+");
    EXPECT_EQ(formatTokenForDisplay(O(O::Power)), "^");
    // The wrapped operator must give the same sign as the bare one.
    EXPECT_EQ(formatTokenForDisplay(AnyOperator(O(O::Divide))), "\u00F7");
    // Only binary subtraction gets the typographic minus; negation stays an ASCII hyphen.
    EXPECT_EQ(formatTokenForDisplay(UnaryOperator(UnaryOperator::Negative)), "-");
    EXPECT_EQ(formatTokenForDisplay(FunctionOperator(FunctionOperator::Sin)), "sin");
}

}  // namespace
