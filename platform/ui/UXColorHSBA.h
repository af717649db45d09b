#pragma once

// Colours read and made as hue, saturation, brightness and alpha, each in 0...1.

#include "platform/ui/UXColor.h"

// False, leaving the outputs alone, for no colour or a pattern colour (which has
// no components of its own). A grey has hue 0 and saturation 0. Any output may be null.
bool UXColorGetHueSaturationBrightnessAlpha(const UXColorRef& color, double* hue, double* saturation, double* brightness,
                                            double* alpha);
// Components outside 0...1 are clamped; a hue of 1 is the hue 0.
UXColorRef UXColorWithHueSaturationBrightnessAlpha(double hue, double saturation, double brightness, double alpha);
