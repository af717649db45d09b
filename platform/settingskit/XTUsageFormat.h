#pragma once

// What the settings kit offers usage lists: the time format with days in
// its long form ("3 days, 4 hours, 0 minutes") and its abbreviated form
// ("3d 4h 0m"), the test whether a title-value row shows its value in full,
// and the table header's font and colour.

#include <cstdint>
#include <string>

#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"

// Days only when there are any; hours with days or when there are any; minutes always.
std::string XTLocalizedTimeStringWithDays(int64_t seconds, bool abbreviated);
// A title-value row `width` points wide shows `title` and `value` side by side without shortening the value.
bool XTTitleValueRowFitsWidth(const std::string& title, const std::string& value, double width);
UXFontRef XTTableHeaderFont();
UXColorRef XTTableHeaderTextColor();
// The table's inset of its cells' background from its sides (none on a phone).
double XTTableBackgroundInset();
