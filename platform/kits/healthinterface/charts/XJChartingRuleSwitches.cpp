/*
 * Picks drawing switches for a line from the charting style and time scope, and supplies the font
 * and number formatter for its axis text. A missing rules object is treated as range style, so it
 * still gets switches.
 */
#include "platform/kits/healthinterface/charts/XJChartingRuleSwitches.h"

#include <cmath>

#include "platform/core/KQFormat.h"

XJChartingRuleSwitches XJChartingRuleSwitchesForTimeScope(const XJDisplayTypeChartingRules* rules, XJTimeScope timeScope) {
    const int64_t style = rules ? rules->chartStyleForTimeScope(timeScope) : XJChartStyleRange;
    XJChartingRuleSwitches switches;
    // Bar styles leave with every switch false. Past this point a day or hour scope sets the three
    // last-value switches, a week or month scope sets only the markers, and other scopes set none.
    if (style == XJChartStyleBar || style == XJChartStyleStackedInterval) return switches;
    const bool aboutOneValue = timeScope == XJTimeScopeDay || timeScope == XJTimeScopeHour;
    switches.flatLastValue = aboutOneValue;
    switches.extendLastValue = aboutOneValue;
    switches.valueAxisAnnotation = aboutOneValue;
    switches.pointMarkerImages = timeScope == XJTimeScopeWeek || timeScope == XJTimeScopeMonth;
    return switches;
}

UXFontRef XJRoundedSystemFontOfSizeWeight(double pointSize, UXFontWeight weight) {
    UXFontDescriptor descriptor;
    descriptor.familyName = "System Rounded";
    descriptor.weight = weight;
    return UXFont::fontWithDescriptorSize(descriptor, pointSize);
}

namespace {
class IntegerChartNumberFormatter : public XJNumberFormatter {
public:
    bool returnsUnitWithValueForDisplay() const override { return false; }
    std::string stringFromNumberDisplayTypeUnitController(double number, const XJDisplayType*, const XJUnitPreferenceController*) const override {
        // llround has no defined result for NaN or infinity, so these give an empty text. Halves
        // round away from zero: 71.5 becomes "72".
        if (!std::isfinite(number)) return std::string();
        return KQFormat("%lld", static_cast<long long>(std::llround(number)));
    }
};
}  // namespace

std::shared_ptr<XJNumberFormatter> XJIntegerChartNumberFormatter() {
    // All callers share one formatter, which works because it holds no state.
    static const auto formatter = std::make_shared<IntegerChartNumberFormatter>();
    return formatter;
}
