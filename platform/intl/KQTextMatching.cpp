/*
 * Wraps ICU for title-casing, grapheme clusters and whole-string regular expressions. Both cluster
 * functions work from one list of byte offsets, which starts at 0 and ends at the text's size, so
 * a count is the list's length less one and a character's length is the difference of two
 * neighbours.
 */
#include "platform/intl/KQTextMatching.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <memory>
#include <vector>

std::string KQCapitalizedStringWithLocale(const std::string& text, const std::string& localeIdentifier) {
    icu::UnicodeString value = icu::UnicodeString::fromUTF8(text);
    icu::Locale locale = icu::Locale::createFromName(localeIdentifier.c_str());
    // Lower-casing the rest would change acronyms; only word starts change.
    value.toTitle(nullptr, locale, U_TITLECASE_NO_LOWERCASE);
    std::string out;
    value.toUTF8String(out);
    return out;
}

namespace {

// Cluster boundaries as byte offsets into the UTF-8 text, from 0 to its size.
std::vector<size_t> characterBoundaries(std::string_view text) {
    // An "e" with a two-byte combining accent followed by "x" gives 0, 3, 4: two characters, the
    // last one byte long. Empty text gives just 0, hence a count of 0.
    std::vector<size_t> boundaries{0};
    if (text.empty()) return boundaries;
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), int64_t(text.size()), &status);
    // ICU calls do nothing once status holds a failure, so the one check below covers opening the
    // text as well.
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) {
        if (utext) utext_close(utext);
        // Without an iterator the whole text stands as a single character.
        boundaries.push_back(text.size());
        return boundaries;
    }
    it->setText(utext, status);
    for (int32_t at = it->next(); at != icu::BreakIterator::DONE; at = it->next()) boundaries.push_back(size_t(at));
    // The iterator reads through utext, so it is closed only after the last boundary has been
    // taken.
    utext_close(utext);
    if (boundaries.back() != text.size()) boundaries.push_back(text.size());
    return boundaries;
}

}  // namespace

size_t KQUserPerceivedCharacterCount(std::string_view text) { return characterBoundaries(text).size() - 1; }

size_t KQLastUserPerceivedCharacterLength(std::string_view text) {
    const auto boundaries = characterBoundaries(text);
    return boundaries.size() < 2 ? 0 : boundaries.back() - boundaries[boundaries.size() - 2];
}

KQRegularExpressionResult KQRegularExpressionMatchesWholeString(const std::string& pattern, const std::string& text,
                                                                int32_t timeLimit) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), 0, status));
    if (U_FAILURE(status) || !compiled) return KQRegularExpressionResult::BadPattern;
    // The matcher refers to this string rather than copying it, so it must be a named variable
    // that outlives the match.
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
    if (U_FAILURE(status) || !matcher) return KQRegularExpressionResult::BadPattern;
    if (timeLimit > 0) matcher->setTimeLimit(timeLimit, status);
    bool matched = matcher->matches(status);
    // A time-out is itself a failure code, so it must be tested before U_FAILURE or it would be
    // reported as BadPattern.
    if (status == U_REGEX_TIME_OUT) return KQRegularExpressionResult::TimedOut;
    if (U_FAILURE(status)) return KQRegularExpressionResult::BadPattern;
    return matched ? KQRegularExpressionResult::Match : KQRegularExpressionResult::NoMatch;
}
