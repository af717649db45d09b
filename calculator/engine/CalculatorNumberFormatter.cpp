/*
 * Turns a number into text that fits a digit budget, on top of the general formatter it derives
 * from. Formatting first takes the decimal magnitude e, the power of ten of the leading digit,
 * then picks a style and derives the digit limits from e and the budget before the base class
 * writes the text. The limits live in the formatter itself, so a call changes its state, and a
 * caller's minimum fraction digits must be set again before the next call that needs them.
 */
#include "calculator/engine/CalculatorNumberFormatter.h"

#include "platform/fs/KQBundle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kq::detail {
namespace {

constexpr int64_t kArchivedMaximumDigitCount = 20;

int64_t decimalDigitCount(int64_t value)
{
    // Negating in unsigned arithmetic keeps INT64_MIN defined. The sign is not counted, so -12
    // gives 2, and 0 gives 1.
    uint64_t rest = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    int64_t digits = 1;
    while (rest >= 10) {
        rest /= 10;
        ++digits;
    }
    return digits;
}

}  // namespace
}  // namespace kq::detail

using namespace kq::detail;

std::shared_ptr<CalculatorNumberFormatter> CalculatorNumberFormatter::initWithMaximumDigitCount(int64_t maximumDigitCount)
{
    // Plain new is needed because std::make_shared cannot reach the protected constructor.
    return std::shared_ptr<CalculatorNumberFormatter>(new CalculatorNumberFormatter(maximumDigitCount));
}

std::shared_ptr<CalculatorNumberFormatter> CalculatorNumberFormatter::initWithCoder(KQCoder&)
{
    return initWithMaximumDigitCount(kArchivedMaximumDigitCount);
}

CalculatorNumberFormatter::CalculatorNumberFormatter(int64_t maximumDigitCount) : maximumDigitCount_(maximumDigitCount)
{
    std::string error = KQBundle::mainBundle()->localizedStringForKey("Error", {}, "Localizable");
    setNumberStyle(KQNumberFormatterStyle::Decimal);
    setNotANumberSymbol(error);
    setNilSymbol(error);
    setExponentSymbol("e");
    setMinusSign(std::string(kFormatterMinusSign));
}

int64_t CalculatorNumberFormatter::magnitudeForNumber(const KQDecimalNumber& number) const
{
    double x = number.doubleValue();
    // Zero and NaN have no usable logarithm. Magnitude 0 sends both down the decimal path for any
    // budget of at least 1.
    if (x == 0 || std::isnan(x))
        return 0;
    return static_cast<int64_t>(std::floor(std::log10(std::fabs(x))));
}

KQNumberFormatterStyle CalculatorNumberFormatter::desiredStyleForNumber(const KQDecimalNumber& number) const
{
    const int64_t e = magnitudeForNumber(number);
    const int64_t m = maximumDigitCount_;
    // A magnitude of e means e + 1 integer digits. With a budget of 9, e = 8 still fits and e = 9
    // does not.
    if (m < e + 1)
        return KQNumberFormatterStyle::Scientific;
    // The lower bound for small numbers: with a budget of 9, e = -8 stays decimal and e = -9 turns
    // scientific.
    if (e - 1 >= -m)
        return KQNumberFormatterStyle::Decimal;
    return KQNumberFormatterStyle::Scientific;
}

// Tells whether rounding to a whole number adds an integer digit, as 99.96 does when it becomes
// 100. Texts within the budget skip the test.
bool CalculatorNumberFormatter::needsMoreIntegerForNumber(const KQDecimalNumber& number, int64_t magnitude) const
{
    const std::string text = number.stringValue();
    const auto counted = static_cast<int64_t>(text.size() - std::count(text.begin(), text.end(), '.'));
    if (counted <= maximumDigitCount_)
        return false;
    const double rounded = std::round(std::fabs(number.doubleValue()));
    const double digits = std::floor(std::log10(rounded));
    // A value that rounds to 0 has a logarithm of minus infinity and gains no digit.
    if (!std::isfinite(digits))
        return false;
    return digits > static_cast<double>(magnitude);
}

std::optional<std::string> CalculatorNumberFormatter::stringFromNumber(const KQDecimalNumber& number)
{
    const int64_t m = maximumDigitCount_;
    if (m < 1)
        return std::nullopt;
    // Must be read before the limits below overwrite this same property.
    const int64_t callerMinimumFractionDigits = minimumFractionDigits();
    setNumberStyle(KQNumberFormatterStyle::None);
    int64_t e = magnitudeForNumber(number);

    if (allowScientific_ && desiredStyleForNumber(number) == KQNumberFormatterStyle::Scientific) {
        setNumberStyle(KQNumberFormatterStyle::Scientific);
        setMinimumIntegerDigits(1);
        setMaximumIntegerDigits(1);
        setMinimumFractionDigits(0);
        // A small budget cannot hold the exponent: show no fraction rather
        // than hand the formatter a negative limit.
        setMaximumFractionDigits(std::max<int64_t>(0, m - 2 - decimalDigitCount(e)));
    } else {
        // For 99.96 and a budget of 3, e goes from 1 to 2, which leaves 3 integer digits and no
        // fraction.
        if (needsMoreIntegerForNumber(number, e))
            e += 1;
        const int64_t integerDigits = std::max<int64_t>(e + 1, 1);
        // Past the budget (scientific forbidden) the integer part is kept whole.
        const int64_t fractionDigits = std::max<int64_t>(0, m - integerDigits);
        setNumberStyle(KQNumberFormatterStyle::Decimal);
        setMinimumIntegerDigits(1);
        setMaximumIntegerDigits(integerDigits);
        // The caller's wish is clamped between 0 and the maximum, so the minimum cannot exceed it.
        setMinimumFractionDigits(std::min(fractionDigits, std::max<int64_t>(0, callerMinimumFractionDigits)));
        setMaximumFractionDigits(fractionDigits);
    }
    return KQNumberFormatter::stringFromNumber(number);
}
