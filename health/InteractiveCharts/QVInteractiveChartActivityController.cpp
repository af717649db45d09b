/*
 * Builds a chart of three stacked rows, each pairing a ring's bars with its goal line. Activity
 * values 0 to 2 are the bars and 3 to 5 the goal lines, so value n + 3 belongs to row n. The
 * factory makes the data provider first, then the axes and display types that use it, and then
 * runs the base initializer. Later, a selection feeds the annotation, while range and data changes
 * look up one day's summary for the small ring views, which are remembered per series through weak
 * references.
 */
#include "health/InteractiveCharts/QVInteractiveChartActivityController.h"

#include <algorithm>

#include "platform/fs/KQBundle.h"
#include "platform/kits/healthinterface/XJActivityChartColors.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJTimePeriodStrings.h"
#include "platform/kits/healthinterface/charts/XJCacheBackedChartSeriesDataSource.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartActivityData.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartSupport.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXColorWithAlpha.h"

KQ_REGISTER_CLASS(QVInteractiveChartActivityController)
KQ_REGISTER_CLASS(_ActivityGoalLineAnnotationFormatter)

namespace {

// True for bar series of the three ring types. Goal lines are line series, so they fail the cast
// and get no accessory view.
bool isRingBarSeries(const XJGraphSeries& series) {
    auto bar = dynamic_cast<const _ActivityBarSeries*>(&series);
    if (!bar) return false;
    const int64_t id = bar->activityDisplayTypeIdentifier();
    return id == 8 || id == 75 || id == 85;
}

// The results match QVSingleRingView's type numbers as _configureSingleRingViewWithActivitySummary
// reads them: 1 for energy, 2 for exercise, 3 for stand hours. 0 means the type has no ring.
uint64_t ringTypeForDisplayTypeIdentifier(int64_t identifier) {
    switch (identifier) {
    case 8: return 1;
    case 85: return 2;
    case 75: return 3;
    default: return 0;
    }
}

std::shared_ptr<XJStrokeStyle> stroke(UXColorRef color, double width, int64_t dashStyle = 0, int64_t blendMode = 0) {
    auto style = XJStrokeStyle::init();
    style->setColor(std::move(color));
    style->setLineWidth(width);
    style->setDashStyle(dashStyle);
    style->setBlendMode(blendMode);
    return style;
}

std::shared_ptr<XJChartSeriesPointMarker> marker(UXColorRef color, double radius) {
    auto point = XJChartSeriesPointMarker::init();
    point->setColor(std::move(color));
    point->setRadius(radius);
    point->setStyle(0);
    return point;
}

// Builds a goal line in the ring's color. The fill beneath it, present in the selected and
// highlighted styles, fades from 30% opacity to clear.
XJGraphSeriesRef goalLineSeriesWithColor(const UXColorRef& color) {
    // A lambda, so that each style gets its own gradient object. The stroke made below is
    // different: the unselected and highlighted styles share it, and a change to it would show in
    // both.
    auto gradient = [&] { return XJGradientFillStyle::gradientWithFirstColorSecondColor(UXColorWithAlpha(color, 0.3), UXColorWithAlpha(color, 0)); };
    auto highlightedFill = gradient(), selectedFill = gradient();
    auto line = stroke(color, 1, 1);
    auto label = XJAxisLabelStyle::init();
    label->setTextColor(color);
    label->setFont(UXFont::systemFontOfSize(11));
    auto annotation = XJAxisAnnotationStyle::init();
    annotation->setLabelStyle(label);
    annotation->setNumberFormatter(_ActivityGoalLineAnnotationFormatter::init());
    auto unhighlighted = XJLineSeriesPresentationStyle::init();
    unhighlighted->setStrokeStyle(line);
    unhighlighted->setWaveForm(0);
    // Of the three styles, this is the one given an axis annotation, so the goal label is attached
    // to the unselected state.
    unhighlighted->setAxisAnnotationStyle(annotation);
    auto highlighted = XJLineSeriesPresentationStyle::init();
    highlighted->setStrokeStyle(line);
    highlighted->setFillStyle(highlightedFill);
    highlighted->setWaveForm(0);
    auto selected = XJLineSeriesPresentationStyle::init();
    selected->setStrokeStyle(stroke(XJHealthKeyColor(), 1, 2));
    selected->setPointMarker(marker(color, 3));
    selected->setFillStyle(selectedFill);
    selected->setWaveForm(0);
    auto series = XJLineSeries::init();
    // The line series' styles: unselected, selected, highlighted.
    series->setPresentationStyles({unhighlighted, selected, highlighted});
    series->setSelectedPointMarker(marker(color, 5));
    series->setExtendsLastValueToEnd(true);
    // Selection is off for the goal line, although a selected style and marker are supplied.
    series->setAllowsSelection(false);
    return series;
}

}  // namespace

std::string _ActivityGoalLineAnnotationFormatter::stringFromNumberDisplayTypeUnitController(double number, const XJDisplayType* displayType,
                                                                                           const XJUnitPreferenceController*) const {
    // The number is formatted as given, with no unit conversion, because the unit controller is
    // ignored. Without a display type it is shown with no decimals.
    const std::string value = XJFormattedNumber(number, displayType ? displayType->decimalPrecision() : 0);
    return KQBundle::mainBundle()->localizedStringWithFormat("GOAL_LINE_AXIS_LABEL %@", "Quillmere-Localizable", value);
}

std::shared_ptr<QVInteractiveChartActivityController> QVInteractiveChartActivityController::initWithProfileInitialXValue(
    std::shared_ptr<QVProfile> profile, KQValue initialXValue) {
    auto chart = std::shared_ptr<QVInteractiveChartActivityController>(new QVInteractiveChartActivityController());
    // Has to exist before the display types are made, because each one's data source is handed
    // this provider.
    chart->activityDataProvider_ = XJActivitySummaryDataProvider::initWithHealthStoreDateCacheDisplayTypeControllerUnitController(
        profile->healthStore(), profile->dateCache(), profile->displayTypeController(), profile->unitController());
    // The base keeps the profile; the series need it before.
    chart->_setProfileForActivitySeries(profile);
    // One axis per row, top to bottom by stack offset. The last row alone gets bottom label
    // padding, of 5.
    const XJNumericAxisRef axes[] = {_activityYAxisZeroOnlyStackOffsetBottomLabelPaddingProfile(true, 0, 0, *profile),
                                     _activityYAxisZeroOnlyStackOffsetBottomLabelPaddingProfile(true, 1, 0, *profile),
                                     _activityYAxisZeroOnlyStackOffsetBottomLabelPaddingProfile(true, 2, 5, *profile)};
    Stacks stacks;
    // Row 0 takes activity values 0 and 3, row 1 takes 1 and 4, row 2 takes 2 and 5. Both series
    // of a row get the same axis object, so the bars and their goal line are measured on one
    // scale.
    for (int64_t ring = 0; ring < 3; ++ring)
        stacks.push_back({chart->_displayTypeForActivityValueYAxis(ring, axes[ring]), chart->_displayTypeForActivityValueYAxis(ring + 3, axes[ring])});
    chart->_initWithStackedDisplayTypesProfileInitialXValueOptions(std::move(stacks), profile, std::move(initialXValue),
                                                                   QVInteractiveChartOptionNoCurrentValue);
    // Starts without a summary; updateSelectionAnnotationDataSourceForContextDisplayTypeTimeScope
    // supplies one when a point is selected.
    chart->activityAnnotationDataSource_ = QVActivitySummaryAnnotationViewDataSource::initWithProfileActivitySummary(profile, nullptr);
    chart->currentTimeScope_ = 0;
    chart->yAxisAccessoryViewsByGraphSeries_.clear();
    // The chart observes itself, which needs the shared pointer and so happens here, after
    // construction.
    chart->addChartViewObserver(chart);
    return chart;
}

std::string QVInteractiveChartActivityController::_zeroStringForStackOffsetProfile(int64_t stackOffset, const QVProfile& profile) {
    static const struct { int64_t type; const char* unit; } zero[] = {{8, "kcal"}, {85, "min"}, {75, "hr"}};
    // Guards the array index below, which is valid for offsets 0 to 2.
    if (stackOffset < 0 || stackOffset > 2) return "";
    const auto type = profile.displayTypeController()->displayTypeWithIdentifier(zero[stackOffset].type);
    if (!type) return "";
    const auto unit = XJUnit::unitFromString(zero[stackOffset].unit);
    // A unit that can't be parsed still gives a plain zero; an unknown display type, handled
    // above, gives an empty label.
    return unit ? XJFormattedValueWithUnit(*type, 0, *unit, *profile.unitController()) : XJFormattedNumber(0, 0);
}

XJNumericAxisRef QVInteractiveChartActivityController::_activityYAxisZeroOnlyStackOffsetBottomLabelPaddingProfile(
    bool zeroOnly, int64_t stackOffset, double bottomLabelPadding, const QVProfile& profile) {
    auto label = XJAxisLabelStyle::init();
    label->setTextColor(UXColor::systemGrayColor());
    label->setFont(UXFont::systemFontOfSize(11));
    label->setHorizontalAlignment(2);
    label->setVerticalAlignment(2);
    auto style = XJAxisStyle::init();
    style->setLabelStyle(label);
    style->setTickPositions(1);
    style->setAxisLineStyle(stroke(xj_chartGrayGraphColor(), 2));
    auto fill = XJSolidFillStyle::init();
    fill->setColor(UXColor::whiteColor());
    style->setFillStyle(fill);
    // One device pixel at any scale: on a 2x screen the width is 0.5 points, on a 3x screen about
    // 0.33.
    style->setFillBorderStyle(stroke(xj_chartGrayGraphColor(), 1 / UXScreen::mainScreen()->scale()));
    style->setFillInnerPadding(4);
    style->setFillOuterPadding(4);
    style->setLocation(1);
    style->setShowGridLines(true);
    style->setGridLineStyle(stroke(UXColorWithAlpha(xj_chartGrayGraphColor(), 0.5), 0.5));
    auto axis = XJNumericAxis::init();
    axis->setZeroOnly(zeroOnly);
    axis->setZeroLabel(_zeroStringForStackOffsetProfile(stackOffset, profile));
    axis->setAxisStyle(style);
    // The axis does not fit itself to the data.
    axis->setFitsDataAutomatically(false);
    axis->setTopLabelPadding(0);
    axis->setBottomLabelPadding(bottomLabelPadding);
    // A zero-only axis is allowed up to 20 labels, an ordinary one no more than 3.
    axis->setMaximumLabelCount(zeroOnly ? 20 : 3);
    axis->setMinimumLabelCount(2);
    return axis;
}

// Returns a non-null series for any value, which the caller relies on when it sets the axis and
// data source without a check. A value with no colors gets a plain base series.
XJGraphSeriesRef QVInteractiveChartActivityController::_activitySeriesForActivityValue(int64_t activityValue) {
    const auto colors = QVActivityColorsForActivityValue(activityValue);
    if (!colors) return XJGraphSeries::init();
    // Values from 3 up are goal lines and leave here, so the bar setup below handles 0 to 2.
    if (activityValue >= 3) return goalLineSeriesWithColor(colors->goalLine);
    auto series = _ActivityBarSeries::initWithProfileActivityBarDelegate(activityProfile_.lock(), _selfActivity());
    series->setActivityDisplayTypeIdentifier(QVActivityDisplayTypeIdentifierForActivityValue(activityValue));
    series->setYAxisAccessoryViewDelegate(_selfActivity());
    // Transparent and destination-in: the outline clears what lies under a bar's edge.
    series->setUnselectedStrokeStyle(stroke(UXColor::colorWithWhiteAlpha(1, 0), 3, 0, int64_t(UXBlendMode::DestinationIn)));
    series->setUnselectedFillStyle(XJGradientFillStyle::gradientWithFirstColorSecondColor(colors->metTop, colors->metBottom));
    series->setMissedGoalUnselectedFillStyle(XJGradientFillStyle::gradientWithFirstColorSecondColor(colors->missedTop, colors->missedBottom));
    series->setCornerRadii({1.5, 1.5});
    // The profile is held weakly. If it is gone the bars are still built, but without legend
    // entries, since the title needs it.
    if (auto profile = activityProfile_.lock()) {
        auto title = XJGraphSeriesLegendEntry::init();
        title->setTitle(QVActivityTitleForActivityValue(activityValue, *profile));
        title->setColor(colors->goalLine);
        series->setTitleLegendEntries({title});
        auto detail = XJGraphSeriesLegendEntry::init();
        detail->setColor(UXColor::blackColor());
        // The detail entry is given a color but no title at this point.
        series->setDetailLegendEntries({detail});
    }
    return series;
}

XJDisplayTypeRef QVInteractiveChartActivityController::_displayTypeForActivityValueYAxis(int64_t activityValue, const XJNumericAxisRef& yAxis) {
    // The profile must still be alive: it is used below without a check. In the factory, the
    // caller's shared pointer guarantees this.
    auto profile = activityProfile_.lock();
    auto source = _ActivitySourceDelegate::initWithDataProviderActivityValueProfile(activityDataProvider_, activityValue, profile);
    auto series = _activitySeriesForActivityValue(activityValue);
    series->setYAxis(yAxis);
    series->setDataSource(XJDateRangeDataSource::initWithDelegate(source));
    auto formatter = XJInteractiveChartGenericStatFormatter::init();
    // Stays empty when the display type or its unit can't be found, and the display type is then
    // created with an empty unit name.
    std::string unitName;
    if (auto type = profile->displayTypeController()->displayTypeWithIdentifier(QVActivityDisplayTypeIdentifierForActivityValue(activityValue)))
        if (auto unit = profile->unitController()->unitForDisplayType(*type)) unitName = profile->unitController()->localizedDisplayNameForUnit(*unit, *type);
    formatter->setUnitController(profile->unitController());
    return QVInteractiveChartDisplayType::initWithGraphSeriesDisplayNameUnitNameValueFormatterDataTypeCode(
        series, QVActivityTitleForActivityValue(activityValue, *profile), unitName, formatter,
        QVActivityDataTypeCodeForActivityValue(activityValue));
}

void QVInteractiveChartActivityController::configureDisplayTypesTimeScopeStackOffset(const std::vector<XJDisplayTypeRef>& types,
                                                                                   XJTimeScope timeScope, int64_t stackOffset) {
    // Collects the axes of this row's series so that the graph shows them together. Types with no
    // series at this scope are skipped, and nothing is applied while there is no graph view.
    std::vector<XJNumericAxisRef> axes;
    for (const auto& type : types)
        if (auto series = graphSeriesForDisplayTypeTimeScopeStackOffset(type, timeScope, stackOffset)) axes.push_back(series->yAxis());
    if (auto controller = primaryGraphViewController())
        if (auto graph = controller->graphView()) graph->setAxesToShowSimultaneouslyStackOffset(std::move(axes), stackOffset);
}

void QVInteractiveChartActivityController::updateSelectionAnnotationDataSourceForContextDisplayTypeTimeScope(
    const XJGraphViewPointSelectionContext& context, const XJDisplayTypeRef&, XJTimeScope) {
    const auto info = _pointSelectionInfo(context);
    // Each early return leaves the annotation on its previous summary rather than clearing it.
    // When the context covers several points, the first one decides.
    if (!info || info->empty()) return;
    auto data = kq::as<XJInteractiveChartActivityData>(info->front());
    if (!data) return;
    activityAnnotationDataSource_->setActivitySummary(data->activitySummary());
    // Takes the scope from _dateZoom(); the time scope passed in is ignored.
    activityAnnotationDataSource_->setTimeScope(_dateZoom());
}

XJGraphSeriesRef QVInteractiveChartActivityController::descriptionSeriesForGraphView(XJGraphView& graphView) {
    const auto all = graphView.allSeries();
    return all.empty() ? nullptr : all.front();
}

std::vector<std::string> QVInteractiveChartActivityController::descriptionForChartDataTimeScope(const std::shared_ptr<KQObject>& chartData,
                                                                                              XJTimeScope timeScope) {
    auto data = kq::as<XJInteractiveChartActivityData>(chartData);
    if (!data) return {};
    // Uses a temporary data source, so producing a description does not disturb the summary in
    // activityAnnotationDataSource_.
    auto source = QVActivitySummaryAnnotationViewDataSource::initWithProfileActivitySummary(profile(), data->activitySummary());
    source->setTimeScope(timeScope);
    return source->descriptionsForActivitySummary();
}

XJDisplayTypeRef QVInteractiveChartActivityController::calendarQueryDisplayType() const {
    // One display type, 86, stands for the whole chart in calendar queries, in place of the
    // separate types of the three rows.
    return profile() ? profile()->displayTypeController()->displayTypeWithIdentifier(86) : nullptr;
}

// Picks the summary of the day on which the range ends. The start of the range matters to the
// query but not to the choice of day. Returns null for a missing range, an end that isn't a date,
// or a day without a summary.
XJActivitySummaryRef QVInteractiveChartActivityController::_dayActivitySummaryForDateRange(const XJValueRangeRef& range) const {
    if (!activityDataProvider_ || !range || !range->maxValue().isDate()) return nullptr;
    auto calendar = KQGregorianCalendar::currentCalendar();
    // A minute before the end: an end at midnight is the day before.
    const KQDate moment(range->maxValue().dateValue().timeIntervalSinceReferenceDate() - 60);
    // Comparing calendar components rather than instants makes any time of day match. An end at
    // 00:00 on the 5th becomes 23:59 on the 4th, so the target is the 4th; an end at 15:00 on the
    // 5th stays on the 5th.
    const XJDateComponents target{calendar->component(KQCalendarUnitYear, moment), calendar->component(KQCalendarUnitMonth, moment),
                                  calendar->component(KQCalendarUnitDay, moment)};
    // The week scope is passed whatever scope the chart is showing.
    for (const auto& summary : activityDataProvider_->activitySummariesForDateRangeTimeScope(range, XJTimeScopeWeek))
        if (summary->dateComponents() == target) return summary;
    return nullptr;
}

XJActivitySummaryRef QVInteractiveChartActivityController::activitySummaryForCurrentRange() {
    auto controller = primaryGraphViewController();
    auto graph = controller ? controller->graphView() : nullptr;
    // Null without a graph view, which leads the ring update to treat the day as having no data.
    return graph ? _dayActivitySummaryForDateRange(graph->effectiveVisibleRangeActive()) : nullptr;
}

void QVInteractiveChartActivityController::_configureSingleRingViewWithActivitySummary(QVSingleRingView& ringView,
                                                                                      const XJActivitySummaryRef& summary) {
    // Stays null for a missing summary, a missing quantity or another ring type, and all three
    // then count as zero.
    XJQuantityRef value;
    if (summary) {
        const auto& v = summary->values();
        if (ringView.type() == 1) value = v.activeEnergyBurned;
        if (ringView.type() == 2) value = v.orvaneExerciseTime;
        if (ringView.type() == 3) value = v.orvaneStandHours;
    }
    // Reading the quantity in its own unit avoids any conversion. That is enough here, as the
    // amount is only compared with zero.
    const double amount = value ? value->doubleValueForUnit(*value->unit()) : 0;
    // A ring whose own quantity is zero gets no summary, even if the day has values for the other
    // two. With energy burned but no stand hours, ring 1 receives the summary and ring 3 receives
    // null.
    ringView.setActivitySummaryAnimated(amount > 0 ? summary : nullptr, true);
}

std::shared_ptr<UXView> QVInteractiveChartActivityController::yAxisAccessoryViewForGraphSeries(const XJGraphSeries& series) const {
    for (const auto& [key, view] : yAxisAccessoryViewsByGraphSeries_)
        if (key.lock().get() == &series) return view.lock();
    return nullptr;
}

GRSize QVInteractiveChartActivityController::accessoryViewSizeForSeries(const XJGraphSeries& series) {
    // An empty size for other series, which have no accessory view.
    return isRingBarSeries(series) ? GRSize{29, 29} : GRSize{};
}

std::shared_ptr<UXView> QVInteractiveChartActivityController::seriesAccessoryViewForDateRangeTimeScope(const XJGraphSeries& series,
                                                                                                     const XJValueRangeRef& range,
                                                                                                     XJTimeScope timeScope) {
    // May be null, either because no ring was made for this series or because it has since been
    // released.
    const auto stored = yAxisAccessoryViewForGraphSeries(series);
    std::shared_ptr<UXView> answer;
    auto bar = dynamic_cast<const _ActivityBarSeries*>(&series);
    const uint64_t ringType = bar ? ringTypeForDisplayTypeIdentifier(bar->activityDisplayTypeIdentifier()) : 0;
    // Rings appear at the day scope alone. At any other scope the answer stays null, and the block
    // below drops the stored entry.
    if (timeScope == XJTimeScopeDay && ringType != 0) {
        auto ring = kq::as<QVSingleRingView>(stored);
        // Reuses the stored ring when its type still fits, so the new summary animates on the view
        // already in place instead of a fresh one.
        if (!ring || ring->type() != ringType) ring = QVSingleRingView::initWithType(ringType);
        _configureSingleRingViewWithActivitySummary(*ring, _dayActivitySummaryForDateRange(range));
        answer = ring;
    }
    // Equal pointers mean the ring was reused or there was none to begin with, and the list is
    // left as it is.
    if (answer != stored) {
        std::erase_if(yAxisAccessoryViewsByGraphSeries_, [&](const auto& entry) {
            // Clears this series' old entry so that it never has two, and takes out entries of
            // destroyed series on the way.
            return entry.first.expired() || entry.first.lock().get() == &series;
        });
        if (answer) yAxisAccessoryViewsByGraphSeries_.push_back({kq::as<const XJGraphSeries>(series.shared_from_this()), answer});
    }
    // The caller has to keep this view: the list holds it weakly, and a new ring would be released
    // as soon as the result is dropped.
    return answer;
}

void QVInteractiveChartActivityController::accessoryViewForSeriesHasUpdateWithNewData(const std::shared_ptr<UXView>& view,
                                                                                    const XJGraphSeries& series, bool newData) {
    auto ring = kq::as<QVSingleRingView>(view);
    // Without new data the ring keeps what it shows. Views that aren't rings and series that
    // aren't ring bars are ignored.
    if (!newData || !ring || !isRingBarSeries(series)) return;
    // Reads the graph's visible range now, rather than the range for which the view was first
    // requested.
    _configureSingleRingViewWithActivitySummary(*ring, activitySummaryForCurrentRange());
}
