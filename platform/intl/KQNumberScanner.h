#pragma once

// Reads a number from the start of a text the way a person of a locale
// writes it: leading white space and line breaks are skipped, then an
// optional sign, digits with at most one decimal separator of the locale,
// and an optional exponent (e or E, optional sign, digits). The longest
// such prefix is taken and the rest ignored. No grouping separators.

#include <optional>
#include <string_view>

#include "platform/intl/KQLocale.h"

struct KQNumberScanner {
    // nullopt when no number starts the text; an exponent beyond double's
    // range gives an infinity or zero, as the value would round.
    static std::optional<double> scanDouble(std::string_view text, const KQLocale& locale);
    // The whole text must be the number: an optional sign, digits with at
    // most one decimal separator of the locale (digits on either side may be
    // missing, not both); nothing before or after it.
    static std::optional<double> parseWholeDouble(std::string_view text, const KQLocale& locale);
};
