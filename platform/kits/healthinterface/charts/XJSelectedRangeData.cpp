/*
 * Reduces the values of a span of points to one prefix and one formatted text with its unit.
 * XJSelectedRangeDataForValues does the work for both callers: the formatter runs it once per
 * series of a graph view, and the lollipop's data source calls it directly for a selected range.
 * The chart style at the time scope decides between total, range, single value and average. The
 * prefix stays apart from the value text, and the label helper renders it on request.
 */
#include "platform/kits/healthinterface/charts/XJSelectedRangeData.h"

#include <algorithm>
#include <numeric>

#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/charts/XJGraphView.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"

KQ_REGISTER_CLASS(XJSelectedRangeData)

std::shared_ptr<XJSelectedRangeData> XJSelectedRangeData::init() {
    return std::shared_ptr<XJSelectedRangeData>(new XJSelectedRangeData());
}

UXAttributedStringRef XJSelectedRangeLabel::labelTextForSelectedRangeData(const XJSelectedRangeData& data, UXFontRef font,
                                                                          UXColorRef color, bool prefersImagePrefix) {
    std::optional<std::string> text = data.prefixText();
    // The image name steps in only when the text is missing or empty and the caller allows it.
    if ((!text || text->empty()) && prefersImagePrefix) text = data.prefixImageName();
    // Nil instead of an empty string lets a caller leave out the space it would put after a
    // prefix.
    if (!text || text->empty()) return nullptr;
    UXTextAttributes attributes;
    attributes.font = std::move(font);
    attributes.foregroundColor = std::move(color);
    return UXAttributedString::initWithString(*text, attributes);
}

// Null parts are skipped, so callers can pass an optional prefix unchecked. With nothing to join
// the result is an empty string, not nil. The locale has no effect on the order.
UXAttributedStringRef XJUIJoinAttributedStringsForLocale(const std::vector<UXAttributedStringRef>& parts,
                                                         const std::shared_ptr<const KQLocale>&) {
    auto joined = UXMutableAttributedString::initWithString("");
    for (const auto& part : parts)
        if (part) joined->appendAttributedString(*part);
    return joined->immutableCopy();
}

KQ_REGISTER_CLASS(XJSelectedRangeFormatter)

std::shared_ptr<XJSelectedRangeFormatter> XJSelectedRangeFormatter::init() {
    return std::shared_ptr<XJSelectedRangeFormatter>(new XJSelectedRangeFormatter());
}

XJSelectedRangeDataRef XJSelectedRangeDataForValues(const std::vector<double>& values, bool valuesAreRanges,
                                                    const std::shared_ptr<const XJDisplayType>& displayType, int64_t timeScope,
                                                    const UXFontRef& majorFont, const UXFontRef& minorFont,
                                                    const std::shared_ptr<XJUnitPreferenceController>& unitController,
                                                    const std::vector<double>& ends) {
    // Everything below relies on at least one value: front(), the dereferenced low and high, and
    // the division for the mean.
    if (values.empty()) return nullptr;
    // Without a type or charting rules the style is 3, which matches neither branch below and so
    // gives the lone value or the average.
    int64_t style = displayType && displayType->chartingRules() ? displayType->chartingRules()->chartStyleForTimeScope(timeScope) : 3;
    // Values that stand for ranges override every style but the total: bars are still summed.
    if (valuesAreRanges && style != 1) style = 2;
    const int64_t decimals = displayType ? displayType->decimalPrecision() : 0;
    // The ends count only for a range. Values 80 and 90 with ends 60, 100, 85 and 95 read 60–100;
    // without ends they read 80–90.
    const std::vector<double>& span = style == 2 && !ends.empty() ? ends : values;
    const auto [low, high] = std::minmax_element(span.begin(), span.end());
    const double sum = std::accumulate(values.begin(), values.end(), 0.0);
    auto data = XJSelectedRangeData::init();
    std::string text;
    // The number the unit name is looked up for. Each branch that prints something other than the
    // first value must update it.
    double shown = values.front();
    if (style == 1) {
        data->setPrefixText("TOTAL");
        shown = sum;
        text = XJFormattedNumber(sum, decimals);
    } else if (style == 2) {
        data->setPrefixText("RANGE");
        // A range prints two numbers but has one unit, which is chosen by the high end.
        shown = *high;
        // A span whose low and high are equal prints the number once, without a dash.
        text = *low == *high ? XJFormattedNumber(*low, decimals)
                             : XJFormattedNumber(*low, decimals) + "\u2013" + XJFormattedNumber(*high, decimals);
    } else if (values.size() == 1) {
        // A single value is neither a sum nor a mean, so it gets no prefix.
        text = XJFormattedNumber(shown, decimals);
    } else {
        data->setPrefixText("AVG");
        // The plain mean, each value weighing the same: 60, 70 and 80 give 70.
        shown = sum / double(values.size());
        text = XJFormattedNumber(shown, decimals);
    }
    UXTextAttributes major, minor;
    major.font = majorFont;
    minor.font = minorFont;
    auto value = UXMutableAttributedString::initWithString(text, major);
    std::string unit = displayType && unitController ? displayType->unitNameForValueUnitPreferenceController(shown, *unitController) : "";
    // Workouts have no unit of their own; their chart counts the minutes they last.
    if (unit.empty() && displayType && unitController && displayType->kind() == "workout")
        unit = unitController->localizedDisplayNameForUnit(*XJUnit::unitFromString("min"), *displayType);
    // The space belongs to the unit's part, so a value without a unit has no trailing blank.
    if (!unit.empty()) value->appendAttributedString(*UXAttributedString::initWithString(" " + unit, minor));
    data->setAttributedString(value->immutableCopy());
    return data;
}

// The last parameter is unnamed because this implementation does not use it; an override may.
std::vector<XJSelectedRangeDataRef> XJSelectedRangeFormatter::selectedRangeDataWithGraphViewMajorFontMinorFontDisplayTypeTimeScopeContext(
    const XJGraphView& graphView, const UXFontRef& majorFont, const UXFontRef& minorFont,
    const std::shared_ptr<const XJDisplayType>& displayType, int64_t timeScope, int64_t) const {
    std::vector<XJSelectedRangeDataRef> columns;
    for (const auto& series : graphView.allSeries()) {
        std::vector<double> values;
        for (const auto& point : graphView.visibleChartPointsForSeries(series))
            for (const KQValue& y : point->allYValues())
                if (!y.isNil()) values.push_back(y.doubleValue());
        // No ends are passed, so a range style spans the lowest to the highest visible y value. A
        // series without values adds no column, so a column's index need not match its series'
        // index.
        if (auto data = XJSelectedRangeDataForValues(values, false, displayType, timeScope, majorFont, minorFont, unitController_))
            columns.push_back(std::move(data));
    }
    return columns;
}
