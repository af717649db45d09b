#pragma once

// Centring on the main screen's pixel grid.

// A centre such that an extent of `length` around it starts on a device pixel.
double PixelAlignedCenter(double center, double length);
// The pixel-aligned origin that centres an extent of `length` on `center`.
double PixelAlignedOriginForCenter(double center, double length);
