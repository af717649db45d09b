#pragma once

// Text a person reads, by the rules of the user's language: the localised
// standard search (where one text first occurs in another, ignoring case and
// diacritics: ICU collation search at primary strength), the order of names
// in a list, and upper and lower case. Keys, identifiers, file names and wire
// text keep the ASCII helpers of KQString, which no locale can change.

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

// The text in upper or lower case by the rules of a locale (null: the current
// one): "straße" gives "STRASSE", "i" gives "İ" in Turkish, and a Greek
// sigma at the end of a word lower-cases to "ς".
std::string KQLocalizedUppercaseString(std::string_view text, const KQLocale* locale = nullptr);
std::string KQLocalizedLowercaseString(std::string_view text, const KQLocale* locale = nullptr);

// Whether the text begins with a capital (an upper- or title-case letter of
// any script: "Ελληνικά" and "Čeština" do, "français" and "日本語" do not).
bool KQBeginsWithUppercaseLetter(std::string_view text);

// Whether a code point is a decimal digit of any script (Bengali and Thai ones too).
bool KQIsDecimalDigitCharacter(char32_t codePoint);
// Whether a code point is a control or format character (the bidirectional isolates too).
bool KQIsControlOrFormatCharacter(char32_t codePoint);

// White space as a person types it, any character Unicode calls white space (an ideographic or a
// no-break space as well as ASCII's): the text without it at both ends, and the words between its runs.
std::string KQTrimWhiteSpace(std::string_view text);
std::vector<std::string> KQSplitAtWhiteSpace(std::string_view text);

// nullopt when `search` is empty or does not occur; `locale` null means the current locale.
std::optional<KQTextRange> KQLocalizedStandardRangeOfString(std::string_view text, std::string_view search,
                                                            const KQLocale* locale = nullptr);

// Every occurrence of `search` in `text` ignoring case (simple case folding),
// each search going on from the end of the last match; none for an empty `search`.
std::vector<KQTextRange> KQCaseInsensitiveRangesOfString(std::string_view text, std::string_view search);
