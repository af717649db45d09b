/*
 * Builds the styled pieces of a sleep chart (colours, legend entries, strokes, a y axis) and
 * paints one rounded bar per night. Both the y extent and the drawing take a night's low and high
 * figure by the chart type of the series' context, so a series without a context works as chart
 * type 0. Drawing settles a y range, maps each figure to a screen position, paints the first fill
 * over the whole bar and lays the second over part of it. The duration and period series add no
 * drawing of their own: the chart type, not the class, decides what the second fill shows.
 */
#include "platform/kits/healthinterface/charts/XJSleepCharts.h"

#include <algorithm>

KQ_REGISTER_CLASS(XJLegendEntry)
KQ_REGISTER_CLASS(XJBlendedStrokeStyle)
KQ_REGISTER_CLASS(XJSleepSeries)
KQ_REGISTER_CLASS(XJSleepDurationSeries)
KQ_REGISTER_CLASS(XJSleepPeriodSeries)

#define XJ_NAMED_COLOR(name, r, g, b)                                                   \
    UXColorRef name() {                                                                 \
        static const UXColorRef color = UXColor::colorWithRedGreenBlueAlpha(r, g, b, 1); \
        return color;                                                                   \
    }
XJ_NAMED_COLOR(xj_sleepKeyColor, 0.31, 0.73, 0.85)
XJ_NAMED_COLOR(xj_sleepGradientTopColor, 0.36, 0.78, 0.98)
XJ_NAMED_COLOR(xj_sleepGradientBottomColor, 0.20, 0.60, 0.86)
XJ_NAMED_COLOR(xj_sleepAsleepGradientTopColor, 0.99, 0.80, 0.24)
XJ_NAMED_COLOR(xj_sleepAsleepGradientBottomColor, 0.96, 0.62, 0.13)
XJ_NAMED_COLOR(xj_chartLightGrayTextColor, 0.56, 0.56, 0.58)
#undef XJ_NAMED_COLOR

std::shared_ptr<XJLegendEntry> XJLegendEntry::legendEntryWithTitleDotColorInnerDotColor(std::string title, UXColorRef dotColor,
                                                                                      UXColorRef innerDotColor) {
    // The constructor is protected, out of reach of std::make_shared, so the object is made with
    // new here.
    std::shared_ptr<XJLegendEntry> entry(new XJLegendEntry());
    entry->title_ = std::move(title);
    entry->dotColor_ = std::move(dotColor);
    entry->innerDotColor_ = std::move(innerDotColor);
    return entry;
}

std::shared_ptr<XJBlendedStrokeStyle> XJBlendedStrokeStyle::strokeStyleWithColorLineWidth(UXColorRef color, double lineWidth) {
    std::shared_ptr<XJBlendedStrokeStyle> stroke(new XJBlendedStrokeStyle());
    stroke->setColor(std::move(color));
    stroke->setLineWidth(lineWidth);
    return stroke;
}

// Keeps the dash pattern in step with the style number: 1 gives {2, 2} and any other value clears
// the pattern, so going from 1 back to 0 is solid again.
void XJBlendedStrokeStyle::setDashStyle(int64_t style) {
    dashStyle_ = style;
    setDashPattern(style == 1 ? std::vector<double>{2, 2} : std::vector<double>{});
}

XJNumericAxisRef XJSleepUtilities::verticalNumericalAxis() {
    auto axis = XJNumericAxis::init();
    auto style = XJAxisStyle::init();
    auto labels = XJAxisLabelStyle::init();
    labels->setTextColor(xj_chartLightGrayTextColor());
    labels->setFont(UXFont::systemFontOfSize(10));
    style->setLabelStyle(labels);
    axis->setAxisStyle(style);
    return axis;
}

namespace {
// Bars are painted in one flat colour, so a gradient comes down to its first colour. A null fill
// or one of another kind gives null, and the drawing then skips that layer.
UXColorRef fillColor(const XJFillStyleRef& fill) {
    if (auto gradient = std::dynamic_pointer_cast<XJGradientFillStyle>(fill)) return gradient->firstColor();
    if (auto solid = std::dynamic_pointer_cast<XJSolidFillStyle>(fill)) return solid->color();
    return nullptr;
}
}  // namespace

// Uses the same two figures as the drawing, so a range built from these extents fits the bars.
// Points that are not sleep nights get the base class's answer.
std::pair<KQValue, KQValue> XJSleepSeries::yExtentOfPoint(const XJChartPoint& point) const {
    auto night = dynamic_cast<const XJSleepChartPoint*>(&point);
    if (!night) return XJGraphSeries::yExtentOfPoint(point);
    return {KQValue(night->minYValueForChartType(chartType())), KQValue(night->maxYValueForChartType(chartType()))};
}

void XJSleepSeries::drawWithBlockCoordinatesVisibleBarCountPointTransformContextAxisRect(
    const std::vector<XJGraphSeriesCoordinate>& coordinates, int64_t visibleBarCount, const XJGraphViewXAxisTransform&,
    UXGraphicsContext& context, GRRect axisRect) const {
    if (coordinates.empty() || defaultFills_.empty()) return;
    const int64_t type = chartType();
    double low = 0, high = 0;
    // The series' range counts only when both its ends are numbers; otherwise the range runs from
    // 0 to the highest figure among the given nights.
    if (const auto& range = yAxisRange(); range && range->minValue().isNumber() && range->maxValue().isNumber()) {
        low = range->minValue().doubleValue();
        high = range->maxValue().doubleValue();
    } else {
        for (const auto& c : coordinates)
            if (auto point = std::dynamic_pointer_cast<const XJSleepChartPoint>(c.point)) high = std::max(high, point->maxYValueForChartType(type));
    }
    // The negated test also returns on a NaN bound, and it keeps screenY from dividing by a zero
    // span.
    if (!(high > low)) return;
    const double bottom = axisRect.origin.y + axisRect.size.height;
    // Screen y grows downwards, so higher values lie nearer the top. With a range of 0 to 10, a
    // height of 200 and a bottom of 200, the value 8 lands at 40; values outside the range stick
    // to the nearer edge.
    const auto screenY = [&](double v) { return bottom - (std::clamp(v, low, high) - low) / (high - low) * axisRect.size.height; };
    // A bar takes 60% of its slot: 350 points over 7 visible bars give slots of 50 and bars of 30.
    const double width = axisRect.size.width / double(visibleBarCount > 0 ? visibleBarCount : 1) * 0.6;
    for (const auto& c : coordinates) {
        auto point = std::dynamic_pointer_cast<const XJSleepChartPoint>(c.point);
        if (!point) continue;
        const double top = screenY(point->maxYValueForChartType(type)), base = screenY(point->minYValueForChartType(type));
        // Also drops a night lying wholly outside the range, since both its ends clamp to the same
        // edge.
        if (base - top <= 0) continue;
        // The match is exact on doubles, so highlightedX must be the night's end date in seconds
        // since the reference date. Without highlighted fills the night keeps the default ones.
        const bool highlighted =
            highlightedX_ && *highlightedX_ == point->sleepDay()->endDate().timeIntervalSinceReferenceDate() && !highlightedFills_.empty();
        const auto& fills = highlighted ? highlightedFills_ : defaultFills_;
        const GRRect bar{{c.screenPoint.x - width / 2, top}, {width, base - top}};
        if (auto color = fillColor(fills[0])) {
            context.setFillColor(color);
            context.fillPath(UXBezierPath::bezierPathWithRoundedRectCornerRadius(bar, cornerRadii_.width));
        }
        const double inBed = point->sleepDay()->inBedDuration(), asleep = point->sleepDay()->asleepDuration();
        // A night's time period: in bed from its start to its end, the spans asleep at their own times over it.
        const auto& period = point->sleepDay()->primarySleepPeriod();
        // Spans are placed by their offset from nightStart, so this needs the chart type whose
        // figures are times, not durations.
        if (type == 1 && period && fills.size() > 1) {
            if (auto color = fillColor(fills[1])) {
                context.setFillColor(color);
                for (const auto& span : period->asleepIntervals()) {
                    // A later time lies higher on screen, so the span's start has the larger y and
                    // its end is the rectangle's top.
                    const double from = screenY(span.startDate.timeIntervalSinceDate(point->nightStart()));
                    const double to = screenY(span.endDate.timeIntervalSinceDate(point->nightStart()));
                    if (from - to <= 0) continue;
                    context.fillPath(UXBezierPath::bezierPathWithRoundedRectCornerRadius({{bar.minX(), to}, {width, from - to}}, cornerRadii_.width));
                }
            }
            continue;
        }
        // The second fill takes the time of the night in bed but not asleep, at the top.
        if (fills.size() > 1 && inBed > asleep && asleep > 0) {
            // With 8 hours in bed and 6 asleep, the top quarter of the bar is repainted. A night
            // with no time asleep keeps the first fill throughout.
            if (auto color = fillColor(fills[1])) {
                const GRRect part{bar.origin, {width, bar.size.height * (inBed - asleep) / inBed}};
                context.setFillColor(color);
                context.fillPath(UXBezierPath::bezierPathWithRoundedRectCornerRadius(part, cornerRadii_.width));
            }
        }
    }
}

std::shared_ptr<XJSleepDurationSeries> XJSleepDurationSeries::init() {
    return std::shared_ptr<XJSleepDurationSeries>(new XJSleepDurationSeries());
}

std::shared_ptr<XJSleepPeriodSeries> XJSleepPeriodSeries::init() {
    return std::shared_ptr<XJSleepPeriodSeries>(new XJSleepPeriodSeries());
}
