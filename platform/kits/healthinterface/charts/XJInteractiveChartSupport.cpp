/*
 * Builds the series a display type is charted with and the date and number texts shown around a
 * chart. The series function checks scope and type, picks bars or a line, then attaches title, y
 * axis, cached data and, for quantities, a scaling rule. The text functions keep no state: each
 * derives its string from its arguments, with the time scope choosing the date pattern or span.
 */
#include "platform/kits/healthinterface/charts/XJInteractiveChartSupport.h"

#include <algorithm>
#include <cmath>

#include "platform/kits/healthinterface/XJChartDataCacheController.h"
#include "platform/kits/healthinterface/XJDateCache.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"
#include "platform/kits/healthinterface/charts/XJCacheBackedChartSeriesDataSource.h"
#include "platform/kits/healthinterface/charts/XJChartSeriesPointMarkerMaker.h"
#include "platform/kits/healthinterface/charts/XJChartTime.h"
#include "platform/ui/UXColorWithAlpha.h"

// The axis and its styles are put together on each call, not kept in a shared variable here.
XJNumericAxisRef XJStandardChartYAxis() {
    const auto grey = UXColor::colorWithRedGreenBlueAlpha(0.56, 0.56, 0.58, 1);
    auto label = XJAxisLabelStyle::init();
    label->setTextColor(grey);
    label->setFont(UXFont::systemFontOfSize(11));
    auto grid = XJStrokeStyle::init();
    grid->setColor(UXColorWithAlpha(grey, 0.35));
    grid->setLineWidth(0.5);
    auto line = XJStrokeStyle::init();
    line->setColor(UXColorWithAlpha(grey, 0.6));
    line->setLineWidth(1);
    auto style = XJAxisStyle::init();
    style->setLabelStyle(label);
    style->setGridLineStyle(grid);
    style->setAxisLineStyle(line);
    auto axis = XJNumericAxis::init();
    axis->setAxisStyle(style);
    axis->setMaximumLabelCount(4);
    return axis;
}

XJGraphSeriesRef xj_standardSeriesForTimeScopeDisplayCategoryUnitControllerDataCacheControllerDisplayCategoryController(
    const XJDisplayType& displayType, XJTimeScope timeScope, const XJDisplayCategoryRef& displayCategory,
    const std::shared_ptr<XJUnitPreferenceController>& unitController,
    const std::shared_ptr<XJChartDataCacheController>& dataCacheController, const std::shared_ptr<XJDisplayCategoryController>&) {
    // The scope is checked before the charting rules are asked, so they see valid scopes only.
    // Callers must expect a null series from here and from the style test below.
    if (!XJTimeScopeIsValid(timeScope) || !displayType.sampleType()) return nullptr;
    // A type without charting rules falls back to the point style, which takes the line branch
    // below.
    const int64_t style = displayType.chartingRules() ? displayType.chartingRules()->chartStyleForTimeScope(timeScope) : XJChartStylePoint;
    if (style == 0) return nullptr;
    // Without a category the colour stays null and is handed to the styles as it is.
    const UXColorRef color = displayCategory ? displayCategory->seriesColor() : nullptr;
    XJGraphSeriesRef series;
    if (style == XJChartStyleBar) {
        auto bars = XJBarSeries::init();
        auto fill = XJSolidFillStyle::init();
        fill->setColor(color);
        bars->setUnselectedFillStyle(fill);
        series = bars;
    } else {
        auto line = XJLineSeries::init();
        auto stroke = XJStrokeStyle::init();
        stroke->setColor(color);
        auto presentation = XJLineSeriesPresentationStyle::init();
        presentation->setStrokeStyle(stroke);
        // Each value is a dot on the line: a span with one value (one reading, one day of a week) shows all the same.
        presentation->setPointMarker(XJChartSeriesPointMarkerWithColorRadiusStyle(color, 3, 0));
        line->setPresentationStyles({presentation});
        series = line;
    }
    series->setTitle(displayType.displayName());
    series->setYAxis(XJStandardChartYAxis());
    // The display type must be owned by a shared_ptr, even when no cache controller is given,
    // because this runs before that test.
    auto self = std::static_pointer_cast<const XJDisplayType>(displayType.shared_from_this());
    // Without a cache controller the series still comes back with its title and axis, but no data
    // source is set on it.
    if (dataCacheController) {
        auto source = XJCacheBackedChartSeriesDataSource::init();
        source->setChartCache(dataCacheController->interactiveChartsCacheForDisplayTypeTimeScope(self, timeScope));
        series->setDataSource(source);
    }
    // Types that are not quantities get no scaling rule here. For quantities the rule is set even
    // without a unit controller, just with no unit given to it.
    if (kq::isKindOf<XJQuantityType>(displayType.objectType())) {
        auto rule = XJNumericMinimumRangeAxisScalingRule::ruleWithDefaultYAxisRangeAxisRangeOverrides(10);
        if (unitController) rule->setUnit(unitController->unitForDisplayType(displayType));
        series->setAxisScalingRule(rule);
    }
    return series;
}

// Both ends must hold dates before dateValue is read. The order of the two ends is not checked.
std::optional<XJChartDateInterval> xj_dateIntervalWithValueRange(const XJValueRangeRef& range) {
    if (!range || !range->minValue().isDate() || !range->maxValue().isDate()) return std::nullopt;
    return XJChartDateInterval{range->minValue().dateValue(), range->maxValue().dateValue()};
}

std::string XJLastUpdatedIntervalText(const XJChartDateInterval& interval, XJTimeScope timeScope, const XJDateCache&,
                                      bool endIsExclusive) {
    const KQDate start = interval.first;
    KQDate end = interval.second;
    // Stepping back one second keeps the next period out of the text: a week ending Monday 00:00
    // ends on Sunday 23:59:59 and so names Sunday. Intervals of a second or less stay as they are,
    // since the step would put the end at or before the start.
    if (endIsExclusive && end.timeIntervalSinceDate(start) > 1) end = end.dateByAddingTimeInterval(-1);
    switch (timeScope) {
        case XJTimeScopeHour: return XJHourPrecisionDateIntervalString(start, end);
        // A day is named by its start alone, so the end has no effect at this scope.
        case XJTimeScopeDay: return XJDateStringWithTemplate(start, "yMMMd");
        case XJTimeScopeYear: return XJDateIntervalString(start, end, "yMMM");
        default: return XJDayPrecisionDateIntervalString(start, end);
    }
}

namespace {
// Components the calendar cannot turn into a date fall back to KQDate(0), so the annotation
// functions have a date to format in that case too.
KQDate dateOf(const KQDateComponents& components, const KQGregorianCalendar& calendar) {
    return calendar.dateFromComponents(components).value_or(KQDate(0));
}
}  // namespace

std::string XJUpperStringForAnnotationDateWithTimeScope(const KQDateComponents& components, const KQGregorianCalendar& calendar,
                                                       XJTimeScope timeScope) {
    const KQDate date = dateOf(components, calendar);
    return XJDateStringWithTemplate(date, timeScope == XJTimeScopeYear ? "MMMM" : "MMMd");
}

std::string XJLowerStringForAnnotationDateWithTimeScope(const KQDateComponents& components, const KQGregorianCalendar& calendar,
                                                       XJTimeScope timeScope) {
    const KQDate date = dateOf(components, calendar);
    if (timeScope == XJTimeScopeDay || timeScope == XJTimeScopeHour) {
        // The components give only the start of the span, so its length comes from the scope. A
        // point at 14:00 covers 14:00 to 15:00 at the day scope and 14:00 to 14:01 at the hour
        // scope.
        const KQDate end = date.dateByAddingTimeInterval(timeScope == XJTimeScopeDay ? 3600 : 60);
        return XJDateStringWithTemplate(date, "jmm") + XJAnnotationRangeSeparator + XJDateStringWithTemplate(end, "jmm");
    }
    return XJDateStringWithTemplate(date, "y");
}

std::string XJSignificantDigitsNumberString(double value) {
    constexpr int64_t kSignificantDigits = 6;
    // Zero and non-finite values leave early because their logarithm gives no finite digit count
    // to convert to an integer.
    if (value == 0 || !std::isfinite(value)) return XJFormattedNumber(value, 0);
    // Counts the digits before the decimal point: 72.5 has 2, which leaves 4 decimals. Below 0.1
    // the count goes negative and adds decimals: 0.05 gives -1, so 7 decimals, and the zeros after
    // the point use up none of the six digits.
    const int64_t integerDigits = int64_t(std::floor(std::log10(std::fabs(value)))) + 1;
    return XJFormattedNumber(value, std::max<int64_t>(0, kSignificantDigits - integerDigits));
}
