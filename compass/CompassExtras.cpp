/*
 * Turns angles and coordinates into the words the pages show and builds their fonts. A coordinate
 * is split into degrees, minutes and seconds by CreateCoordinateComponentString, which gets its
 * letter from ConvertDegreeSignToString and its three numbers from CompassLocalizedWholeNumber.
 * Letters, direction names and the pattern that joins them come from the main bundle, so a
 * translation can reorder the parts. Two things are kept between calls: the direction names, for
 * the process, and the heading formatter, one for each thread.
 */
#include "compass/CompassExtras.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/core/KQAssert.h"
#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQLocale.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXView.h"

std::string CompassLocalizedString(const std::string& key)
{
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable");
}

void ConvertDegreeSignToString(double degrees, std::string* out, CoordinateComponent component)
{
    KQ_ASSERT_MSG(component == 0 || component == 1, "Unrecognized component %d", component);
    if (!out) return;
    // Cutting to whole seconds first keeps a hair below zero from being called south or west:
    // -0.0001 degrees is -0.36 seconds, which cuts to zero and gives N, while -0.0003 is -1.08 and
    // gives S.
    bool negative = std::trunc(degrees * 3600) < 0;
    if (component == 0) *out = negative ? KQBundle::mainBundle()->localizedStringForKey("cS", "S", "Localizable")
                                        : KQBundle::mainBundle()->localizedStringForKey("cN", "N", "Localizable");
    else *out = negative ? KQBundle::mainBundle()->localizedStringForKey("cW", "W", "Localizable")
                         : KQBundle::mainBundle()->localizedStringForKey("cE", "E", "Localizable");
}

std::string CompassLocalizedWholeNumber(double value)
{
    // A new formatter is made for each call, so nothing is shared between threads here. A number
    // that can't be formatted gives empty text.
    auto formatter = KQNumberFormatter::init();
    formatter->setMaximumFractionDigits(0);
    formatter->setNumberStyle(KQNumberFormatterStyle::Decimal);
    return formatter->stringFromNumber(KQDecimalNumber::fromDouble(value)).value_or("");
}

std::string CreateCoordinateComponentString(CoordinateComponent component, double latitude, double longitude)
{
    std::string letter;
    ConvertDegreeSignToString(component == 0 ? latitude : longitude, &letter, component);
    double v = component == 0 ? latitude : longitude;
    // Worked through for latitude -33.8568: whole is -33, minuteValue 51.408, minutes 51 and
    // seconds 24.48, shown as 33°51′24″ S. The sign is dropped from the numbers because the letter
    // carries it.
    double whole = std::trunc(v);
    double minuteValue = std::fabs((v - whole) * 60);
    double minutes = std::trunc(minuteValue);
    double seconds = (minuteValue - minutes) * 60;
    // Seconds are rounded by the formatter, with no carry into the minutes: 59.6 shows as 60.
    return KQFormat(CompassLocalizedString("%1$@°%2$@′%3$@″ %4$@"), CompassLocalizedWholeNumber(std::fabs(whole)),
                    CompassLocalizedWholeNumber(minutes), CompassLocalizedWholeNumber(seconds), letter);
}

std::string StringWithLocationDirection(double direction)
{
    // Looked up on the first call and kept for the process, in clockwise order from north so that
    // the octant number is the index.
    static const std::array<std::string, 8> names = [] {
        std::array<std::string, 8> made;
        const char* keys[8] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
        for (size_t i = 0; i < 8; ++i) made[i] = CompassLocalizedString(keys[i]);
        return made;
    }();
    // std::clamp would let not-a-number through, and rounding that to an integer has no defined
    // result, so it is replaced by 0 first.
    double clamped = std::isnan(direction) ? 0 : std::clamp(direction, 0.0, 360.0);
    // Each name covers 45 degrees centred on its point: 22.5 gives 0.5, rounds to 1 and reads NE.
    // From 337.5 up the rounding gives 8, which the remainder brings back to 0, so 350 reads N.
    long index = std::lround(clamped / 360 * 8) % 8;
    KQ_ASSERT_MSG(index >= 0 && index < 8, "Octant index is out of range (degrees:%f octantIndex:%ld)", clamped, index);
    return names[static_cast<size_t>(index)];
}

// Rounding comes before the remainder so that 359.6 becomes 360 and then 0; the other way round it
// would give 360.
double RoundHeading(double degrees) { return std::fmod(std::round(degrees), 360.0); }

// The reference is good until the next call on the same thread finds another locale and replaces
// the formatter, so fetch it for each use instead of keeping it.
KQNumberFormatter& CompassHeadingFormatter()
{
    thread_local std::shared_ptr<KQNumberFormatter> formatter;
    thread_local std::string localeIdentifier;
    // Follows the current locale as it changes.
    std::string current = KQLocale::currentLocale()->localeIdentifier();
    if (!formatter || localeIdentifier != current) {
        formatter = KQNumberFormatter::init();
        formatter->setNumberStyle(KQNumberFormatterStyle::Decimal);
        formatter->setMaximumFractionDigits(0);
        formatter->setMinusSign(std::string("\u2212"));
        localeIdentifier = current;
    }
    return *formatter;
}

UXFontRef CompassDegreesFont()
{
    UXFontDescriptor descriptor;
    descriptor.pointSize = 70;
    descriptor.grade = 2;
    // Case-sensitive layout, monospaced digits.
    descriptor.features = {{33, 0}, {6, 0}};
    return UXFont::fontWithDescriptorSize(descriptor, 0);
}

UXFontRef CompassLabelFont()
{
    UXFontDescriptor descriptor;
    descriptor.weight = UXFontWeight::Medium;
    descriptor.textStyle = UXFontTextStyleTitle3;
    // The text size counts up to the cap: a title size of 20 stays 20, one of 28 becomes 26.
    descriptor.pointSize = std::min(UXFont::pointSizeForTextStyle(UXFontTextStyleTitle3), 26.0);
    return UXFont::fontWithDescriptorSize(descriptor, 0);
}

// Rounds up to a whole number, so 20.3 becomes 21 and scaled spacing is not cut short.
double _compass_scaledValueForValue(const UXFont& font, double value) { return std::ceil(font._scaledValueForValue(value)); }

std::shared_ptr<UXLayer> currentLayer(UXView& view)
{
    auto& layer = view.layer();
    // While a presentation layer exists it holds the values now on screen, in mid-animation too;
    // without one the model layer stands in.
    if (auto presentation = layer->presentationLayer()) return presentation;
    return layer;
}

std::shared_ptr<UXView> rotateViewByAngle(const std::shared_ptr<UXView>& view, double angle)
{
    (void)view, (void)angle;
    return nullptr;
}

void _accessibilityConvertDecimalDegreeToDMS(double degrees, double* degreesOut, double* minutesOut,
                                             double* secondsOut)
{
    // The sign is lost in all three results, and the seconds are left unrounded: -12.5 gives 12,
    // 30 and 0. A caller may pass null for the parts it doesn't want.
    double whole = std::trunc(degrees);
    double minuteValue = std::fabs((degrees - whole) * 60);
    if (degreesOut) *degreesOut = std::fabs(whole);
    if (minutesOut) *minutesOut = std::trunc(minuteValue);
    if (secondsOut) *secondsOut = (minuteValue - std::trunc(minuteValue)) * 60;
}
