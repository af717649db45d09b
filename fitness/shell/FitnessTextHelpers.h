#pragma once

// Helpers the shell's category sources share: code points of UTF-8 text
// and the character classes the string checks use.

#include <cstddef>
#include <string>
#include <vector>

namespace qy::detail {

// A code point with where it sits in the UTF-8 text.
struct CodePoint {
    char32_t value;
    size_t offset, length;
};

std::vector<CodePoint> codePoints(const std::string& text);
size_t utf16Length(const std::string& text);
bool isLineTerminator(char32_t c);
bool isWhiteSpaceOrLineEnd(char32_t c);
// Control and format characters.
bool isControl(char32_t c);
bool isDecimalDigit(char32_t c);
bool isASCIILetter(char32_t c);
double mainScreenWidth();
double roundToPixels(double value);
std::string localizedAppString(const std::string& key);

}  // namespace qy::detail
