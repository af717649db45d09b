#pragma once

// How contact cards look: colours and bar settings. A card takes the style
// that is current when it is made; the default style is one per process, so
// a screen may change it and make it current. Main thread only.

#include <cstdint>
#include <memory>

#include "platform/ui/UXColor.h"

class PCContactStyle {
public:
    static std::shared_ptr<PCContactStyle> defaultStyle();
    // The default style until another is made current.
    static std::shared_ptr<PCContactStyle> currentStyle();
    static void setCurrentStyle(std::shared_ptr<PCContactStyle> style);

    // None: the toolkit's own.
    UXColorRef textColor, taglineColor, notesTextColor, highlightedTextColor;
    UXColorRef backgroundColor, contactHeaderBackgroundColor, sectionBackgroundColor, headerBackgroundColor;
    UXColorRef contactHeaderDropShadowColor, boldTransportButtonBackgroundColor, transportButtonBackgroundColor;
    UXColorRef separatorColor, selectedCellBackgroundColor;
    bool usesOpaqueBackground = false;
    int64_t separatorStyle = 1;
    // 0 default, 1 black.
    int64_t barStyle = 0;
    bool usesTranslucentBars = false;
    // 0 default, 1 dark.
    int64_t keyboardAppearance = 0;
    bool shouldPresentInCurrentContext = false;
};
