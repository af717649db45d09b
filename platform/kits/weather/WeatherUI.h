#pragma once

// The weather services' drawing aids: the weather label factory, text
// colours, the hairline, baseline placement and the short-device test.
// Everything is fixed and deterministic (no theme, no artwork).

#include <memory>

#include "platform/ui/UXColor.h"
#include "platform/ui/UXLabel.h"

// A label as weather pages use it: clear background, not opaque, white text.
std::shared_ptr<UXLabel> WeatherLabelMake();

// Text colours: 0 the standard one (white), 1 the alternative, light one
// (white at WeatherTextAlpha(1)); others are the standard one.
UXColorRef WeatherTextColor(int which = 0);
// 1.0 for the standard colour, 0.6 for the alternative one.
double WeatherTextAlpha(int which);
// The chance-of-precipitation colour (a light blue).
UXColorRef WeatherPrecipitationColor();

// One device pixel of the main screen, in points.
double WeatherHairline();

// Places the label with `frame`'s size and x, its text baseline on `frame`'s y.
void WeatherSetFrameOnBaseline(UXLabel& label, GRRect frame);
// The distance from a label's top to its first baseline, at its current size.
double WeatherFirstBaselineOffsetFromTop(const UXLabel& label);

// The font with the bold trait, at its own size; its copy with monospaced digits
// (number spacing, feature type 6 selector 0).
UXFontRef WeatherBoldFont(const UXFontRef& font);
UXFontRef WeatherMonospacedDigitsFont(const UXFontRef& font);

// Phones of 568 points or less (in portrait).
bool WeatherIsShortDevice();
// Phones with the tall screen: more than 736 points high in portrait.
bool WeatherIsTallDevice();
// Tablets of 1366 points or more (in portrait).
bool WeatherIsLargeTablet();
