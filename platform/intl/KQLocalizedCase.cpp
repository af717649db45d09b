/*
 * Uppercases by way of UTF-16 so that ICU can apply the locale's full mappings: "i" becomes "İ"
 * under "tr", and "ß" becomes "SS", lengthening the text.
 */
#include "platform/intl/KQLocalizedCase.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "platform/intl/KQLocale.h"

std::string KQLocalizedUppercaseString(std::string_view text, const KQLocale* locale)
{
    std::string identifier = locale ? locale->localeIdentifier() : KQLocale::currentLocale()->localeIdentifier();
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.toUpper(icu::Locale(identifier.c_str()));
    std::string out;
    unicode.toUTF8String(out);
    return out;
}
