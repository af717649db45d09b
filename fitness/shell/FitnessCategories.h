#pragma once

// The fitness app's extra operations on platform classes, as free functions
// taking the receiver first: large dynamic fonts, value strings with units,
// width-dependent view geometry, string checks and heart-rate quantities.

#include <memory>
#include <string>
#include <vector>

#include "platform/stores/health/XJQuantity.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXView.h"

// ---- UXFont (QYLargeDynamicFontExtensions)
// The style's font at the large text-size category whatever the user chose,
// made once per style; none off the main thread.
UXFontRef qy_largeFontForTextStyle(const std::string& textStyle);

// ---- UnitFormatter: value texts in 22 points with units in 18
namespace UnitFormatter {
UXAttributedStringRef attrStringWithValue(const std::string& value);
// "<value> <unit>".
UXAttributedStringRef attrStringWithValueUnit(const std::string& value, const std::string& unit);
// "<current>/<goal> <unit>".
UXAttributedStringRef goalProgressAttrStringWithCurrentValueGoalValueUnitString(double current, double goal,
                                                                                const std::string& unit);
// "<hours> HR <minutes> MIN" of a number of minutes.
UXAttributedStringRef timeIntervalHourMinuteFormatter(double minutes);
}  // namespace UnitFormatter

// ---- UXView (Rorovuz); widths are the main screen's, results in points
// Linear between a 320- and a 414-point screen, unclamped, on the pixel grid.
double scaledValueForSmallWidthBigWidth(const UXView& view, double small, double big);
double valueForSmallWidthMediumWidthLargeWidth(const UXView& view, double small, double medium, double large);
// Where an element of `width` starts in column `index` of the seven day
// columns, moving towards the compact week strip as `percent` goes to 1.
double centerXForElementAtWidthPercent(const UXView& view, int64_t index, double width, double percent);
// Mirrors each view horizontally inside its superview.
void qy_transformViewsForRightToLeftLanguages(const std::vector<std::shared_ptr<UXView>>& views);

// ---- string checks (QYAdditions)
bool isPhoneNumber(const std::string& text);
bool isEmail(const std::string& text);
// White space, line ends, control characters and U+FFFC trimmed from both ends.
std::string destinationStripped(const std::string& text);

// ---- XJQuantity (QYAdditions)
double qy_beatsPerMinute(const XJQuantity& quantity);
