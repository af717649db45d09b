#pragma once

// The localised standard search: where one text first occurs in another,
// ignoring case and diacritics by the rules of a locale (ICU collation
// search at primary strength).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KQLocale;

struct KQTextRange {
    size_t location = 0;  // UTF-16 units, as the toolkit's ranges count
    size_t length = 0;
    friend bool operator==(const KQTextRange&, const KQTextRange&) = default;
};

// -1, 0 or 1: the order of two texts by the collation of a locale (null: the
// current one) ignoring case, as names in a list are sorted.
int KQLocalizedCaseInsensitiveCompare(std::string_view a, std::string_view b, const KQLocale* locale = nullptr);

// The text in upper case by the rules of a locale (null: the current one).
std::string KQLocalizedUppercaseString(std::string_view text, const KQLocale* locale = nullptr);

// nullopt when `search` is empty or does not occur; `locale` null means the current locale.
std::optional<KQTextRange> KQLocalizedStandardRangeOfString(std::string_view text, std::string_view search,
                                                            const KQLocale* locale = nullptr);

// Every occurrence of `search` in `text` ignoring case (simple case folding),
// each search going on from the end of the last match; none for an empty `search`.
std::vector<KQTextRange> KQCaseInsensitiveRangesOfString(std::string_view text, std::string_view search);
