/*
 * Turns one token into display text. Operators map to a typographic sign or fall back to their own
 * string, while operands are parsed, run through a single shared number formatter and then given
 * the sign that was typed. Each operand call sets the formatter up again before formatting, but
 * not every setting is rewritten for every number, so the order of calls can affect the result.
 */
#include "calculator/interface/core/ExpressionDisplayFormat.h"

#include "calculator/engine/CalculatorNumberFormatter.h"
#include "calculator/engine/Operand.h"
#include "calculator/engine/Operator.h"
#include "platform/core/KQShared.h"
#include "platform/intl/KQLocale.h"

#include <algorithm>
#include <cmath>

namespace kq::detail {
namespace {

constexpr int64_t kDefaultDisplayedDigits = 38;

// Shared so that the test environment starts every test with a new one.
struct DisplayNumberFormatter {
    std::shared_ptr<CalculatorNumberFormatter> formatter =
        CalculatorNumberFormatter::initWithMaximumDigitCount(kDefaultDisplayedDigits);
};

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// Looks at the concrete token, so a division wrapped in another operator still shows its sign.
// Only three binary operators are replaced; a unary minus keeps the plain hyphen of its string
// value.
std::string formatOperatorForDisplay(const Operator& op)
{
    if (auto* binary = dynamic_cast<const BinaryOperator*>(op.concreteToken())) {
        switch (binary->value()) {
        case BinaryOperator::Divide: return "\u00F7";
        case BinaryOperator::Multiply: return "\u00D7";
        case BinaryOperator::Subtract: return std::string(kFormatterMinusSign);
        default: break;
        }
    }
    return op.stringValue();
}

// Counts what was typed after a single point: "3.10" gives 2, "12." gives 0, and text with no
// point or with two, such as "1.2.3", gives 0.
int64_t operandFractionDigitCount(const std::string& text)
{
    const size_t point = text.find('.');
    if (point == std::string::npos || text.find('.', point + 1) != std::string::npos)
        return 0;
    int64_t count = 0;
    for (size_t i = point + 1; i < text.size(); ++i) {
        // UTF-8 continuation bytes are skipped, so a multi-byte character counts once.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

// Overwrites any numbering keyword the current locale carries and keeps its other components, so
// separators can still follow the region.
std::shared_ptr<KQLocale> latinDigitLocale()
{
    auto components = KQLocale::componentsFromLocaleIdentifier(KQLocale::currentLocale()->localeIdentifier());
    components["numbers"] = "latn";
    return KQLocale::localeWithIdentifier(KQLocale::localeIdentifierFromComponents(components));
}

std::string formatOperandForDisplay(const std::string& text, const std::optional<ExpressionDisplayFormatOptions>& options)
{
    // The two constants return before the formatter is touched, so they ignore the options and
    // leave its settings alone.
    if (text == "pi")
        return "\u03C0";
    if (text == "euler")
        return "e";

    const KQDecimalNumber number = decimalNumberFromOperandString(text);
    const bool budgetGiven = options && options->maxDisplayedDigits;
    const int64_t digits = budgetGiven ? *options->maxDisplayedDigits : kDefaultDisplayedDigits;

    CalculatorNumberFormatter& formatter = displayNumberFormatter();
    // One digit of the budget is kept for the integer part: a budget of 9 allows 8 decimals, and
    // 0.1234567891 shows as 0.12345679.
    formatter.setMaximumFractionDigits(budgetGiven ? digits - 1 : kDefaultDisplayedDigits);

    const bool match = !options || options->matchOperandFractionDigits.value_or(true);
    const bool force = options && options->forceDecimalString.value_or(false);
    const int64_t typedFraction = operandFractionDigitCount(text);
    int64_t minimumFraction;
    if (match && force)
        minimumFraction = std::max<int64_t>(1, typedFraction);
    else if (match)
        minimumFraction = std::max<int64_t>(Operand(text).isDecimalNumber() ? 1 : 0, typedFraction);
    else
        minimumFraction = force ? 1 : 0;
    formatter.setMinimumFractionDigits(minimumFraction);
    formatter.setAlwaysShowsDecimalSeparator(!text.empty() && text.back() == '.');
    formatter.setNumberStyle(KQNumberFormatterStyle::Decimal);
    formatter.setLocale(latinDigitLocale());

    // False for zero, not-a-number, infinities and subnormals, which therefore format with the
    // budget and scientific flag of the last normal number.
    if (std::isnormal(number.doubleValue())) {
        formatter.setAllowScientific(!options || options->allowScientificNotation.value_or(true));
        formatter.setMaximumDigitCount(digits);
    }

    std::string shown = formatter.stringFromNumber(number).value_or("");
    // The typed text decides the sign, not the parsed value: "-0" must show its minus even if the
    // number has none, and a minus that was not typed is removed.
    const bool negativeText = startsWith(text, "-");
    const bool negativeShown = startsWith(shown, kFormatterMinusSign);
    if (negativeText && !negativeShown)
        shown = std::string(kFormatterMinusSign) + shown;
    else if (!negativeText && negativeShown)
        shown.erase(0, kFormatterMinusSign.size());
    return shown;
}

}  // namespace
}  // namespace kq::detail

using namespace kq::detail;

CalculatorNumberFormatter& displayNumberFormatter()
{
    return *KQShared<DisplayNumberFormatter>::get([] { return std::make_shared<DisplayNumberFormatter>(); })->formatter;
}

std::string formatTokenForDisplay(const Token& token, const std::optional<ExpressionDisplayFormatOptions>& options)
{
    // The operator test comes first; a token that is neither operator nor operand gives an empty
    // string.
    if (auto* op = dynamic_cast<const Operator*>(&token))
        return formatOperatorForDisplay(*op);
    if (auto* operand = dynamic_cast<const Operand*>(token.concreteToken()))
        return formatOperandForDisplay(operand->value(), options);
    return {};
}
