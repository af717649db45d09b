/*
 * Turns parsed or ready-made experiment data into interactive charts. The factories that build a
 * chart share one order: create the chart object, give a series its style and data source, wrap it
 * in a display type, then pass that to the stacked initialiser of the base chart. The text
 * variants parse their entries first and hand over to the typed factory. Work that needs a live
 * graph waits for callbacks: the scalar bar chart stores its ranges until its view loads and
 * scales after layout, and the goal line chart picks its axes when display types are configured.
 */
#include "health/Internal/QVChartExperimentsCharts.h"

#include <algorithm>

#include "health/InteractiveCharts/QVInteractiveChartDisplayType.h"
#include "health/Internal/QVStackedSeriesExperiment.h"
#include "platform/core/KQString.h"
#include "platform/intl/KQNumberFormatter.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/kits/healthinterface/XJTimePeriodStrings.h"
#include "platform/kits/healthinterface/charts/XJGraphViewController.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartAnnotationFormatter.h"
#include "platform/stores/health/XJQuantity.h"

KQ_REGISTER_CLASS(QVChartExperimentsDoctorAppointments)
KQ_REGISTER_CLASS(QVChartExperimentsMedicationDosage)
KQ_REGISTER_CLASS(QVChartExperimentsScalarBarChart)
KQ_REGISTER_CLASS(QVChartExperimentsGoalLineController)

namespace {

// A line series in the experiments' line style (selection colour red, one pixel + 1 wide) on the axis.
std::shared_ptr<XJLineSeries> experimentLineSeries(const UXColorRef& color, bool endCap, bool axisAnnotation, XJNumericAxisRef axis,
                                                   std::shared_ptr<XJGraphSeriesDataSource> source) {
    // The axis is passed in rather than made here, so a caller can give several series the same
    // one, as the goal lines do. With a one-pixel value of 0.5 the stroke is 1.5 wide.
    auto series = XJLineSeries::init();
    QVChartExperimentApplyLineStyle(*series, color, UXColor::redColor(), XJUIOnePixel() + 1, endCap, axisAnnotation);
    series->setYAxis(std::move(axis));
    series->setDataSource(std::move(source));
    return series;
}

XJDisplayTypeRef experimentType(XJGraphSeriesRef series, std::string name, std::string unitName,
                                XJInteractiveChartDataFormatterRef formatter = XJInteractiveChartGenericStatFormatter::init()) {
    // The experiments share the data type code 3, so that code cannot tell one experiment type
    // from another. The formatter has to suit the data its points carry: single-point data goes
    // with the default one, while the appointments pass the annotation formatter because their
    // points carry annotation data.
    return QVInteractiveChartDisplayType::initWithGraphSeriesDisplayNameUnitNameValueFormatterDataTypeCode(
        std::move(series), std::move(name), std::move(unitName), std::move(formatter), 3);
}

std::string unitStringOf(const std::string& text) {
    // Text that does not parse as a unit is kept as it stands, so a made-up unit name still labels
    // the chart instead of dereferencing a missing unit.
    const auto unit = XJUnit::unitFromString(text);
    return unit ? unit->unitString() : text;
}

std::shared_ptr<XJStrokeStyle> barStroke(const UXColorRef& color, double width) {
    auto stroke = XJStrokeStyle::init();
    // The alpha of 0.8 is applied here, so callers pass the plain colour, and the selected and
    // unselected bars end up equally translucent.
    stroke->setColor(UXColorWithAlpha(color, 0.8));
    stroke->setLineWidth(width);
    stroke->setLineCap(1);
    return stroke;
}

}  // namespace

void QVChartExperimentApplyRequestedRanges(QVInteractiveChartViewController& chart, const XJValueRangeRef& axisRange,
                                           const XJValueRangeRef& visibleRange) {
    // The visible range fills two arguments, so the effective and the active visible range start
    // out equal. Without a primary graph controller the call does nothing and remembers nothing,
    // so it must come once that controller exists.
    if (const auto& controller = chart.primaryGraphViewController())
        controller->graphView()->setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(axisRange, visibleRange,
                                                                                                           visibleRange);
}

void QVChartExperimentScaleOnceLaidOut(QVInteractiveChartViewController& chart) {
    // Both checks come before the view and the graph are used, so a layout call that arrives early
    // simply returns and a later pass can do the work.
    const auto& controller = chart.primaryGraphViewController();
    if (!controller || !chart.isViewLoaded()) return;
    // The graph lays out after its parents; it must know its visible range before it can scale.
    for (const auto& view : chart.view()->subviews()) view->layoutIfNeeded();
    // One shown series without a y range is enough to scale the graph. Once they have their
    // ranges, further layout passes leave the scale alone, which is why this can be called on
    // every pass. With no shown series nothing is scaled.
    const auto shown = controller->graphView()->allSeries();
    if (std::any_of(shown.begin(), shown.end(), [](const XJGraphSeriesRef& series) { return !series->yAxisRange(); }))
        chart._automaticAutoScale();
}

// Doctor appointments

std::shared_ptr<QVChartExperimentsDoctorAppointments> QVChartExperimentsDoctorAppointments::initWithAppointmentsProfileColor(
    const std::vector<QVChartExperimentsDoctorAppointment>& appointments, std::shared_ptr<QVProfile> profile, UXColorRef color) {
    auto chart = std::shared_ptr<QVChartExperimentsDoctorAppointments>(new QVChartExperimentsDoctorAppointments());
    // The series is finished before the chart is initialised, since the initialiser takes it
    // inside its display type. Selection doubles the line width from 5 to 10.
    auto series = XJHorizontalSingleLineSeries::init();
    series->setConnectsPoints(true);
    series->setBaseColor(std::move(color));
    series->setLineWidth(5);
    series->setSelectedLineWidth(10);
    series->setMarkRadius(5);
    series->setDataSource(QVChartExperimentHorizontalSingleLineSource::initWithAppointments(appointments));
    // The chart keeps its own reference to the series it also hands to the display type, so
    // setColor can recolour the same object later.
    chart->appointmentSeries_ = series;
    chart->_initWithStackedDisplayTypesProfileInitialXValueOptions(
        {{experimentType(series, "Doctor Appointments", "", XJInteractiveChartAnnotationFormatter::init())}}, std::move(profile), KQValue(),
        kDatedExperimentOptions);
    return chart;
}

std::shared_ptr<QVChartExperimentsDoctorAppointments> QVChartExperimentsDoctorAppointments::initWithSpecificationsProfileColor(
    const std::vector<std::string>& entries, std::shared_ptr<QVProfile> profile, UXColorRef color) {
    return initWithAppointmentsProfileColor(_parseSpecifications(entries), std::move(profile), std::move(color));
}

std::vector<QVChartExperimentsDoctorAppointment> QVChartExperimentsDoctorAppointments::_parseSpecifications(
    const std::vector<std::string>& entries) {
    std::vector<QVChartExperimentsDoctorAppointment> appointments;
    for (const auto& entry : entries) {
        // An entry "3:14:30|Name" gives an appointment three days ago at 14:30 with the title
        // "Name". Without a "|" the doctor's name is empty, but the entry still yields an
        // appointment, so the result has as many elements as the input, in the same order.
        const auto parts = KQString::split(entry, "|");
        appointments.push_back({QVChartExperimentRelativeDate(parts.empty() ? std::string() : parts[0]), parts.size() > 1 ? parts[1] : std::string()});
    }
    return appointments;
}

void QVChartExperimentsDoctorAppointments::setColor(UXColorRef color) {
    // A chart whose series has not been set yet ignores the colour; it is not stored for later.
    if (appointmentSeries_) appointmentSeries_->setBaseColor(std::move(color));
}

// Medication dosage

std::shared_ptr<QVChartExperimentsMedicationDosage> QVChartExperimentsMedicationDosage::initMedicationNameDosagesProfileColor(
    std::string medicationName, const std::vector<QVChartExperimentsDosage>& dosages, std::shared_ptr<QVProfile> profile,
    const UXColorRef& color) {
    auto chart = std::shared_ptr<QVChartExperimentsMedicationDosage>(new QVChartExperimentsMedicationDosage());
    // The same unit string goes to the data source and to the display type, so the value shown for
    // a point and the chart's own label agree.
    const std::string unit = unitStringOf("mg");
    auto series = experimentLineSeries(color, true, false, QVChartExperimentStandardYAxis(),
                                       QVChartExperimentsSimpleDataSource::initWithDosagesUnit(dosages, unit));
    chart->_initWithStackedDisplayTypesProfileInitialXValueOptions({{experimentType(series, std::move(medicationName), unit)}},
                                                                   std::move(profile), KQValue(), kDatedExperimentOptions);
    return chart;
}

std::shared_ptr<QVChartExperimentsMedicationDosage> QVChartExperimentsMedicationDosage::initMedicationNameSpecificationsProfileColor(
    std::string medicationName, const std::vector<std::string>& entries, std::shared_ptr<QVProfile> profile,
    const UXColorRef& color) {
    return initMedicationNameDosagesProfileColor(std::move(medicationName), _parseDoseSpecifications(entries), std::move(profile),
                                                 color);
}

std::vector<QVChartExperimentsDosage> QVChartExperimentsMedicationDosage::_parseDoseSpecifications(const std::vector<std::string>& entries) {
    // One formatter serves all entries. It reads the doses alone; the dates go through
    // QVChartExperimentRelativeDate, which makes its own.
    const auto formatter = KQNumberFormatter::init();
    formatter->setNumberStyle(KQNumberFormatterStyle::Decimal);
    std::vector<QVChartExperimentsDosage> dosages;
    for (const auto& entry : entries) {
        // "10:8|3:20|25" becomes a dosage of 25 from ten days ago at 08:00 to three days ago at
        // 20:00. With fewer than three parts the dose stays unset, and the data source then makes
        // points without a value. The order of start and end is not checked or changed.
        const auto parts = KQString::split(entry, "|");
        QVChartExperimentsDosage dosage;
        dosage.startDate = QVChartExperimentRelativeDate(parts.empty() ? std::string() : parts[0]);
        dosage.endDate = QVChartExperimentRelativeDate(parts.size() > 1 ? parts[1] : std::string());
        if (parts.size() > 2) dosage.doseInMilligrams = formatter->numberFromString(parts[2]);
        dosages.push_back(dosage);
    }
    return dosages;
}

// Scalar bars

std::shared_ptr<QVChartExperimentsScalarBarChart>
QVChartExperimentsScalarBarChart::initWithTitleUnitForYAxisDataAxisRangeVisibleRangeMinimumYAxisRangeColorProfile(
    std::string title, const std::string& unitForYAxis, const std::vector<GRPoint>& data, XJValueRangeRef axisRange,
    XJValueRangeRef visibleRange, XJValueRangeRef minimumYAxisRange, const UXColorRef& color, std::shared_ptr<QVProfile> profile) {
    auto chart = std::shared_ptr<QVChartExperimentsScalarBarChart>(new QVChartExperimentsScalarBarChart());
    const std::string unit = unitStringOf(unitForYAxis);
    // The minimum range is used while the series is being built and is not kept by the chart,
    // unlike the two requested ranges below.
    auto series = _buildSeriesWithColorMinimumYAxisRange(color, minimumYAxisRange);
    series->setDataSource(XJScalarDataSource::initWithValuePointsUnitForY(data, unit));
    chart->_initWithStackedDisplayTypesProfileInitialXValueOptions({{experimentType(series, std::move(title), unit)}}, std::move(profile),
                                                                   KQValue(), kScalarExperimentOptions);
    // The ranges are only stored here, because they belong to the graph and not to the series.
    // viewDidLoad reads them once, so they must be in place before the view loads.
    chart->requestedAxisRange_ = std::move(axisRange);
    chart->requestedVisibleRange_ = std::move(visibleRange);
    return chart;
}

std::shared_ptr<XJBarSeries> QVChartExperimentsScalarBarChart::_buildSeriesWithColorMinimumYAxisRange(const UXColorRef& color,
                                                                                                    const XJValueRangeRef& minimumYAxisRange) {
    auto series = XJBarSeries::init();
    // The widths are doubled sums: with a one-pixel value of 0.5 an unselected bar is 2 * 3.5 = 7
    // wide and a selected one 2 * 5.5 = 11. A selected bar also changes to the health key colour,
    // whatever colour the chart was given.
    series->setUnselectedStrokeStyle(barStroke(color, 2 * (XJUIOnePixel() + 3)));
    series->setSelectedStrokeStyle(barStroke(XJHealthKeyColor(), 2 * (XJUIOnePixel() + 5)));
    series->setYAxis(QVChartExperimentStandardYAxis());
    if (minimumYAxisRange) series->setAxisScalingRule(XJNumericFixedAxisScalingRule::ruleWithFixedRange(minimumYAxisRange));
    return series;
}

void QVChartExperimentsScalarBarChart::viewDidLoad() {
    // The base class goes first: the ranges are handed to the primary graph controller and would
    // be dropped if there were none yet.
    QVInteractiveChartViewController::viewDidLoad();
    QVChartExperimentApplyRequestedRanges(*this, requestedAxisRange_, requestedVisibleRange_);
}

void QVChartExperimentsScalarBarChart::viewDidLayoutSubviews() {
    // The base layout must finish first, since the scaling step lays out the subviews within the
    // sizes it sets. This runs on each layout pass and relies on the check for missing y ranges to
    // stop scaling again.
    QVInteractiveChartViewController::viewDidLayoutSubviews();
    QVChartExperimentScaleOnceLaidOut(*this);
}

// Goal lines

XJDisplayTypeRef QVChartExperimentLineDisplayType(std::string name, const UXColorRef& color, const std::string& lineData,
                                                  XJNumericAxisRef yAxis) {
    // Unlike the dosage line, this one has no end cap and does ask for the axis annotation. The
    // unit name stays empty in the display type, while the points carry
    // QVChartExperimentsLineUnit.
    auto series = experimentLineSeries(color, false, true, std::move(yAxis), QVChartExperimentsLineSource::initWithData(lineData));
    // The flag is the series' data; drawing the flat end to the axis end is what extends it.
    series->setFlatLastValue(true);
    series->setExtendsLastValueToEnd(true);
    return experimentType(series, std::move(name), "");
}

std::shared_ptr<QVChartExperimentsGoalLineController> QVChartExperimentsGoalLineController::initWithProfile(std::shared_ptr<QVProfile> profile) {
    auto chart = std::shared_ptr<QVChartExperimentsGoalLineController>(new QVChartExperimentsGoalLineController());
    // Both series are built on this one axis object, so a change made to the axis reaches the two
    // lines together.
    const auto axis = QVChartExperimentStandardYAxis();
    chart->_initWithStackedDisplayTypesProfileInitialXValueOptions(
        {{QVChartExperimentLineDisplayType("First", UXColor::colorWithRedGreenBlueAlpha(0, 0, 1, 1), kFirstLineData, axis),
          QVChartExperimentLineDisplayType("Second", UXColor::redColor(), kSecondLineData, axis)}},
        std::move(profile), KQValue(), kDatedExperimentOptions);
    chart->addChartViewObserver(chart);
    return chart;
}

void QVChartExperimentsGoalLineController::configureDisplayTypesTimeScopeStackOffset(const std::vector<XJDisplayTypeRef>& displayTypes,
                                                                                   XJTimeScope timeScope, int64_t stackOffset) {
    // Types without a series at this scope and offset are skipped, and the axes keep the order of
    // the types. The list is handed to the graph even when it is empty, and the base
    // implementation is not called.
    std::vector<XJNumericAxisRef> axes;
    for (const auto& type : displayTypes)
        if (auto series = graphSeriesForDisplayTypeTimeScopeStackOffset(type, timeScope, stackOffset)) axes.push_back(series->yAxis());
    if (const auto& controller = primaryGraphViewController()) controller->graphView()->setAxesToShowSimultaneouslyStackOffset(axes, stackOffset);
}
