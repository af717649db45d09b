#pragma once

// The texts the compass and level pages show, their two fonts and a few
// small additions to the toolkit's classes. Pure, or with per-process and
// per-thread caches.

#include <memory>
#include <string>

#include "platform/intl/KQNumberFormatter.h"
#include "platform/ui/UXFont.h"

class UXLayer;
class UXView;

// 0 latitude, 1 longitude; anything else is a programming error.
using CoordinateComponent = int;

// The main bundle's localised text for `key`, the key itself without one.
std::string CompassLocalizedString(const std::string& key);

// The hemisphere letter, judged on the value in whole seconds; nothing without `out`.
void ConvertDegreeSignToString(double degrees, std::string* out, CoordinateComponent component);
// "51°30′0″ N": degrees, minutes and rounded seconds, each a localised whole number.
std::string CreateCoordinateComponentString(CoordinateComponent component, double latitude, double longitude);
// The eight-point name, the direction clamped to 0…360 (not-a-number: 0).
std::string StringWithLocationDirection(double direction);
// round(degrees) modulo 360, halves away from zero, keeping the sign.
double RoundHeading(double degrees);

// This thread's whole-number formatter in the current locale, minus sign U+2212.
KQNumberFormatter& CompassHeadingFormatter();
// A whole number through the current locale's formatter without decimals.
std::string CompassLocalizedWholeNumber(double value);

// 70 points, grade 2, case-sensitive layout and monospaced digits.
UXFontRef CompassDegreesFont();
// The third-level title size at the text size, medium weight, at most 26 points.
UXFontRef CompassLabelFont();

// Toolkit additions.
double _compass_scaledValueForValue(const UXFont& font, double value);
std::shared_ptr<UXLayer> currentLayer(UXView& view);
std::shared_ptr<UXView> rotateViewByAngle(const std::shared_ptr<UXView>& view, double angle);
void _accessibilityConvertDecimalDegreeToDMS(double degrees, double* degreesOut, double* minutesOut,
                                             double* secondsOut);
