#include "platform/intl/KQLocalizedSearch.h"

#include <memory>

#include <unicode/coll.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/unistr.h>

#include "platform/intl/KQLocale.h"

std::optional<KQTextRange> KQLocalizedStandardRangeOfString(std::string_view text, std::string_view search,
                                                            const KQLocale* locale)
{
    if (search.empty() || text.empty()) return std::nullopt;
    auto current = locale ? nullptr : KQLocale::currentLocale();
    const KQLocale& used = locale ? *locale : *current;
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale icuLocale(used.localeIdentifier().c_str());
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icuLocale, status));
    if (U_FAILURE(status) || !collator) return std::nullopt;
    // Primary strength: base letters only, so case and accents do not count.
    collator->setStrength(icu::Collator::PRIMARY);
    auto* rules = dynamic_cast<icu::RuleBasedCollator*>(collator.get());
    if (!rules) return std::nullopt;
    icu::UnicodeString pattern = icu::UnicodeString::fromUTF8(icu::StringPiece(search.data(), int32_t(search.size())));
    icu::UnicodeString target = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    icu::StringSearch searcher(pattern, target, rules, nullptr, status);
    if (U_FAILURE(status)) return std::nullopt;
    int32_t at = searcher.first(status);
    if (U_FAILURE(status) || at == USEARCH_DONE) return std::nullopt;
    return KQTextRange{size_t(at), size_t(searcher.getMatchedLength())};
}

std::string KQLocalizedUppercaseString(std::string_view text, const KQLocale* locale)
{
    auto current = locale ? nullptr : KQLocale::currentLocale();
    const KQLocale& used = locale ? *locale : *current;
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    unicode.toUpper(icu::Locale(used.localeIdentifier().c_str()));
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

int KQLocalizedCaseInsensitiveCompare(std::string_view a, std::string_view b, const KQLocale* locale)
{
    auto current = locale ? nullptr : KQLocale::currentLocale();
    const KQLocale& used = locale ? *locale : *current;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(icu::Locale(used.localeIdentifier().c_str()), status));
    if (U_FAILURE(status) || !collator) return a < b ? -1 : a > b ? 1 : 0;
    // Secondary strength: accents count, case does not.
    collator->setStrength(icu::Collator::SECONDARY);
    UCollationResult order = collator->compareUTF8(icu::StringPiece(a.data(), int32_t(a.size())),
                                                   icu::StringPiece(b.data(), int32_t(b.size())), status);
    if (U_FAILURE(status)) return a < b ? -1 : a > b ? 1 : 0;
    return order == UCOL_LESS ? -1 : order == UCOL_GREATER ? 1 : 0;
}

std::vector<KQTextRange> KQCaseInsensitiveRangesOfString(std::string_view text, std::string_view search)
{
    std::vector<KQTextRange> ranges;
    if (search.empty()) return ranges;
    // Code unit by code unit, so the folded text keeps the original's offsets.
    auto folded = [](std::string_view utf8) {
        icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), int32_t(utf8.size())));
        for (int32_t i = 0; i < unicode.length(); ++i) {
            UChar c = unicode.charAt(i);
            if (!U16_IS_SURROGATE(c)) unicode.setCharAt(i, UChar(u_foldCase(c, U_FOLD_CASE_DEFAULT)));
        }
        return unicode;
    };
    icu::UnicodeString haystack = folded(text), needle = folded(search);
    for (int32_t at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + needle.length()))
        ranges.push_back({size_t(at), size_t(needle.length())});
    return ranges;
}
