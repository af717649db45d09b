#pragma once

// Texts with plural rules, plain localised integers and file sizes.
//
// A plural table is "<table>.strings" of a bundle whose entries are
// dictionaries: {"KQStringLocalizedFormatKey": "%#@songs@ (%2$@)",
//   "songs": {"KQStringFormatSpecTypeKey": "KQStringPluralRuleType",
//             "one": "%d song", "other": "%d songs", …}}.
// Each "%#@name@" (or "%N$#@name@") takes the next (or the N-th) argument,
// picks the variant of its plural category in the current locale (ICU's
// rules; "other" when the category has none) and stands for that variant,
// whose own number specifier then reads the same argument. A missing entry
// gives the empty string.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"

class KQBundle;

std::string KQLocalizedPluralString(const std::shared_ptr<KQBundle>& bundle, const std::string& key,
                                    const std::string& table, const std::vector<KQValue>& arguments);

// The plural category ("zero", "one", "two", "few", "many", "other") of a count in the current locale.
std::string KQPluralCategoryForCount(int64_t count);

// A whole number in the current locale's digits, without grouping.
std::string KQLocalizedInteger(int64_t value);

// The display text of a byte count (the file style of KQByteCountFormatter).
std::string YPFSSizeStrings(float byteCount);

// Formats with a list of arguments (KQFormat's rules).
std::string KQFormatWithArguments(const std::string& format, const std::vector<KQValue>& arguments);
