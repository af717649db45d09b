#pragma once

// Locale-aware capitalisation, user-perceived characters (extended grapheme
// clusters) and ICU regular-expression matching with a limit on the work a
// match may take (so a pattern that backtracks cannot hang the caller on
// long input).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Each word's first letter in title case by the locale's rules, the rest as given.
std::string KQCapitalizedStringWithLocale(const std::string& text, const std::string& localeIdentifier);

// The characters a person counts in UTF-8 text: a letter with its combining
// marks, or a flag, is one.
size_t KQUserPerceivedCharacterCount(std::string_view text);
// Bytes of the last such character (0 for empty text), so removing it never
// leaves a mark without its letter.
size_t KQLastUserPerceivedCharacterLength(std::string_view text);

enum class KQRegularExpressionResult { NoMatch, Match, TimedOut, BadPattern };

// Whether the whole text matches the ICU pattern. `timeLimit` is in ICU's
// match steps (about a millisecond each); 0 is no limit.
KQRegularExpressionResult KQRegularExpressionMatchesWholeString(const std::string& pattern, const std::string& text,
                                                                int32_t timeLimit);
