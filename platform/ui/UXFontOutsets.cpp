/*
 * Sizes the extra room around text from the font's point size alone, and tests characters against
 * fixed code point ranges.
 */
#include "platform/ui/UXFontOutsets.h"

UXEdgeInsets UXFontLanguageAwareOutsets(const UXFont& font)
{
    // In the order top, left, bottom, right: a 16-point font gets 5, 1, 3 and 1.
    double size = font.pointSize();
    return UXEdgeInsets{size * 5 / 16, size / 16, size * 3 / 16, size / 16};
}

const UXExcessiveLineHeightCharacterSet& UXExcessiveLineHeightCharacterSet::shared()
{
    static const UXExcessiveLineHeightCharacterSet set;
    return set;
}

bool UXExcessiveLineHeightCharacterSet::characterIsMember(char32_t c) const
{
    return (c >= 0x0900 && c <= 0x0DFF) || (c >= 0x0E00 && c <= 0x0FFF) || (c >= 0x1000 && c <= 0x109F) ||
           (c >= 0x1780 && c <= 0x17FF);
}

bool UXExcessiveLineHeightCharacterSet::intersectsString(std::string_view utf8) const
{
    for (char32_t c : kq::detail::decodeUTF8(utf8))
        if (characterIsMember(c)) return true;
    return false;
}
