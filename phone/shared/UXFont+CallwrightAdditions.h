#pragma once

// The phone app's font operations: a text style's preferred font with
// symbolic traits added (the preferred descriptor asked with options 1,
// then a font of it at size 0, which keeps the descriptor's size), and
// case-sensitive layout for the keypad's digits. The Ringset names are the
// phone library's spellings of the same fonts.

#include <string>

#include "platform/ui/UXFont.h"

namespace UXFontCallwrightAdditions {

UXFontRef phPreferredFontForTextStyle(const std::string& style);
UXFontRef phPreferredBoldFontForTextStyle(const std::string& style);
UXFontRef phPreferredItalicFontForTextStyle(const std::string& style);
UXFontRef phPreferredTightLeadingFontForTextStyle(const std::string& style);
// The same font with the case-sensitive layout feature switched on.
UXFontRef fontByAddingCaseSensitiveLayoutEnabledAttribute(const UXFontRef& font);
UXFontRef _thinSystemFontWithDialerCharacteristicsOfSize(double size);
// The system font of regular weight whose digits all take one width (number spacing, monospaced), so a
// time or a date that changes does not move its neighbours.
UXFontRef monospacedDigitSystemFontOfSize(double size);

}  // namespace UXFontCallwrightAdditions

namespace UXFontRingset {

UXFontRef preferredFontWithTextStyle(const std::string& style);
UXFontRef preferredBoldFontWithTextStyle(const std::string& style);
UXFontRef preferredItalicFontWithTextStyle(const std::string& style);
UXFontRef preferredTightLeadingWithForTextStyle(const std::string& style);
UXFontRef preferredCaption1Font();
UXFontRef preferredCaption1BoldFont();
UXFontRef preferredSubheadline1Font();

}  // namespace UXFontRingset
