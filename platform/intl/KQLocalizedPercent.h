#pragma once

// A fraction as the current locale writes a percentage, whole per cents
// ("40%" in en_US, "40 %" in de_DE), over ICU.

#include <string>

std::string KQLocalizedPercentString(double fraction);
