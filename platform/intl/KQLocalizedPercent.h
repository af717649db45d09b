#pragma once

// A fraction as the current locale writes a percentage, whole per cents
// ("40%" in en_US, "40 %" in de_DE), over ICU.

#include <string>

std::string KQLocalizedPercentString(double fraction);
// The per-cent sign that style writes in the current locale ("%", "٪" in ar_EG); empty when the locale has none.
std::string KQLocalizedPercentSymbol();

// A number in the current locale's default decimal style and digits
// ("1,234.5" in en_US, "١٬٢٣٤٫٥" in ar_EG).
std::string KQLocalizedDecimalString(double value);

// The current locale's numbering system: "latn", "arab" (ar_EG), "deva", …
std::string KQLocaleNumberingSystem();
