#include "platform/intl/KQTextMatching.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

std::string KQCapitalizedStringWithLocale(const std::string& text, const std::string& localeIdentifier) {
    icu::UnicodeString value = icu::UnicodeString::fromUTF8(text);
    icu::Locale locale = icu::Locale::createFromName(localeIdentifier.c_str());
    // Lower-casing the rest would change acronyms; only word starts change.
    value.toTitle(nullptr, locale, U_TITLECASE_NO_LOWERCASE);
    std::string out;
    value.toUTF8String(out);
    return out;
}

KQRegularExpressionResult KQRegularExpressionMatchesWholeString(const std::string& pattern, const std::string& text,
                                                                int32_t timeLimit) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), 0, status));
    if (U_FAILURE(status) || !compiled) return KQRegularExpressionResult::BadPattern;
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
    if (U_FAILURE(status) || !matcher) return KQRegularExpressionResult::BadPattern;
    if (timeLimit > 0) matcher->setTimeLimit(timeLimit, status);
    bool matched = matcher->matches(status);
    if (status == U_REGEX_TIME_OUT) return KQRegularExpressionResult::TimedOut;
    if (U_FAILURE(status)) return KQRegularExpressionResult::BadPattern;
    return matched ? KQRegularExpressionResult::Match : KQRegularExpressionResult::NoMatch;
}
