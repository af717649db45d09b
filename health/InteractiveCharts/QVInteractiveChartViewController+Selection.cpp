// Touched points in the lollipop, the selected series in the header, the
// current-value header following the visible range, and the spoken
// descriptions of the visible points.

#include <algorithm>

#include "health/InteractiveCharts/QVInteractiveChartViewController.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQLocalizedDate.h"
#include "platform/kits/healthinterface/XJCalendarWeekView.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartDataFormatter.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartSupport.h"

namespace {
// Turns touches on the graph into lollipop and header changes, and visible points into spoken
// text. A touch enters through graphViewDidUpdateSelectedPoint, which shows or refreshes the
// lollipop; the annotation is filled when updateAnnotationDataSourcePointContexts resolves the
// touched series to a display type. The header's selected-series label and the current-value view
// are updated by their own methods, not by the touch path. Series are resolved through
// _configurationForSeries at the current date zoom, so a series not configured at that zoom has no
// display type here. The spoken path shares that lookup but sets up its own formatter.
constexpr double kSelectionFadeDuration = 0.25;
constexpr int64_t kMenstruationDisplayTypeIdentifier = 80;
}  // namespace

// Graph-view selection

void QVInteractiveChartViewController::graphViewDidUpdateSelectedPoint(XJGraphView&,
                                                                       const std::vector<XJGraphViewPointSelectionContext>& contexts) {
    // Contexts that carry no user info leave the lollipop exactly as it was: neither shown,
    // refreshed nor hidden.
    if (!lollipopController_ || !XJLollipopController::pointSelectionContextsHaveUserInfo(contexts)) return;
    // Later updates of a running selection only swap the content. Without this branch the show
    // animation and the date row's fade would start again on each update.
    if (lollipopController_->isVisible()) {
        lollipopController_->updateWithPointContexts(contexts);
        return;
    }
    // With no current time view the lollipop gets an empty rectangle in place of that view's
    // frame.
    lollipopController_->setVisibleWithRectPointContextsAnimated(currentTimeView_ ? currentTimeView_->frame() : GRRect{}, contexts, true);
    // The annotation takes the date row's place: the row's text would show around it and under it.
    UXView::animateWithDuration(kSelectionFadeDuration, [this] { _hideTimeDateControls(); });
}

void QVInteractiveChartViewController::graphViewDidEndSelection(XJGraphView&) { _hideLollipopAnimated(); }

void QVInteractiveChartViewController::_hideLollipopAnimated() {
    if (!lollipopController_) return;
    lollipopController_->setInvisibleAnimated(true);
    // The date controls come back only on charts with a date axis, in a fade that starts together
    // with the lollipop's own hiding.
    if (_chartHasDateAxis()) UXView::animateWithDuration(kSelectionFadeDuration, [this] { _showTimeDateControls(); });
}

// Gives a colour only when exactly one display type is charted over all stacks. Duplicates are not
// merged, so the same type in two stacks counts as two and yields null, as does an empty chart.
UXColorRef QVInteractiveChartViewController::seriesSelectionLineColorForGraphView(XJGraphView&) {
    const auto types = _allDisplayTypes();
    return types.size() == 1 ? _colorForDisplayType(types.front()) : nullptr;
}

// Lollipop delegate

void QVInteractiveChartViewController::updateAnnotationDataSourcePointContexts(
    XJAnnotationViewDataSource&, const std::vector<XJGraphViewPointSelectionContext>& contexts) {
    // Guards the front() call below, which is undefined on an empty vector.
    if (contexts.empty()) return;
    // Only the first context decides the display type and fills the annotation; further contexts
    // in the list are not read here.
    const auto& first = contexts.front();
    updateSelectionAnnotationDataSourceForContextDisplayTypeTimeScope(first, _displayTypeForSeries(first.selectedSeries), _dateZoom());
}

// Follows the same one-type rule as the selection line, but falls back to the key colour, so
// several types or none do not by themselves give null.
UXColorRef QVInteractiveChartViewController::lollipopAnnotationColor() {
    const auto types = _allDisplayTypes();
    return types.size() == 1 ? _colorForDisplayType(types.front()) : XJHealthKeyColor();
}

// Finds the right edge the lollipop may use, in the root view's coordinates, by leaving out the y
// axis. A graph whose converted frame starts at 16 and is 360 wide, with a 40-wide axis, gives 376
// - 40 = 336. There is no limit without a graph or before the view is loaded.
std::optional<double> QVInteractiveChartViewController::lollipopTrailingLimit() {
    auto graph = _graphView();
    auto root = isViewLoaded() ? view() : nullptr;
    if (!graph || !root) return std::nullopt;
    const GRRect frame = graph->convertRectToView(graph->bounds(), root.get());
    return frame.maxX() - graph->yAxisWidth();
}

// Annotation data source

XJAnnotationViewDataSourceRef QVInteractiveChartViewController::makeAnnotationDataSource() {
    // Passing nullopt means no metric colours were specified, which is distinct from passing an
    // empty list.
    return makeAnnotationDataSourceWithMetrics(std::nullopt);
}

XJAnnotationViewDataSourceRef QVInteractiveChartViewController::makeAnnotationDataSourceWithMetrics(
    std::optional<std::vector<UXColorRef>> metricColors) {
    return XJInteractiveChartAnnotationViewDataSource::initWithSelectedRangeFormatterMetricColors(selectedRangeFormatter_,
                                                                                                 std::move(metricColors));
}

void QVInteractiveChartViewController::updateSelectionAnnotationDataSourceForContextDisplayTypeTimeScope(
    const XJGraphViewPointSelectionContext& context, const XJDisplayTypeRef& displayType, XJTimeScope) {
    // Only the standard data source type is filled here. If annotationDataSource_ is null or of
    // another type, the cast gives null and nothing happens.
    if (auto standard = std::dynamic_pointer_cast<XJInteractiveChartAnnotationViewDataSource>(annotationDataSource_))
        standard->updateWithSelectionContextDisplayTypeTimeScope(context, displayType, _dateZoom());
}

// Selected series

void QVInteractiveChartViewController::_setSelectedGraphSeriesAnimated(const XJGraphSeriesRef& series, bool animated) {
    // A null series finds no configuration, so passing null is how a caller clears the selection.
    auto configuration = _configurationForSeries(series);
    if (configuration) {
        displayState_ = 1;
        // State and label are set before the view check below, so a selection made before the view
        // is loaded is still recorded.
        _updateSelectedSeriesLabel(configuration->displayType());
    } else {
        displayState_ = 0;
    }
    if (!isViewLoaded()) return;
    view()->setNeedsLayout();
    // Layout is settled now, outside the animation, so the new label text does not cause frame
    // changes inside the fade.
    view()->layoutIfNeeded();
    if (!_selectedDateRangeLabelEnabled() || !_chartHasDateAxis() || !selectedPointDateLabel_) return;
    auto dateLabel = selectedPointDateLabel_;
    auto unitLabel = selectedSeriesUnitLabel_;
    const bool found = configuration != nullptr;
    // The two labels trade places: with a configuration the date label has alpha 1 and the unit
    // label 0, otherwise the reverse. The closure holds the labels themselves instead of reaching
    // them through the controller.
    auto swap = [dateLabel, unitLabel, found] {
        dateLabel->setAlpha(found ? 1 : 0);
        unitLabel->setAlpha(found ? 0 : 1);
    };
    if (animated)
        UXView::animateWithDuration(kSelectionFadeDuration, swap);
    else
        swap();
}

// Current value

void QVInteractiveChartViewController::_updateCurrentValueViewWithVisibleRange() {
    if (!_currentValueEnabled() || !currentValueViewDataSource_ || !currentValueView_) return;
    auto graph = _graphView();
    if (!graph) return;
    // The data source must be refreshed first, because the choice below reads the
    // selectedRangeData it has just produced.
    currentValueViewDataSource_->updateDataSourceWithGraphViewDisplayTypeTimeScope(*graph, _primaryDisplayType(), _dateZoom());
    // Three outcomes: data in the range is shown at once; an empty range for a type known to have
    // no samples shows the no-data status; any other empty range schedules a later reload, so an
    // empty result alone is not reported as no data.
    if (!currentValueViewDataSource_->selectedRangeData().empty())
        currentValueView_->reloadData();
    else if (_primaryDisplayTypeHasNoData())
        currentValueView_->showNoDataStatus();
    else
        currentValueView_->scheduleDeferredDataReload();
}

// Answers true only when the absence of data is known. A missing controller, date range map,
// display type or sample type gives false. A range with just one nil bound still counts as data;
// both must be nil.
bool QVInteractiveChartViewController::_primaryDisplayTypeHasNoData() const {
    const auto& dates = profile_->sampleTypeDateRangeController();
    if (!dates || !dates->dateRangesBySampleType()) return false;
    auto type = _primaryDisplayType();
    if (!type || !type->sampleType()) return false;
    auto range = dates->dateRangeForSampleType(type->sampleType());
    return !range || (range->minValue().isNil() && range->maxValue().isNil());
}

// Looks at the primary type alone, so an overlay or a type in a later stack does not change the
// answer.
bool QVInteractiveChartViewController::_selectedSeriesWantsLastRecordedDate() const {
    auto type = _primaryDisplayType();
    return type && type->displayTypeIdentifier() == kMenstruationDisplayTypeIdentifier;
}

// Accessibility

std::vector<std::shared_ptr<QVAccessibilityData>> QVInteractiveChartViewController::descriptionForVisiblePoints() {
    std::vector<std::shared_ptr<QVAccessibilityData>> result;
    auto graph = _graphView();
    if (!graph) return result;
    auto series = descriptionSeriesForGraphView(*graph);
    // The time scope buttons win over the date zoom when they exist.
    // descriptionForXCoordinateGraphView makes the same choice, which keeps the spoken values and
    // the spoken time on one scope.
    const XJTimeScope scope = radioButtons_ ? radioButtons_->selectedTimeScope() : _dateZoom();
    graph->enumerateVisibleCoordinatesForSeries(series, [&](const XJChartPointRef& point, GRPoint screen) {
        auto chartData = _chartDataForPoint(point);
        // Points without series chart data, or whose formatter yields no text, are left out, so no
        // entry has a time but no values.
        if (!chartData) return;
        auto values = descriptionForChartDataTimeScope(chartData, scope);
        if (values.empty()) return;
        auto data = QVAccessibilityData::init();
        data->setHorizontalTimeCoordinate(
            descriptionForXCoordinateGraphView(XJChartPointCoordinate(point->xValueAsGenericType()), *graph));
        data->setHorizontalScreenCoordinate(screen.x);
        data->setValues(std::move(values));
        result.push_back(data);
    });
    return result;
}

// Both the point enumeration and the formatter lookup ask this method which series to describe, so
// a change here moves the two together.
XJGraphSeriesRef QVInteractiveChartViewController::descriptionSeriesForGraphView(XJGraphView& graphView) {
    return graphView.primarySeries();
}

std::vector<std::string> QVInteractiveChartViewController::descriptionForChartDataTimeScope(const std::shared_ptr<KQObject>& chartData,
                                                                                           XJTimeScope timeScope) {
    std::vector<std::string> values;
    auto graph = _graphView();
    if (!graph) return values;
    auto displayType = _displayTypeForSeries(descriptionSeriesForGraphView(*graph));
    if (!displayType) return values;
    auto formatter = displayType->xj_interactiveChartsFormatterForTimeScope(timeScope);
    if (!formatter) return values;
    // The formatter is fully set up before it formats. The fonts affect only its attributed
    // strings, of which the plain text alone is kept.
    formatter->setMajorFont(xj_chartLollipopValueFont());
    formatter->setMinorFont(xj_chartLollipopKeyFont());
    formatter->setDisplayType(displayType);
    formatter->setUnitController(profile_->unitController());
    for (const auto& item : formatter->formattedSelectedRangeLabelDataWithChartData({chartData})) {
        // An item adds up to two strings, label first and then value, and either may be missing.
        // The resulting list can therefore be longer than the list of items.
        if (auto prefix = XJSelectedRangeLabel::labelTextForSelectedRangeData(*item, UXFont::systemFontOfSize(12), UXColor::blackColor(), false))
            values.push_back(prefix->string());
        if (item->attributedString()) values.push_back(item->attributedString()->string());
    }
    return values;
}

std::string QVInteractiveChartViewController::descriptionForXCoordinateGraphView(double x, XJGraphView& graphView) {
    const auto& active = graphView.effectiveVisibleRangeActive();
    if (!active) return "";
    // The lower bound of the visible range tells whether the axis holds dates or numbers, and so
    // how x is read. With no active range, or a bound of another kind, the text is empty.
    const KQValue& kind = active->minValue();
    if (kind.isDate()) {
        const KQDate date(x);
        auto calendar = xj_gregorianCalendarWithLocalTimeZone();
        const auto components =
            calendar->componentsFromDate(KQCalendarUnitEra | KQCalendarUnitYear | KQCalendarUnitMonth | KQCalendarUnitDay |
                                             KQCalendarUnitHour | KQCalendarUnitMinute,
                                         date);
        const XJTimeScope scope = radioButtons_ ? radioButtons_->selectedTimeScope() : _dateZoom();
        const std::string upper = XJUpperStringForAnnotationDateWithTimeScope(components, *calendar, scope);
        const std::string lower = XJLowerStringForAnnotationDateWithTimeScope(components, *calendar, scope);
        // Only the lower string has its range separator replaced; the upper string is used as it
        // comes.
        return KQFormat("%@ %@", upper, replaceRangeClause(lower));
    }
    if (kind.isNumber()) return XJSignificantDigitsNumberString(x);
    return "";
}

// Replaces a range separator with a localized phrase, which reads better aloud. Text made of "A",
// the separator and "B" puts "A" and "B" into the format's two places. Only the first separator
// splits, so a second one stays in the latter part; text without one is returned unchanged.
std::string QVInteractiveChartViewController::replaceRangeClause(const std::string& text) {
    const std::string separator = XJAnnotationRangeSeparator;
    const size_t at = text.find(separator);
    if (at == std::string::npos) return text;
    const std::string format = KQBundle::mainBundle()->localizedStringForKey("RANGE_CLAUSE_%@_%@", {}, "Quillmere-Localizable");
    return KQFormat(format, text.substr(0, at), text.substr(at + separator.size()));
}

// Helpers for subclasses

bool QVInteractiveChartViewController::_shouldShowDateRangeForSelectedPointDateLabel() const {
    const XJTimeScope scope = _dateZoom();
    return scope == XJTimeScopeHour || scope == 5;
}

std::optional<std::vector<std::shared_ptr<KQObject>>> QVInteractiveChartViewController::_pointSelectionInfo(
    const XJGraphViewPointSelectionContext& context) {
    auto info = XJPointSelectionContextUserInfo(context);
    // All or nothing: one element of another class rejects the whole context. Empty user info
    // passes and gives an empty list, not nullopt.
    for (const auto& element : info)
        if (!dynamic_cast<const XJGraphSeriesChartData*>(element.get())) return std::nullopt;
    return info;
}

// Adds up user info entries, not contexts: two contexts with 2 and 3 entries give 5.
int64_t QVInteractiveChartViewController::_userInfoSelectionCount(const std::vector<XJGraphViewPointSelectionContext>& contexts) {
    int64_t count = 0;
    for (const auto& context : contexts) count += int64_t(XJPointSelectionContextUserInfo(context).size());
    return count;
}

std::shared_ptr<KQObject> QVInteractiveChartViewController::_chartDataForPoint(const XJChartPointRef& point) {
    if (!point) return nullptr;
    auto info = point->userInfo();
    // The cast is only a type test. Null user info fails it too, so callers check for null once.
    return dynamic_cast<const XJGraphSeriesChartData*>(info.get()) ? info : nullptr;
}

std::optional<KQDate> QVInteractiveChartViewController::_dateForBlockPoint(const XJChartPointRef& point) {
    if (!point) return std::nullopt;
    // The x value is taken as a date without asking the axis kind, so the result has meaning only
    // for points on a date axis.
    return KQDate(XJChartPointCoordinate(point->xValueAsGenericType()));
}

std::string QVInteractiveChartViewController::_debugDateStringForPoint(const XJChartPointRef& point) {
    auto date = _dateForBlockPoint(point);
    return date ? KQLocalizedStringFromDate(*date, KQDateFormatterStyle::Medium, KQDateFormatterStyle::Short) : "";
}

// Prepares a formatter for the current zoom with the controller's own selected-point fonts, unlike
// the spoken path, which uses the lollipop fonts and takes its scope from the caller. Null means
// the series is not configured at this zoom or its type offers no formatter.
XJInteractiveChartDataFormatterRef QVInteractiveChartViewController::_formatterForSeries(const XJGraphSeriesRef& series) const {
    auto displayType = _displayTypeForSeries(series);
    if (!displayType) return nullptr;
    auto formatter = displayType->xj_interactiveChartsFormatterForTimeScope(_dateZoom());
    if (!formatter) return nullptr;
    formatter->setMajorFont(majorSelectedPointFont_);
    formatter->setMinorFont(minorSelectedPointFont_);
    formatter->setUnitController(profile_->unitController());
    formatter->setDisplayType(displayType);
    return formatter;
}
