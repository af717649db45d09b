#pragma once

// The companion settings kit's colours, and the text a web page's style
// takes for one.

#include <memory>
#include <string>

#include "platform/ui/UXColor.h"

UXColorRef XKTTintColor();
UXColorRef XKTSetupTintColor();
UXColorRef XKTSeparatorColor();
UXColorRef XKTTextColor();
// The dark palette's roles (ours): page background, cell foreground, detail
// text, editable placeholder, accessory, cell highlight, the off switch's
// border, progress bar tint and track. The app's tint is XKTTintColor.
UXColorRef XKTBackgroundColor();
UXColorRef XKTForegroundColor();
UXColorRef XKTDetailTextColor();
UXColorRef XKTEditablePlaceholderColor();
UXColorRef XKTZizaziTintColor();
UXColorRef XKTAccessoryColor();
UXColorRef XKTCellHightlightColor();
UXColorRef XKTOffSwitchBorderColor();
UXColorRef XKTProgressBarTintColor();
UXColorRef XKTProgressBarTrackTintColor();
// A one-point image of the background colour, for setup navigation bars.
std::shared_ptr<const class UXImage> XKTNavBarBackgroundPointImage();
// "rgba(<r>, <g>, <b>, <alpha>)" with 0–255 components.
std::string XKTColorStyleString(const UXColorRef& color);
