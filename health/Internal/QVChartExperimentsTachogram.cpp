/*
 * Builds a line chart of two point sets over a numeric x axis and applies its ranges once the view
 * has loaded. The factory measures both sets together, turns each into a styled series on one
 * shared y axis and hands them to the base chart as a single stack. It also keeps the series and
 * two x ranges in the chart object, because viewDidLoad needs them later. Each layout pass then
 * hands the chart to the shared scaling helper, after the base class has done its part.
 */
#include "health/Internal/QVChartExperimentsTachogram.h"

#include <limits>

#include "health/InteractiveCharts/QVInteractiveChartDisplayType.h"
#include "health/Internal/QVChartExperimentsCharts.h"
#include "health/Internal/QVChartExperimentsData.h"
#include "health/Internal/QVStackedSeriesExperiment.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/kits/healthinterface/XJTimePeriodStrings.h"
#include "platform/kits/healthinterface/charts/XJChartStyles.h"
#include "platform/kits/healthinterface/charts/XJGraphViewController.h"

// The two maxima are independent, so they may come from different points: {4, 118} and {8, 63}
// give {8, 118}. With no points, or no coordinate above zero, the result stays just above zero, so
// a range that starts at 0 keeps its direction and some width.
std::pair<double, double> QVChartExperimentsTachogram::extentOfData(const std::vector<GRPoint>& irregular, const std::vector<GRPoint>& normal) {
    double x = std::numeric_limits<double>::min(), y = std::numeric_limits<double>::min();
    for (const auto* set : {&irregular, &normal})
        for (const auto& p : *set) {
            x = std::max(x, double(p.x));
            y = std::max(y, double(p.y));
        }
    return {x, y};
}

std::shared_ptr<XJLineSeries> QVChartExperimentsTachogram::tachogramSeriesWithDataUnitMaximumYAxisIrregularBeatStyle(
    const std::vector<GRPoint>& data, const XJUnitRef& unit, double maximumY, XJNumericAxisRef axis, bool irregular) {
    const auto key = XJHealthKeyColor();
    const auto c = irregular ? key : UXColor::colorWithRedGreenBlueAlpha(0.9, 0.9, 0.9, 1);
    // Irregular beats get a wider line and twice the marker radius, 6 against 3, so they stand out
    // from the light gray dashed line of the normal ones.
    const double w = XJUIOnePixel() + (irregular ? 5 : 3), r = irregular ? 6 : 3;
    const auto v = XJChartSeriesPointMarkerWithColorRadiusStyle(c, r, 1), a = XJChartSeriesPointMarkerWithColorRadiusStyle(key, r, 0);
    auto stroke = XJStrokeStyle::init();
    stroke->setColor(c);
    stroke->setLineWidth(w);
    if (!irregular) stroke->setDashStyle(3);
    auto unhighlighted = XJLineSeriesPresentationStyle::init();
    unhighlighted->setStrokeStyle(stroke);
    if (irregular) unhighlighted->setPointMarker(v);
    unhighlighted->setWaveForm(0);
    unhighlighted->setLineEndCap(v);
    auto highlighted = XJLineSeriesPresentationStyle::init();
    highlighted->setStrokeStyle(stroke);
    highlighted->setPointMarker(a);
    highlighted->setFillStyle(XJGradientFillStyle::gradientWithFirstColorSecondColor(UXColorWithAlpha(c, 0.3), UXColorWithAlpha(c, 0)));
    highlighted->setWaveForm(0);
    // Selection needs a stroke of its own: the key colour replaces the gray and no dash is set, so
    // a selected normal line differs from its resting form in both.
    auto selectedStroke = XJStrokeStyle::init();
    selectedStroke->setColor(key);
    selectedStroke->setLineWidth(w);
    auto selected = XJLineSeriesPresentationStyle::init();
    selected->setStrokeStyle(selectedStroke);
    selected->setPointMarker(a);
    selected->setFillStyle(XJGradientFillStyle::gradientWithFirstColorSecondColor(UXColorWithAlpha(key, 0.3), UXColorWithAlpha(key, 0)));
    selected->setWaveForm(0);
    auto series = XJLineSeries::init();
    // The platform series orders its styles unselected, selected, highlighted.
    series->setPresentationStyles({unhighlighted, selected, highlighted});
    series->setSelectedPointMarker(a);
    series->setYAxis(std::move(axis));
    // Both series must get the same maximum, or equal rates would be drawn at different heights.
    series->setAxisScalingRule(XJNumericFixedAxisScalingRule::ruleWithFixedRange(
        XJValueRange::valueRangeWithMinValueMaxValue(KQValue(0.0), KQValue(maximumY))));
    series->setDataSource(XJScalarDataSource::initWithValuePointsUnitForY(data, unit ? unit->unitString() : std::string()));
    return series;
}

std::shared_ptr<QVChartExperimentsTachogram> QVChartExperimentsTachogram::initWithIrregularBeatDataNormalDataVisibleRangeProfile(
    std::vector<GRPoint> irregular, std::vector<GRPoint> normal, XJValueRangeRef visibleRange, std::shared_ptr<QVProfile> profile) {
    auto chart = std::shared_ptr<QVChartExperimentsTachogram>(new QVChartExperimentsTachogram());
    const auto [largestX, largestY] = extentOfData(irregular, normal);
    const auto unit = XJUnit::unitFromString("count/min");
    const auto axis = QVChartExperimentStandardYAxis();
    const auto formatter = XJInteractiveChartGenericStatFormatter::init();
    const std::string unitName = unit->unitString();
    // Besides building the display type, the lambda records the series in the chart. The braced
    // list below is evaluated left to right, so series_ holds irregular first and normal second.
    const auto type = [&](const std::vector<GRPoint>& data, bool irregularStyle) -> XJDisplayTypeRef {
        auto series = tachogramSeriesWithDataUnitMaximumYAxisIrregularBeatStyle(data, unit, largestY, axis, irregularStyle);
        chart->series_.push_back(series);
        return QVInteractiveChartDisplayType::initWithGraphSeriesDisplayNameUnitNameValueFormatterDataTypeCode(
            series, "Abnormal Pulse Rhythm", unitName, formatter, 5);
    };
    chart->_initWithStackedDisplayTypesProfileInitialXValueOptions({{type(irregular, true), type(normal, false)}}, std::move(profile),
                                                                   KQValue(), kScalarExperimentOptions);
    // viewDidLoad reads both ranges, so they have to be stored before the view is loaded.
    chart->computedAxisRange_ = XJValueRange::valueRangeWithMinValueMaxValue(KQValue(0.0), KQValue(largestX));
    chart->requestedVisibleRange_ = std::move(visibleRange);
    return chart;
}

void QVChartExperimentsTachogram::viewDidLoad() {
    QVInteractiveChartViewController::viewDidLoad();
    const auto controller = primaryGraphViewController();
    if (!controller) return;
    const auto view = controller->graphView();
    QVChartExperimentApplyRequestedRanges(*this, computedAxisRange_, requestedVisibleRange_);
    std::vector<XJNumericAxisRef> axes;
    // The graph view asks for its series only when laid out: before that, the chart's own two.
    auto shown = view->allSeries();
    if (shown.empty()) shown = series_;
    // The chart's own two series were given the same axis, so the fallback passes it twice, one
    // entry per series.
    for (const auto& series : shown) axes.push_back(series->yAxis());
    view->setAxesToShowSimultaneouslyStackOffset(std::move(axes), 0);
}

void QVChartExperimentsTachogram::viewDidLayoutSubviews() {
    QVInteractiveChartViewController::viewDidLayoutSubviews();
    QVChartExperimentScaleOnceLaidOut(*this);
}
