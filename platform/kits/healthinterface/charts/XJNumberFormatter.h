#pragma once

// What writes a number where a chart shows one by itself (a value on an
// axis): the number, for a display type and a unit controller (either may be
// none). Main thread only.

#include <string>

class XJDisplayType;
class XJUnitPreferenceController;

class XJNumberFormatter {
public:
    virtual ~XJNumberFormatter() = default;
    // Whether the text already carries the unit.
    virtual bool returnsUnitWithValueForDisplay() const { return true; }
    virtual std::string stringFromNumberDisplayTypeUnitController(double number, const XJDisplayType* displayType,
                                                                  const XJUnitPreferenceController* unitController) const = 0;
};
