#pragma once

// What a display type's charting rules decide for a line of its values drawn
// over another chart (a resting heart rate over the heart rate): at the day
// and hour scopes, where such a type has about one value, the last value runs
// flat to the end and is written on the value axis; at the week and month
// scopes each value gets a point marker. Bar types get none of these. Also
// the pieces such an axis text is drawn with. Main thread only.

#include <memory>

#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/charts/XJNumberFormatter.h"
#include "platform/ui/UXFont.h"

struct XJChartingRuleSwitches {
    bool flatLastValue = false;
    bool extendLastValue = false;
    bool pointMarkerImages = false;
    bool valueAxisAnnotation = false;
};

// No rules: the rules of a discrete type (range style at every scope).
XJChartingRuleSwitches XJChartingRuleSwitchesForTimeScope(const XJDisplayTypeChartingRules* rules, XJTimeScope timeScope);

// The rounded design of the system font (the design is kept as the family name).
UXFontRef XJRoundedSystemFontOfSizeWeight(double pointSize, UXFontWeight weight);

// Whole numbers, rounded, without grouping or unit.
std::shared_ptr<XJNumberFormatter> XJIntegerChartNumberFormatter();
