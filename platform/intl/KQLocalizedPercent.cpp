/*
 * Formats numbers and reports number symbols for the current locale through ICU. Each call looks
 * the locale up afresh, so a change of locale shows in the next result, and keywords in the
 * identifier take effect. The text functions return an empty string when ICU fails.
 */
#include "platform/intl/KQLocalizedPercent.h"

#include <memory>

#include <unicode/dcfmtsym.h>
#include <unicode/numfmt.h>
#include <unicode/numsys.h>
#include <unicode/unistr.h>

#include "platform/intl/KQLocale.h"

std::string KQLocalizedPercentSymbol()
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale(KQLocale::currentLocale()->localeIdentifier().c_str());
    icu::DecimalFormatSymbols symbols(locale, status);
    if (U_FAILURE(status)) return {};
    std::string out;
    symbols.getSymbol(icu::DecimalFormatSymbols::kPercentSymbol).toUTF8String(out);
    return out;
}

std::string KQLocalizedPercentString(double fraction)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale(KQLocale::currentLocale()->localeIdentifier().c_str());
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createPercentInstance(locale, status));
    if (U_FAILURE(status) || !format) return {};
    // ICU multiplies by 100 and rounds halves to even: 0.4 gives 40, and 0.125 (12.5) gives 12.
    format->setMaximumFractionDigits(0);
    icu::UnicodeString text;
    format->format(fraction, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string KQLocalizedDecimalString(double value)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale(KQLocale::currentLocale()->localeIdentifier().c_str());
    // ICU's default style keeps at most three fraction digits: 1234.5678 reads "1,234.568" in
    // en_US.
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(locale, status));
    if (U_FAILURE(status) || !format) return {};
    icu::UnicodeString text;
    format->format(value, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string KQLocaleNumberingSystem()
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale(KQLocale::currentLocale()->localeIdentifier().c_str());
    std::unique_ptr<icu::NumberingSystem> system(icu::NumberingSystem::createInstance(locale, status));
    // Falls back to "latn", so callers never get an empty name.
    return U_SUCCESS(status) && system ? std::string(system->getName()) : std::string("latn");
}
