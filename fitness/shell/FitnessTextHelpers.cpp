/*
 * Measures the screen in device pixels, looks up localized strings, tests classes by name and
 * decodes UTF-8 for character checks. The text checks run codePoints() first and then ask the
 * predicates about the decoded values, while the byte offsets kept beside them lead back into the
 * original string. The screen scale is read anew at each call.
 */
#include "fitness/shell/FitnessTextHelpers.h"

#include <cmath>

#include "platform/fs/KQBundle.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXScreen.h"

namespace qy::detail {

double mainScreenWidth() { return UXScreen::mainScreen()->bounds().size.width; }

// At scale 2, 10.4 becomes 20.8, rounds to 21 and returns as 10.5.
double roundToPixels(double value) {
    double scale = UXScreen::mainScreen()->scale();
    // Written as a negation so that a NaN scale also falls back to 1.
    if (!(scale > 0)) scale = 1;
    return std::round(value * scale) / scale;
}

double onePixel() {
    double scale = UXScreen::mainScreen()->scale();
    return scale > 0 ? 1 / scale : 1;
}

std::string localizedAppString(const std::string& key) {
    auto bundle = KQBundle::mainBundle();
    return bundle ? bundle->localizedStringForKey(key, {}, "Localizable") : key;
}

bool isKindOfClassNamed(const KQObject* object, std::string_view className) {
    // A null object has no class to start from and yields false.
    for (auto cls = object ? object->objectClass() : nullptr; cls; cls = cls->superclass())
        if (cls->name() == className) return true;
    return false;
}

std::vector<CodePoint> codePoints(const std::string& text) {
    std::vector<CodePoint> out;
    size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 1;
        // A sequence cut off by the end of the text is taken as one byte, which keeps text[i + k]
        // in range; its lead byte then yields U+FFFD.
        if (i + length > text.size()) length = 1;
        // The mask drops the length bits: for C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 gives
        // U+00E9.
        char32_t value = length == 1 ? (byte < 0x80 ? byte : 0xFFFD) : byte & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back({value, i, length});
        i += length;
    }
    return out;
}

bool isLineTerminator(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

bool isWhiteSpaceOrLineEnd(char32_t c) {
    return c == 0x09 || isLineTerminator(c) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

// Control and format characters.
bool isControl(char32_t c) { return KQIsControlOrFormatCharacter(c); }

bool isDecimalDigit(char32_t c) { return KQIsDecimalDigitCharacter(c); }

bool isASCIILetter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace qy::detail
