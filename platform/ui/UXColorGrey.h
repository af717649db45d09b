#pragma once

// The grey-level read of a colour. As on the platform, only a colour made as
// a grey (colorWithWhiteAlpha, and black, white and clear) answers it; a
// colour made from red, green and blue does not, even when its three
// components are equal.

#include "platform/ui/UXColor.h"

// True, with the white level and alpha, for a colour made as a grey; false (nothing written) otherwise.
bool UXColorGetWhiteAlpha(const UXColor& color, double* white, double* alpha);
