#pragma once

// Room that text in scripts with tall glyphs needs beyond a font's line
// height. The text engine's table here is fixed: for the system family,
// 5/16 of the point size above, 3/16 below and 1/16 on each side, whatever
// the text; the excessive-line-height set names the characters that need it
// (the scripts below, which stack marks above and below their letters).

#include <string_view>

#include "platform/ui/UXFont.h"
#include "platform/ui/UXLayoutConstraint.h"

// The outsets of the font, in points (not rounded).
UXEdgeInsets UXFontLanguageAwareOutsets(const UXFont& font);

// Devanagari, Bengali, Gurmukhi, Gujarati, Oriya, Tamil, Telugu, Kannada,
// Malayalam, Sinhala (U+0900–0DFF), Thai, Lao, Tibetan (U+0E00–0FFF),
// Myanmar (U+1000–109F) and Khmer (U+1780–17FF).
class UXExcessiveLineHeightCharacterSet {
public:
    static const UXExcessiveLineHeightCharacterSet& shared();
    bool characterIsMember(char32_t character) const;
    // Some character of the UTF-8 text is a member.
    bool intersectsString(std::string_view utf8) const;
};
