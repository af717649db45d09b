#pragma once

// Each word's first letter in upper case and the rest in lower case, by
// the locale's own rules (UTF-8 in and out).

#include <string>

#include "platform/intl/KQLocale.h"

std::string KQCapitalizedStringWithLocale(const std::string& text, const KQLocale& locale);
