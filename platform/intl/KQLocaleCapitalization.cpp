/*
 * Title-cases UTF-8 text through ICU's UTF-16 strings; the null iterator leaves finding the words
 * to ICU's own rules.
 */
#include "platform/intl/KQLocaleCapitalization.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

std::string KQCapitalizedStringWithLocale(const std::string& text, const KQLocale& locale) {
    auto unicode = icu::UnicodeString::fromUTF8(text);
    unicode.toTitle(nullptr, icu::Locale(locale.localeIdentifier().c_str()));
    std::string out;
    unicode.toUTF8String(out);
    return out;
}
