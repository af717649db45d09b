/*
 * Writes decimal numbers as text through an ICU formatter and reads them back through
 * KQNumberScanner. Each call of stringFromNumber builds a new ICU formatter from the stored
 * settings, so a changed setting shows in the next text and no ICU object has to be kept in step.
 * Reading uses only the locale, none of the digit limits or symbols.
 */
#include "platform/intl/KQNumberFormatter.h"

#include "platform/intl/KQNumberScanner.h"

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>

#include <algorithm>
#include <limits>

namespace kq::detail {
namespace {

int32_t digitLimit(int64_t digits)
{
    // Clamping before the cast keeps any 64-bit setting within int32_t: -5 becomes 0 and 5000
    // becomes 999.
    return static_cast<int32_t>(std::clamp<int64_t>(digits, 0, 999));
}

icu::UnicodeString unicode(const std::string& text) { return icu::UnicodeString::fromUTF8(text); }

}  // namespace
}  // namespace kq::detail

using namespace kq::detail;

std::shared_ptr<KQNumberFormatter> KQNumberFormatter::init()
{
    return std::shared_ptr<KQNumberFormatter>(new KQNumberFormatter());
}

KQNumberFormatter::KQNumberFormatter() : locale_(KQLocale::currentLocale()) {}

void KQNumberFormatter::setLocale(std::shared_ptr<const KQLocale> locale)
{
    // Null is resolved at the time of this call, and the locale found then is kept.
    // stringFromNumber uses locale_ without a null check and relies on this.
    locale_ = locale ? std::move(locale) : KQLocale::currentLocale();
}

std::optional<std::string> KQNumberFormatter::stringFromOptionalNumber(const std::optional<KQDecimalNumber>& number)
{
    if (!number)
        return nilSymbol_;
    return stringFromNumber(*number);
}

std::optional<std::string> KQNumberFormatter::stringFromNumber(const KQDecimalNumber& number)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::createFromName(locale_->localeIdentifier().c_str());
    UNumberFormatStyle style = numberStyle_ == KQNumberFormatterStyle::Scientific ? UNUM_SCIENTIFIC : UNUM_DECIMAL;
    std::unique_ptr<icu::NumberFormat> made(icu::NumberFormat::createInstance(locale, style, status));
    // The cast gives null both for a failed creation and for a formatter of another class, so one
    // test covers both.
    auto* format = dynamic_cast<icu::DecimalFormat*>(made.get());
    if (U_FAILURE(status) || format == nullptr)
        return std::nullopt;

    // The format owns its symbols and hands them out read-only, so the overrides go into a copy,
    // which the format then takes over.
    auto symbols = std::make_unique<icu::DecimalFormatSymbols>(*format->getDecimalFormatSymbols());
    if (notANumberSymbol_)
        symbols->setSymbol(icu::DecimalFormatSymbols::kNaNSymbol, unicode(*notANumberSymbol_));
    if (exponentSymbol_)
        symbols->setSymbol(icu::DecimalFormatSymbols::kExponentialSymbol, unicode(*exponentSymbol_));
    if (minusSign_)
        symbols->setSymbol(icu::DecimalFormatSymbols::kMinusSignSymbol, unicode(*minusSign_));
    format->adoptDecimalFormatSymbols(symbols.release());

    format->setGroupingUsed(numberStyle_ == KQNumberFormatterStyle::Decimal && usesGroupingSeparator_);
    format->setMinimumIntegerDigits(digitLimit(minimumIntegerDigits_));
    // When the limits conflict, the integer minimum wins and the fraction maximum wins: a minimum
    // of 50 integer digits lifts the maximum of 42 to 50, and a minimum of 5 fraction digits under
    // a maximum of 3 counts as 3.
    format->setMaximumIntegerDigits(std::max(digitLimit(maximumIntegerDigits_), digitLimit(minimumIntegerDigits_)));
    format->setMaximumFractionDigits(digitLimit(maximumFractionDigits_));
    format->setMinimumFractionDigits(std::min(digitLimit(minimumFractionDigits_), digitLimit(maximumFractionDigits_)));
    format->setDecimalSeparatorAlwaysShown(alwaysShowsDecimalSeparator_);
    // With 3 fraction digits, 0.0625 gives 0.062 and 0.0635 gives 0.064.
    format->setRoundingMode(icu::DecimalFormat::kRoundHalfEven);

    icu::UnicodeString out;
    if (number.isNaN()) {
        format->format(std::numeric_limits<double>::quiet_NaN(), out);
    } else {
        // The number goes to ICU as decimal text, not as a double, so digits beyond a double's
        // precision survive.
        icu::Formattable value(number.stringValue(), status);
        if (U_FAILURE(status))
            return std::nullopt;
        format->format(value, out, status);
        if (U_FAILURE(status))
            return std::nullopt;
    }
    std::string text;
    out.toUTF8String(text);
    return text;
}

std::optional<double> KQNumberFormatter::numberFromString(std::string_view text) const {
    auto locale = locale_ ? locale_ : KQLocale::currentLocale();
    // The scanner takes no grouping separators, so in an English locale "1000.5" is read but
    // "1,000.5" is absent.
    return KQNumberScanner::parseWholeDouble(text, *locale);
}

std::string KQNumberFormatter::decimalSeparator() const {
    auto locale = locale_ ? locale_ : KQLocale::currentLocale();
    return locale->decimalSeparator();
}
