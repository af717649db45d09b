#pragma once

// Locale-aware capitalisation and ICU regular-expression matching with a
// limit on the work a match may take (so a pattern that backtracks cannot
// hang the caller on long input).

#include <cstdint>
#include <string>

// Each word's first letter in title case by the locale's rules, the rest as given.
std::string KQCapitalizedStringWithLocale(const std::string& text, const std::string& localeIdentifier);

enum class KQRegularExpressionResult { NoMatch, Match, TimedOut, BadPattern };

// Whether the whole text matches the ICU pattern. `timeLimit` is in ICU's
// match steps (about a millisecond each); 0 is no limit.
KQRegularExpressionResult KQRegularExpressionMatchesWholeString(const std::string& pattern, const std::string& text,
                                                                int32_t timeLimit);
