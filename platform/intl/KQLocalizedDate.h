#pragma once

// A date as the current locale writes it in the system time zone, by
// style, over ICU (the forms ICU's data gives, e.g. "1/2/25, 3:04:05 PM"
// for en_US short date and medium time).

#include <string>

#include "platform/core/KQDate.h"

enum class KQDateFormatterStyle : int { None = 0, Short = 1, Medium = 2, Long = 3, Full = 4 };

std::string KQLocalizedStringFromDate(const KQDate& date, KQDateFormatterStyle dateStyle,
                                      KQDateFormatterStyle timeStyle);
