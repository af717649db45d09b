#pragma once

// A date as the current locale writes it in the system time zone, by
// style, over ICU (the forms ICU's data gives, e.g. "1/2/25, 3:04:05 PM"
// for en_US short date and medium time).

#include <string>

#include "platform/core/KQDate.h"

enum class KQDateFormatterStyle : int { None = 0, Short = 1, Medium = 2, Long = 3, Full = 4 };

std::string KQLocalizedStringFromDate(const KQDate& date, KQDateFormatterStyle dateStyle,
                                      KQDateFormatterStyle timeStyle);

// By a template of pattern letters ("yMMMd", "jm"), which the locale orders
// and punctuates its own way ("Jan 2, 2026" in en_US, "2. Jan. 2026" in
// de_DE). An empty locale identifier or zone name is the current one.
std::string KQLocalizedStringFromDateWithTemplate(const KQDate& date, const std::string& dateTemplate,
                                                  const std::string& localeIdentifier = {},
                                                  const std::string& timeZoneName = {});
// An interval by the same kind of template, sharing what both ends share
// ("Jan 2 – 5, 2026").
std::string KQLocalizedStringFromDateIntervalWithTemplate(const KQDate& start, const KQDate& end,
                                                          const std::string& dateTemplate,
                                                          const std::string& localeIdentifier = {},
                                                          const std::string& timeZoneName = {});
