#pragma once

// Helpers the shell's category sources share: code points of UTF-8 text
// and the character classes the string checks use.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/KQObject.h"

namespace qy::detail {

// A code point with where it sits in the UTF-8 text.
struct CodePoint {
    char32_t value;
    size_t offset, length;
};

std::vector<CodePoint> codePoints(const std::string& text);
bool isLineTerminator(char32_t c);
bool isWhiteSpaceOrLineEnd(char32_t c);
// Control and format characters.
bool isControl(char32_t c);
bool isDecimalDigit(char32_t c);
bool isASCIILetter(char32_t c);
double mainScreenWidth();
double roundToPixels(double value);
// One device pixel of the main screen, in points.
double onePixel();
std::string localizedAppString(const std::string& key);
// By class name along the superclasses, for classes of screens this code
// only tests for (looked up by name, never linked).
bool isKindOfClassNamed(const KQObject* object, std::string_view className);

}  // namespace qy::detail
