#pragma once

// The companion settings kit's pill-shaped button background and its
// control font.

#include <cstdint>
#include <string>

#include "platform/ui/UXFont.h"
#include "platform/ui/UXGraphics.h"

inline constexpr double XKTPillButtonHeight = 30;

// A pill of that width (and XKTPillButtonHeight) in the kit's tint colour.
UXImageRef XKTPillButtonImageForWidth(double width);
// Pills with a title drawn on them. Style 0 is the tint-filled pill with a
// white title, style 1 the same with a bolder title (ours); an unknown style
// draws as 0.
inline constexpr double XKTPillButtonTitlePadding = 20;
// The title's width plus the padding on both sides, by XKTPillButtonHeight.
GRSize XKTPillButtonImageDesiredSize(const std::string& title, int64_t style);
// A pill of `width` by `height` filled with `color`, the title centred on it.
UXImageRef XKTPillButtonImageWithColor(const std::string& title, int64_t style, UXColorRef color, double width,
                                       double height);
// The tint-filled pill of `width` (XKTPillButtonHeight high); `option` is the
// kit's and does not change the look.
UXImageRef XKTPillButtonImage(const std::string& title, int64_t style, int64_t option, double width);

class UXButton;
// A pill button of that width: the kit's pill image as background, the title shrinking to fit, centred,
// inset 4 points at each side, in the medium system font of the screen's size; the button keeps its
// origin and takes the image's size.
void XKTSetTitlePillButtonWidth(UXButton& button, const std::string& title, double width);

// The kit's font for bar-button and control titles.
UXFontRef XKTFontWithSize(double pointSize);
