/*
 * Converts between red, green, blue and hue, saturation, brightness in both directions. The hue
 * circle is split into six sectors of one sixth each; reading finds the sector from the largest
 * component, and making picks the component order from it. For example (1, 0.6, 0) reads as hue
 * 0.1, saturation 1, brightness 1, and those make the same colour again.
 */
#include "platform/ui/UXColorHSBA.h"

#include <algorithm>
#include <cmath>

bool UXColorGetHueSaturationBrightnessAlpha(const UXColorRef& color, double* hue, double* saturation, double* brightness,
                                            double* alpha)
{
    if (!color || color->patternImage()) return false;
    const double r = color->red(), g = color->green(), b = color->blue();
    const double max = std::max({r, g, b}), min = std::min({r, g, b}), delta = max - min;
    double h = 0;
    // A grey has no spread, so the division is skipped and the hue stays 0.
    if (delta > 0) {
        // With red largest the value runs from -1 to 1, as fmod keeps the sign: (1, 0, 0.5) gives
        // -0.5, then about -0.083, and adding 1 below brings it to about 0.917.
        if (max == r) h = std::fmod((g - b) / delta, 6.0);
        else if (max == g) h = (b - r) / delta + 2;
        else h = (r - g) / delta + 4;
        h /= 6;
        if (h < 0) h += 1;
    }
    if (hue) *hue = h;
    // Black has a maximum of 0 and would divide by zero.
    if (saturation) *saturation = max > 0 ? delta / max : 0;
    if (brightness) *brightness = max;
    if (alpha) *alpha = color->alpha();
    return true;
}

UXColorRef UXColorWithHueSaturationBrightnessAlpha(double hue, double saturation, double brightness, double alpha)
{
    hue = std::clamp(hue, 0.0, 1.0);
    // Keeps the sector below 6.
    if (hue >= 1) hue = 0;
    const double s = std::clamp(saturation, 0.0, 1.0), v = std::clamp(brightness, 0.0, 1.0);
    const double sector = hue * 6, f = sector - std::floor(sector);
    // p is the lowest component, q falls and t rises across a sector. For hue 0.1 at full
    // saturation and brightness f is 0.6, so t is 0.6 and the colour (1, 0.6, 0).
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    double r = v, g = t, b = p;
    switch (int(sector)) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    // Sector 5, from magenta back to red.
    default: r = v, g = p, b = q; break;
    }
    return UXColor::colorWithRedGreenBlueAlpha(r, g, b, std::clamp(alpha, 0.0, 1.0));
}
