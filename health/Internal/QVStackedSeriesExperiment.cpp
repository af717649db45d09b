/*
 * Builds a sample chart whose controller also answers the graph view's questions about its
 * content. Construction makes five sine-wave series around one shared y axis and files them in
 * three stacks, after which the graph view asks for a stack count and then for the series at each
 * offset. Loading the view sets the date range to show, falling back to a computed one if the
 * graph has none. The axis and line-style helpers are free functions, so other charts can use them
 * without this controller.
 */
#include "health/Internal/QVStackedSeriesExperiment.h"

#include "health/Internal/QVChartExperimentsData.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/kits/healthinterface/charts/XJGraphZoomLevelConfiguration.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXGraphicsPath.h"

KQ_REGISTER_CLASS(QVTestingLineSeries)

namespace {

std::shared_ptr<XJStrokeStyle> stroke(UXColorRef color, double width) {
    auto style = XJStrokeStyle::init();
    style->setColor(std::move(color));
    style->setLineWidth(width);
    return style;
}
// Fades from 30% opacity to fully transparent in the same colour, so a filled area keeps the hue
// of its line.
std::shared_ptr<XJGradientFillStyle> fading(const UXColorRef& c) {
    return XJGradientFillStyle::gradientWithFirstColorSecondColor(UXColorWithAlpha(c, 0.3), UXColorWithAlpha(c, 0));
}

}  // namespace

// Each call makes a separate axis, so series that should share a scale must be handed the same
// returned object, as _buildSeries does.
XJNumericAxisRef QVChartExperimentStandardYAxis() {
    const auto grey = UXColor::systemGrayColor();
    auto label = XJAxisLabelStyle::init();
    label->setTextColor(grey);
    label->setFont(UXFont::systemFontOfSize(12));
    label->setHorizontalAlignment(2);
    label->setVerticalAlignment(2);
    auto style = XJAxisStyle::init();
    style->setLabelStyle(label);
    style->setTickPositions(1);
    style->setLocation(1);
    style->setAxisLineStyle(stroke(grey, 2));
    auto fill = XJSolidFillStyle::init();
    fill->setColor(UXColor::whiteColor());
    style->setFillStyle(fill);
    style->setFillInnerPadding(4);
    style->setFillOuterPadding(4);
    style->setFillBorderStyle(stroke(grey, XJUIOnePixel() * 0.5));
    style->setShowGridLines(true);
    style->setGridLineStyle(stroke(UXColorWithAlpha(grey, 0.5), XJUIOnePixel()));
    auto axis = XJNumericAxis::init();
    // With automatic fitting off, the axis does not adapt its range to the values of the series
    // attached to it.
    axis->setFitsDataAutomatically(false);
    axis->setAxisStyle(style);
    return axis;
}

// Fills three style slots from the two colours. The end cap and axis annotation go only on the
// unhighlighted style, while the gradient fill goes only on the other two. The selected line
// itself is stroked in the health key colour; s colours just its marker, its fill and the separate
// selected point marker.
void QVChartExperimentApplyLineStyle(XJLineSeries& series, const UXColorRef& c, const UXColorRef& s, double width, bool endCap,
                                     bool axisAnnotation) {
    const auto m = XJChartSeriesPointMarkerWithColorRadiusStyle(c, 3, 1);
    auto unhighlighted = XJLineSeriesPresentationStyle::init();
    unhighlighted->setStrokeStyle(stroke(c, width));
    unhighlighted->setWaveForm(0);
    if (endCap) unhighlighted->setLineEndCap(m);
    if (axisAnnotation) {
        auto label = XJAxisLabelStyle::init();
        label->setTextColor(c);
        auto annotation = XJAxisAnnotationStyle::init();
        annotation->setLabelStyle(label);
        unhighlighted->setAxisAnnotationStyle(annotation);
    }
    auto highlighted = XJLineSeriesPresentationStyle::init();
    highlighted->setStrokeStyle(stroke(c, width));
    highlighted->setPointMarker(m);
    highlighted->setFillStyle(fading(c));
    highlighted->setWaveForm(0);
    auto selected = XJLineSeriesPresentationStyle::init();
    selected->setStrokeStyle(stroke(XJHealthKeyColor(), width));
    selected->setPointMarker(XJChartSeriesPointMarkerWithColorRadiusStyle(s, 3, 0));
    selected->setFillStyle(fading(s));
    selected->setWaveForm(0);
    // The platform series orders its styles unselected, selected, highlighted.
    series.setPresentationStyles({unhighlighted, selected, highlighted});
    series.setSelectedPointMarker(XJChartSeriesPointMarkerWithColorRadiusStyle(s, 5, 0));
}

std::shared_ptr<QVTestingLineSeries> QVTestingLineSeries::init() { return std::shared_ptr<QVTestingLineSeries>(new QVTestingLineSeries()); }

// The base class draws first, so the reference lines lie on top of the data line. State is saved
// after that call and restored at the end, which keeps the colour and width set here from
// affecting later drawing. Without a first style that has a stroke, the context's current stroke
// colour is used.
void QVTestingLineSeries::drawWithBlockCoordinatesVisibleBarCountPointTransformContextAxisRect(
    const std::vector<XJGraphSeriesCoordinate>& coordinates, int64_t visibleBarCount, const XJGraphViewXAxisTransform& pointTransform,
    UXGraphicsContext& context, GRRect rect) const {
    XJLineSeries::drawWithBlockCoordinatesVisibleBarCountPointTransformContextAxisRect(coordinates, visibleBarCount, pointTransform, context, rect);
    context.saveGState();
    // Read at drawing time, so a series restyled later draws its lines in the new colour.
    if (!presentationStyles().empty() && presentationStyles().front() && presentationStyles().front()->strokeStyle())
        context.setStrokeColor(presentationStyles().front()->strokeStyle()->color());
    context.setLineWidth(XJUIOnePixel());
    const double x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height, o = referenceLineOffset_;
    // Each call strokes one connected polyline. The first point moves the pen and the others add
    // segments; beginPath clears the context's path, so the second reference line does not stroke
    // the first again.
    const auto stroked = [&](std::initializer_list<GRPoint> points) {
        UXGraphicsPath path;
        bool first = true;
        for (const auto& p : points) {
            if (first) path.moveToPoint(p);
            else path.addLineToPoint(p);
            first = false;
        }
        context.beginPath();
        context.addPath(path);
        context.strokePath();
    };
    // The first and last segments are the slanted ticks. For a rect at (0, 0) of 300 by 200 and an
    // offset of 15, this line runs (5, 10), (0, 15), (300, 15), (295, 20), and the vertical one
    // (10, 5), (15, 0), (15, 200), (20, 195).
    stroked({{x + 5, y + o - 5}, {x, y + o}, {x + w, y + o}, {x + w - 5, y + o + 5}});
    stroked({{x + o - 5, y + 5}, {x + o, y}, {x + o, y + h}, {x + o + 5, y + h - 5}});
    context.restoreGState();
}

// The series is kept as given: a null one would still be reported as one stack holding one null
// entry.
std::shared_ptr<XJScalarGraphSeriesDelegate> XJScalarGraphSeriesDelegate::initWithGraphSeries(XJGraphSeriesRef series) {
    auto delegate = std::shared_ptr<XJScalarGraphSeriesDelegate>(new XJScalarGraphSeriesDelegate());
    delegate->series_ = std::move(series);
    return delegate;
}

UXColorRef XJScalarGraphSeriesDelegate::seriesSelectionLineColorForGraphView(XJGraphView&) const { return XJHealthKeyColor(); }

// The base initialiser runs first because _buildSeries reaches the graph view through _alignYAxes.
// The experiment becomes the delegate before its series exist, so a stack count asked for in
// between is 0.
std::shared_ptr<QVStackedSeriesExperiment> QVStackedSeriesExperiment::initWithProfile(std::shared_ptr<QVProfile> profile) {
    auto experiment = std::shared_ptr<QVStackedSeriesExperiment>(new QVStackedSeriesExperiment());
    experiment->_initWithDateZoomPreviousDateZoomPreviousXAxisSpace(2, 2, 0);
    experiment->profile_ = std::move(profile);
    experiment->minimumSize_ = {1, 400};
    experiment->setGraphViewDelegateProxy(experiment);
    experiment->_buildSeries();
    return experiment;
}

// The one colour serves as both series and selection colour, so a selected series keeps its hue in
// marker and fill.
std::shared_ptr<QVTestingLineSeries> QVStackedSeriesExperiment::testSeriesColorHourOffsetYAxisAnnotateLastValue(
    int64_t referenceOffset, UXColorRef color, double hourOffset, XJNumericAxisRef yAxis, bool) {
    auto series = QVTestingLineSeries::init();
    series->setReferenceLineOffset(double(referenceOffset));
    QVChartExperimentApplyLineStyle(*series, color, color, XJUIOnePixel() + 2, true, true);
    series->setYAxis(std::move(yAxis));
    series->setDataSource(QVChartExperimentsSimpleDataSource::initWithSineData(hourOffset));
    return series;
}

void QVStackedSeriesExperiment::_buildSeries() {
    const auto axis = QVChartExperimentStandardYAxis();
    // All five series receive the same axis object. Reference offsets rise by 10 from 15 to 55, so
    // within equal rects no two series' lines coincide, and the hour offsets rise by 4 from 0 to
    // 16 to set the sine waves apart.
    const auto make = [&](int64_t offset, UXColorRef color, double hours, bool annotate) -> XJGraphSeriesRef {
        return testSeriesColorHourOffsetYAxisAnnotateLastValue(offset, std::move(color), hours, axis, annotate);
    };
    series_ = {{make(15, UXColor::redColor(), 0, false), make(25, UXColor::colorWithRedGreenBlueAlpha(0, 0, 1, 1), 4, true)},
               {make(35, UXColor::colorWithRedGreenBlueAlpha(0, 1, 0, 1), 8, false)},
               {make(45, UXColor::colorWithRedGreenBlueAlpha(0.5, 0, 0.5, 1), 12, false), make(55, UXColor::blackColor(), 16, true)}};
    _alignYAxes();
}

// Collects one axis per series in stack order without removing duplicates. setSeries only stores
// its stacks, so this must run again for the graph view to receive the axes of replaced series.
void QVStackedSeriesExperiment::_alignYAxes() {
    std::vector<XJNumericAxisRef> axes;
    for (const auto& stack : series_)
        for (const auto& series : stack) axes.push_back(series->yAxis());
    graphView()->setAxesToShowSimultaneouslyStackOffset(std::move(axes), 0);
}

void QVStackedSeriesExperiment::viewDidLoad() {
    XJDateGraphViewController::viewDidLoad();
    const auto view = graphView();
    const auto config = XJGraphZoomLevelConfiguration::configurationForZoomLevel(2);
    // Without a configuration for this zoom level there is no canonical size to work from, so both
    // ranges stay as they were.
    if (!config) return;
    // The platform date graph sets no axis range of its own: the four weeks of sample data up to today's end.
    if (!view->effectiveAxisRange()) {
        // The end is midnight after today and the start 29 days of 86400 seconds earlier. Loaded
        // on 30 May at 15:00, with no clock change in between, the range is 2 May 00:00 to 31 May
        // 00:00. Setting it here also guarantees the range that is dereferenced below.
        const auto calendar = KQGregorianCalendar::currentCalendar();
        const KQDate end = calendar->startOfDayForDate(KQDate::now()).dateByAddingTimeInterval(86400);
        const auto axis = XJValueRange::valueRangeWithMinValueMaxValue(KQValue(end.dateByAddingTimeInterval(-29 * 86400.0)), KQValue(end));
        view->setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(axis, axis, axis);
    }
    const auto maximum = view->effectiveAxisRange()->maxValue().dateValue();
    // The visible window ends at the axis maximum and reaches back by the canonical size: 604800
    // seconds would show the last seven days. The start is not clamped to the axis minimum.
    const KQDate start(maximum.timeIntervalSinceReferenceDate() - config->canonicalSize());
    view->setEffectiveVisibleRangeActiveAnimated(XJValueRange::valueRangeWithMinValueMaxValue(KQValue(start), KQValue(maximum)), false);
}

// The zoom is ignored, so the stacks are the same at every level. As built, offsets 0, 1 and 2
// give two, one and two series; -1 or 3 gives an empty list.
std::vector<XJGraphSeriesRef> QVStackedSeriesExperiment::graphViewGraphSeriesForZoomStackOffset(XJGraphView&, XJTimeScope, int64_t offset) {
    if (offset < 0 || offset >= int64_t(series_.size())) return {};
    return series_[size_t(offset)];
}

UXColorRef QVStackedSeriesExperiment::seriesSelectionLineColorForGraphView(XJGraphView&) const { return XJHealthKeyColor(); }
