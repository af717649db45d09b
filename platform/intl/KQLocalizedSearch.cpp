/*
 * Searches, compares, changes case and splits UTF-8 text by Unicode and locale rules. Searching
 * and case mapping convert to UTF-16 first, so the ranges returned count UTF-16 units, whereas the
 * white-space helpers walk the UTF-8 bytes directly. Locale-aware functions accept a null locale
 * and then use the current one. Collators ignore differences by strength: the range search skips
 * case and accents, while the comparison skips case only and keeps its collators in a cache for
 * each thread.
 */
#include "platform/intl/KQLocalizedSearch.h"

#include <map>
#include <memory>
#include <utility>

#include <unicode/coll.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "platform/intl/KQLocale.h"

namespace {

// With a null locale the reference points into the object held by `current`, so the caller must
// keep that pointer alive while using the result.
const KQLocale& localeOrCurrent(const KQLocale* locale, std::shared_ptr<KQLocale>& current)
{
    if (locale) return *locale;
    current = KQLocale::currentLocale();
    return *current;
}

icu::UnicodeString unicodeOf(std::string_view text)
{
    // The length is passed explicitly because a string_view need not end in a null. Ill-formed
    // UTF-8 becomes U+FFFD.
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
}

std::string utf8Of(const icu::UnicodeString& unicode)
{
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

// Sorting a list compares many times: one collator per thread and locale.
icu::Collator* caseInsensitiveCollator(const std::string& identifier)
{
    // The cache owns the collators until the thread ends; callers borrow the pointer and must
    // neither delete it nor hand it to another thread.
    thread_local std::map<std::string, std::unique_ptr<icu::Collator>> collators;
    auto found = collators.find(identifier);
    if (found != collators.end()) return found->second.get();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale(identifier.c_str()), status));
    if (U_FAILURE(status)) collator.reset();
    // Secondary strength: accents count, case does not.
    if (collator) collator->setStrength(icu::Collator::SECONDARY);
    // A failed creation is stored as null too, so a locale that ICU rejects is not tried again on
    // each comparison.
    return collators.emplace(identifier, std::move(collator)).first->second.get();
}

}  // namespace

// Finds the first match only. "AU" in "Café au lait" gives offset 5 and length 2 in UTF-16 units,
// although the match starts at byte 6.
std::optional<KQTextRange> KQLocalizedStandardRangeOfString(std::string_view text, std::string_view search,
                                                            const KQLocale* locale)
{
    if (search.empty() || text.empty()) return std::nullopt;
    std::shared_ptr<KQLocale> current;
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale icuLocale(localeOrCurrent(locale, current).localeIdentifier().c_str());
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icuLocale, status));
    if (U_FAILURE(status) || !collator) return std::nullopt;
    // Primary strength: base letters only, so case and accents do not count.
    collator->setStrength(icu::Collator::PRIMARY);
    // StringSearch accepts only a rule-based collator. It borrows the pointer, so the unique_ptr
    // above has to outlive the searcher.
    auto* rules = dynamic_cast<icu::RuleBasedCollator*>(collator.get());
    if (!rules) return std::nullopt;
    icu::UnicodeString pattern = unicodeOf(search);
    icu::UnicodeString target = unicodeOf(text);
    icu::StringSearch searcher(pattern, target, rules, nullptr, status);
    if (U_FAILURE(status)) return std::nullopt;
    int32_t at = searcher.first(status);
    if (U_FAILURE(status) || at == USEARCH_DONE) return std::nullopt;
    // The matched length can differ from the search text's: "strasse" matches the six units of
    // "Straße".
    return KQTextRange{size_t(at), size_t(searcher.getMatchedLength())};
}

std::string KQLocalizedUppercaseString(std::string_view text, const KQLocale* locale)
{
    std::shared_ptr<KQLocale> current;
    icu::UnicodeString unicode = unicodeOf(text);
    unicode.toUpper(icu::Locale(localeOrCurrent(locale, current).localeIdentifier().c_str()));
    return utf8Of(unicode);
}

std::string KQLocalizedLowercaseString(std::string_view text, const KQLocale* locale)
{
    std::shared_ptr<KQLocale> current;
    icu::UnicodeString unicode = unicodeOf(text);
    unicode.toLower(icu::Locale(localeOrCurrent(locale, current).localeIdentifier().c_str()));
    return utf8Of(unicode);
}

bool KQBeginsWithUppercaseLetter(std::string_view text)
{
    if (text.empty()) return false;
    // Reads a whole code point, so a capital stored as a surrogate pair is recognised. Titlecase
    // letters such as "ǅ" count as capitals below.
    const UChar32 first = unicodeOf(text).char32At(0);
    const int8_t type = u_charType(first);
    return type == U_UPPERCASE_LETTER || type == U_TITLECASE_LETTER;
}

// Accepts the decimal digits of every script, such as "٣", but not "²" or "½", which Unicode
// classes as other numbers.
bool KQIsDecimalDigitCharacter(char32_t codePoint) { return u_charType(UChar32(codePoint)) == U_DECIMAL_DIGIT_NUMBER; }

bool KQIsControlOrFormatCharacter(char32_t codePoint)
{
    const int8_t type = u_charType(UChar32(codePoint));
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

namespace {

// The white-space runs of a text, as [start, end) byte offsets: every character Unicode calls white
// space (the ideographic and no-break spaces too), not only ASCII's.
std::vector<std::pair<size_t, size_t>> whiteSpaceRuns(std::string_view text)
{
    std::vector<std::pair<size_t, size_t>> runs;
    int32_t at = 0;
    const int32_t length = int32_t(text.size());
    while (at < length) {
        const int32_t start = at;
        UChar32 c;
        // Moves `at` past one whole character and sets c negative for ill-formed bytes, which then
        // count as not white.
        U8_NEXT(text.data(), at, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) continue;
        // A white character that starts where the last run ended extends it: in "a", space,
        // U+3000, "b" the two merge into the run [1, 5).
        if (!runs.empty() && runs.back().second == size_t(start)) runs.back().second = size_t(at);
        else runs.emplace_back(size_t(start), size_t(at));
    }
    return runs;
}

}  // namespace

std::string KQTrimWhiteSpace(std::string_view text)
{
    const auto runs = whiteSpaceRuns(text);
    size_t begin = 0, end = text.size();
    if (!runs.empty() && runs.front().first == 0) begin = runs.front().second;
    // The check against begin covers text that is all white: for two spaces the single run is [0,
    // 2), begin is already 2, end stays 2, and the result is empty.
    if (!runs.empty() && runs.back().second == text.size() && runs.back().first >= begin) end = runs.back().first;
    return std::string(text.substr(begin, end > begin ? end - begin : 0));
}

std::vector<std::string> KQSplitAtWhiteSpace(std::string_view text)
{
    std::vector<std::string> words;
    size_t start = 0;
    auto take = [&](size_t end) {
        // Skips empty pieces, so white space at either end yields no empty word: " a b" gives "a"
        // and "b".
        if (end > start) words.emplace_back(text.substr(start, end - start));
    };
    for (const auto& [from, to] : whiteSpaceRuns(text)) {
        take(from);
        start = to;
    }
    take(text.size());
    return words;
}

int KQLocalizedCaseInsensitiveCompare(std::string_view a, std::string_view b, const KQLocale* locale)
{
    std::shared_ptr<KQLocale> current;
    icu::Collator* collator = caseInsensitiveCollator(localeOrCurrent(locale, current).localeIdentifier());
    // Without a collator the order falls back to plain bytes, where case does count; a failed
    // comparison below does the same.
    if (!collator) return a < b ? -1 : a > b ? 1 : 0;
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult order = collator->compareUTF8(icu::StringPiece(a.data(), int32_t(a.size())),
                                                   icu::StringPiece(b.data(), int32_t(b.size())), status);
    if (U_FAILURE(status)) return a < b ? -1 : a > b ? 1 : 0;
    return order == UCOL_LESS ? -1 : order == UCOL_GREATER ? 1 : 0;
}

// Uses no locale and keeps accents significant. Folding maps one unit to one unit, so "ß" does not
// match "ss", and characters stored as surrogate pairs match only exactly.
std::vector<KQTextRange> KQCaseInsensitiveRangesOfString(std::string_view text, std::string_view search)
{
    std::vector<KQTextRange> ranges;
    if (search.empty()) return ranges;
    // Code unit by code unit, so the folded text keeps the original's offsets.
    auto folded = [](std::string_view utf8) {
        icu::UnicodeString unicode = unicodeOf(utf8);
        for (int32_t i = 0; i < unicode.length(); ++i) {
            UChar c = unicode.charAt(i);
            if (!U16_IS_SURROGATE(c)) unicode.setCharAt(i, UChar(u_foldCase(c, U_FOLD_CASE_DEFAULT)));
        }
        return unicode;
    };
    icu::UnicodeString haystack = folded(text), needle = folded(search);
    // Resumes after the whole match, so ranges never overlap: "aa" in "aaaa" gives offsets 0 and
    // 2, not 1.
    for (int32_t at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + needle.length()))
        ranges.push_back({size_t(at), size_t(needle.length())});
    return ranges;
}
