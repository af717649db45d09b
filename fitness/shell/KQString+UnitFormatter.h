#pragma once

// Value texts with their units, the values larger than the units.

#include <string>

#include "platform/ui/UXAttributedString.h"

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
