/*
 * Drives the sleep chart: its header text, the annotation of the selected night and a detail view
 * that can cover the graph. Header text starts from the graph's visible points, whose sleep user
 * infos pass through the display type's formatter and end as one averaged duration. Selection
 * takes another path: the selected point's user info is stored in the annotation data source,
 * which builds its columns from it on request. Both paths depend on points carrying
 * XJSleepChartPointUserInfo; without it the header falls back to the base text and the annotation
 * keeps its previous night.
 */
#include "health/InteractiveCharts/QVSleepChartViewController.h"

#include <algorithm>

#include "health/Models/Data/QVSleepDetailDataSources.h"
#include "health/Utilities/QVUtilities.h"
#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJTimePeriodStrings.h"
#include "platform/kits/healthinterface/charts/XJSleepCharts.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXPageViewController.h"

KQ_REGISTER_CLASS(QVSleepAnnotationViewDataSource)
KQ_REGISTER_CLASS(QVSleepChartViewController)
KQ_REGISTER_CLASS(QVSleepAnalysisInteractiveChartDataFormatter)
KQ_REGISTER_CLASS(QVSleepSelectedRangeFormatter)

namespace {
constexpr int64_t kSleepAnalysisDisplayType = 58;

// The label has no text yet, so the size taken here is provisional; column() measures again after
// the callers have set the text.
std::shared_ptr<UXLabel> columnLabel(double size, UXColorRef color) {
    auto label = UXLabel::initWithFrame({});
    label->setFont(UXFont::systemFontOfSize(size));
    label->setTextColor(std::move(color));
    label->setAutoresizingMask(UXViewAutoresizing::FlexibleWidth);
    label->sizeToFit();
    return label;
}

// Stacks two labels and sizes the stack by hand: the wider label gives the width and the heights
// add up. Labels of 40 by 14 and 62 by 18 give a stack of 62 by 32.
std::shared_ptr<UXView> column(std::shared_ptr<UXLabel> top, std::shared_ptr<UXLabel> bottom) {
    top->sizeToFit();
    bottom->sizeToFit();
    auto stack = UXStackView::initWithArrangedSubviews({top, bottom});
    stack->setAxis(UXLayoutConstraintAxis::Vertical);
    stack->setAutoresizingMask(UXViewAutoresizing::FlexibleWidth);
    const double width = std::max(top->frame().size.width, bottom->frame().size.width);
    stack->setFrame({0, 0, width, top->frame().size.height + bottom->frame().size.height});
    return stack;
}
}  // namespace

// ---- annotation

std::shared_ptr<QVSleepAnnotationViewDataSource> QVSleepAnnotationViewDataSource::init() {
    // Plain new is needed because the constructor is protected and std::make_shared could not
    // reach it.
    return std::shared_ptr<QVSleepAnnotationViewDataSource>(new QVSleepAnnotationViewDataSource());
}

// The date column counts even before a night is set, so the result is at least 1. A user info
// announcing 4 columns with 3 titles and 2 values is cut to 2, which with the date makes 3; a
// negative announcement is raised to 0 and leaves the date alone.
int64_t QVSleepAnnotationViewDataSource::numberOfColumnsForAnnotationView() const {
    if (!userInfo_) return 1;
    const int64_t held = int64_t(std::min(userInfo_->titles().size(), userInfo_->values().size()));
    return std::clamp<int64_t>(userInfo_->numberOfColumns(), 0, held) + 1;
}

std::shared_ptr<UXView> QVSleepAnnotationViewDataSource::columnViewForColumnAtIndex(int64_t index) {
    // This check also protects the last line from a null user info: without one the count is 1, so
    // only index 0 gets past here.
    if (index < 0 || index >= numberOfColumnsForAnnotationView()) return nullptr;
    if (index == 0) return _dateColumnWithDate(userInfo_ ? userInfo_->date() : std::nullopt);
    // Column 0 is the date, so titles and values are shifted by one: column 1 reads entry 0.
    return _titleBodyColumnWithTitleBody(userInfo_->titles()[size_t(index - 1)], userInfo_->values()[size_t(index - 1)]);
}

// Without a date both labels stay empty, but the column is still returned, so the positions of the
// columns after it do not change.
std::shared_ptr<UXView> QVSleepAnnotationViewDataSource::_dateColumnWithDate(const std::optional<KQDate>& date) {
    auto upper = columnLabel(12, UXColor::systemMidGrayColor());
    auto lower = columnLabel(12, UXColor::systemMidGrayColor());
    if (date) {
        upper->setText(XJLocalizedStringForDateAndTemplate(*date, 9));
        lower->setText(XJLocalizedStringForDateAndTemplate(*date, 0));
    }
    return column(upper, lower);
}

std::shared_ptr<UXView> QVSleepAnnotationViewDataSource::_titleBodyColumnWithTitleBody(const std::string& title,
                                                                                       const UXAttributedStringRef& body) {
    auto titleLabel = columnLabel(10, UXColor::whiteColor());
    titleLabel->setText(title);
    auto bodyLabel = columnLabel(15, UXColor::whiteColor());
    // A null body becomes an empty attributed string, so the column keeps its title and its
    // two-row shape.
    bodyLabel->setAttributedText(body ? body : UXAttributedString::initWithString(""));
    return column(titleLabel, bodyLabel);
}

// ---- header

std::shared_ptr<QVSleepSelectedRangeFormatter> QVSleepSelectedRangeFormatter::init() {
    return std::shared_ptr<QVSleepSelectedRangeFormatter>(new QVSleepSelectedRangeFormatter());
}

// Replaces the base text only when the display type has a formatter for this time scope and at
// least one visible point carries sleep data; otherwise the base method answers with the same
// arguments.
std::vector<XJSelectedRangeDataRef> QVSleepSelectedRangeFormatter::selectedRangeDataWithGraphViewMajorFontMinorFontDisplayTypeTimeScopeContext(
    const XJGraphView& graphView, const UXFontRef& majorFont, const UXFontRef& minorFont, const std::shared_ptr<const XJDisplayType>& displayType,
    int64_t timeScope, int64_t context) const {
    auto formatter = displayType ? displayType->xj_interactiveChartsFormatterForTimeScope(timeScope) : nullptr;
    std::vector<std::shared_ptr<KQObject>> nights;
    // Only the primary series is read. Null points and points whose user info is of another type
    // drop out here, so the formatter receives sleep infos alone.
    if (auto series = graphView.primarySeries())
        for (const auto& point : graphView.visibleChartPointsForSeries(series))
            if (auto info = std::dynamic_pointer_cast<XJSleepChartPointUserInfo>(point ? point->userInfo() : nullptr)) nights.push_back(info);
    if (!formatter || nights.empty())
        return XJSelectedRangeFormatter::selectedRangeDataWithGraphViewMajorFontMinorFontDisplayTypeTimeScopeContext(
            graphView, majorFont, minorFont, displayType, timeScope, context);
    // The fonts must be set before formatting, because the sleep formatter reads them while it
    // builds its text.
    formatter->setMajorFont(majorFont);
    formatter->setMinorFont(minorFont);
    return formatter->formattedSelectedRangeLabelDataWithChartData(nights);
}

// ---- chart

std::shared_ptr<QVSleepChartViewController> QVSleepChartViewController::initWithDisplayTypesProfileInitialXValueOptions(
    std::vector<XJDisplayTypeRef> displayTypes, std::shared_ptr<QVProfile> profile, KQValue initialXValue, QVInteractiveChartOptions options) {
    std::shared_ptr<QVSleepChartViewController> chart(new QVSleepChartViewController());
    // The year scope and tiling are switched off by adding flags to the caller's options, so no
    // caller can turn them back on. The inner braces make the display types the first entry of a
    // list of stacks.
    chart->_initWithStackedDisplayTypesProfileInitialXValueOptions(
        {std::move(displayTypes)}, std::move(profile), std::move(initialXValue),
        options | QVInteractiveChartOptionNoYearTimeScope | QVInteractiveChartOptionTilingDisabled);
    auto header = QVSleepSelectedRangeFormatter::init();
    // The profile argument was moved from in the call above, so the unit controller has to be
    // reached through the chart.
    header->setUnitController(chart->profile()->unitController());
    chart->setSelectedRangeFormatter(header);
    // makeAnnotationDataSource returns this same object and the selection update writes to it, so
    // it must be in place before the chart is used.
    chart->annotationViewDataSource_ = QVSleepAnnotationViewDataSource::init();
    chart->disableXAxisAndInteraction_ = false;
    // The chart observes itself, which is how configureDisplayTypesTimeScopeStackOffset comes to
    // be called on it.
    chart->addChartViewObserver(chart);
    return chart;
}

// The axis is switched on the controller and on its graph view alike, and selection and scrolling
// follow the same flag. Passing the current value returns before the graph is touched.
void QVSleepChartViewController::setDisableXAxisAndInteraction(bool disable) {
    if (disable == disableXAxisAndInteraction_) return;
    disableXAxisAndInteraction_ = disable;
    auto dated = std::dynamic_pointer_cast<XJDateGraphViewController>(primaryGraphViewController());
    if (!dated) return;
    dated->setDisableXAxis(disable);
    auto graph = dated->graphView();
    graph->setDisableXAxis(disable);
    graph->setDisableSelection(disable);
    graph->setDisableScrolling(disable);
}

void QVSleepChartViewController::showDetailView(std::shared_ptr<UXView> view, std::vector<XJSleepDayRef> nights) {
    // The view is passed as a copy because it is moved into shownDetailView_ further down.
    setDetailView(view);
    // The old views leave their parent before the fields are overwritten, since these fields are
    // how this method finds them. Showing the same view twice therefore removes it and adds it
    // again.
    if (shownDetailView_) shownDetailView_->removeFromSuperview();
    if (nightTimeline_) nightTimeline_->removeFromSuperview();
    shownDetailView_ = std::move(view);
    nightTimeline_ = shownDetailView_ ? QVSleepNightTimelineView::initWithSleepDays(std::move(nights)) : nullptr;
    // Layout is requested before the early return, so hiding triggers it too: _laysOutCurrentValue
    // changes its answer with shownDetailView_, and the header has to appear or go.
    if (isViewLoaded()) UXViewController::view()->setNeedsLayout();
    auto wrapper = primaryGraphViewWrapper();
    if (!shownDetailView_ || !wrapper) return;
    // _layOutDetailView positions the view by frame, so its autoresizing mask has to stand in for
    // constraints.
    shownDetailView_->setTranslatesAutoresizingMaskIntoConstraints(true);
    wrapper->addSubview(shownDetailView_);
    wrapper->addSubview(nightTimeline_);
    _layOutDetailView();
}

bool QVSleepChartViewController::_laysOutCurrentValue() const {
    return QVInteractiveChartViewController::_laysOutCurrentValue() && !shownDetailView_;
}

// The summary at the top, the nights' day chart at the bottom, both inside the graph's place.
void QVSleepChartViewController::_layOutDetailView() {
    auto wrapper = primaryGraphViewWrapper();
    if (!shownDetailView_ || !wrapper) return;
    const GRRect bounds = wrapper->bounds();
    const double timeline = nightTimeline_ ? nightTimeline_->preferredHeight() : 0;
    // The timeline takes its preferred height first and the detail view gets the rest. In a
    // wrapper 300 high, a timeline of 120 leaves 180; in one only 100 high the rest is held at 0
    // rather than going negative.
    const double height = std::max(0.0, bounds.height() - timeline);
    // Both cover the graph, whose axis stands still at this scope.
    shownDetailView_->setFrame({bounds.x(), bounds.y(), bounds.width(), height});
    // A view without a background would let the graph show through; one that brings its own colour
    // keeps it.
    if (!shownDetailView_->backgroundColor()) shownDetailView_->setBackgroundColor(UXColor::whiteColor());
    if (nightTimeline_) nightTimeline_->setFrame({bounds.x(), bounds.y() + height, bounds.width(), timeline});
}

void QVSleepChartViewController::viewWillLayoutSubviews() {
    // The frames derive from the wrapper's bounds, so they are computed again on each layout pass,
    // once the base has done its part.
    QVInteractiveChartViewController::viewWillLayoutSubviews();
    _layOutDetailView();
}

void QVSleepChartViewController::primaryGraphViewControllerDidInitialize(const std::shared_ptr<XJDateGraphViewController>& controller) {
    if (controller) controller->setDayScopeType(1);
}

XJDisplayTypeRef QVSleepChartViewController::calendarQueryDisplayType() const {
    return profile()->displayTypeController()->displayTypeWithIdentifier(kSleepAnalysisDisplayType);
}

void QVSleepChartViewController::updateSelectionAnnotationDataSourceForContextDisplayTypeTimeScope(
    const XJGraphViewPointSelectionContext& context, const XJDisplayTypeRef&, XJTimeScope) {
    const auto infos = XJPointSelectionContextUserInfo(context);
    // Only the first user info counts. With none, or with one of another type, the data source
    // keeps the night it already holds.
    if (infos.empty()) return;
    if (auto sleep = std::dynamic_pointer_cast<XJSleepChartPointUserInfo>(infos.front()))
        annotationViewDataSource_->setSleepChartPointUserInfo(sleep);
}

UXColorRef QVSleepChartViewController::lollipopAnnotationColor() { return xj_sleepKeyColor(); }

UXColorRef QVSleepChartViewController::seriesSelectionLineColorForGraphView(XJGraphView&) { return xj_sleepKeyColor(); }

void QVSleepChartViewController::configureDisplayTypesTimeScopeStackOffset(const std::vector<XJDisplayTypeRef>& displayTypes,
                                                                           XJTimeScope timeScope, int64_t stackOffset) {
    // A single display type only needs its series made selectable; the shared axis handling below
    // is for the other cases.
    if (displayTypes.size() == 1) {
        if (auto series = graphSeriesForDisplayTypeTimeScopeStackOffset(displayTypes.front(), timeScope, stackOffset))
            series->setAllowsSelection(true);
        return;
    }
    const auto current = currentDisplayTypesForStackOffset(stackOffset);
    // In a stack, selection is taken from each series except that of the last current type, whose
    // own setting is left untouched. With A, B and C stacked and C last, A and B stop being
    // selectable.
    const XJDisplayTypeRef last = current.empty() ? nullptr : current.back();
    std::vector<XJNumericAxisRef> axes;
    for (const auto& type : displayTypes) {
        auto series = graphSeriesForDisplayTypeTimeScopeStackOffset(type, timeScope, stackOffset);
        if (!series) continue;
        // Axes are gathered from each series found, selectable or not, so that the graph can show
        // them side by side for this stack offset.
        axes.push_back(series->yAxis());
        if (type != last) series->setAllowsSelection(false);
    }
    if (auto dated = primaryGraphViewController()) dated->graphView()->setAxesToShowSimultaneouslyStackOffset(axes, stackOffset);
}

// ---- selected-range text

std::shared_ptr<QVSleepAnalysisInteractiveChartDataFormatter> QVSleepAnalysisInteractiveChartDataFormatter::init() {
    return std::shared_ptr<QVSleepAnalysisInteractiveChartDataFormatter>(new QVSleepAnalysisInteractiveChartDataFormatter());
}

std::vector<XJSelectedRangeDataRef> QVSleepAnalysisInteractiveChartDataFormatter::formattedSelectedRangeLabelDataWithChartData(
    const std::vector<std::shared_ptr<KQObject>>& chartData) const {
    std::vector<XJSleepDayRef> days;
    // Data of another type and points without a sleep day are left out, so they do not weigh on
    // the average.
    for (const auto& datum : chartData)
        if (auto info = kq::as<XJSleepChartPointUserInfo>(datum); info && info->sleepDay()) days.push_back(info->sleepDay());
    const auto analysis = XJSleepAnalysisUtilities::sleepAnalysisForSleepDays(days);
    // An average at or below the epsilon counts as no sleep recorded. This one flag picks both the
    // duration and its label, which keeps the two in agreement.
    const bool asleep = analysis->averageTimeAsleep() > QVSleepDurationEpsilon;
    auto text = UXMutableAttributedString::mutableCopyOf(
        *XJTimePeriodStringWithFonts(majorFont(), minorFont(), asleep ? analysis->averageTimeAsleep() : analysis->averageTimeInBed(), 0));
    // One night is shown as a bare duration; the word for an average is added from two nights on.
    // The count comes from the analysis, not from the list passed to it.
    if (analysis->sleepDays().size() >= 2) {
        text->appendAttributedString(*UXAttributedString::initWithString(QVLocalizedString("SLEEP_CURRENT_VALUE_CONTEXT_JOINT")));
        text->appendAttributedString(*UXAttributedString::initWithString(
            QVLocalizedString(asleep ? "SLEEP_CURRENT_VALUE_ASLEEP_AVERAGE" : "SLEEP_CURRENT_VALUE_IN_BED_AVERAGE"),
            UXTextAttributes::withFont(minorFont())));
    }
    auto data = XJSelectedRangeData::init();
    data->setAttributedString(text->immutableCopy());
    return {data};
}
