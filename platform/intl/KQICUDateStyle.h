#pragma once

// Inside the locale layer only: ICU's form of a date or time style.

#include <unicode/datefmt.h>

#include "platform/intl/KQLocalizedDate.h"

namespace kq::detail {
icu::DateFormat::EStyle icuDateStyle(KQDateFormatterStyle style);
}  // namespace kq::detail
