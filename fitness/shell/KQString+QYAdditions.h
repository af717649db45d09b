#pragma once

// Checks and clean-up of typed recipient text.

#include <string>

bool isPhoneNumber(const std::string& text);
bool isEmail(const std::string& text);
// White space, line ends, control characters and U+FFFC trimmed from both ends.
std::string destinationStripped(const std::string& text);
