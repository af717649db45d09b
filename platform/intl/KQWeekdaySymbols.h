#pragma once

// A locale's weekday names in their format forms, Sunday first: short
// ("Sun", in Arabic the names themselves) and very short ("S").

#include <string>
#include <vector>

std::vector<std::string> KQShortWeekdaySymbols(const std::string& localeIdentifier);
std::vector<std::string> KQVeryShortWeekdaySymbols(const std::string& localeIdentifier);
