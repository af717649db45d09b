/*
 * Rounds the leading edge, never the centre itself, so an odd extent also starts on-grid.
 */
#include "fitness/sharing/PixelAlignment.h"

#include "platform/ui/UXScreen.h"

double PixelAlignedCenter(double center, double length) { return length / 2 + UXRoundToMainScreenScale(center - length / 2); }

double PixelAlignedOriginForCenter(double center, double length) { return UXRoundToMainScreenScale(center - length / 2); }
