// The chart's time scopes and dates: which scopes are offered and opened,
// the animated swap of the date graph, the axis range following the stored
// data, the date selector row, stepping, the month view, visible-range
// changes and the y-axis autoscale.

#include <algorithm>

#include "health/InteractiveCharts/QVInteractiveChartViewController.h"
#include "health/InteractiveCharts/QVInteractiveChartsMonthViewController.h"
#include "health/InteractiveCharts/QVSelectedTimeScopeController.h"
#include "platform/core/KQAssert.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/kits/healthinterface/charts/XJChartTime.h"
#include "platform/kits/healthinterface/charts/XJGraphZoomLevelConfiguration.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartSupport.h"

namespace {
// These three are in seconds: the length of the graph swap, the least time between two handled
// changes while the user scrolls, and the wait between the end of a scroll and the autoscale.
constexpr double kScopeChangeDuration = 0.25;
constexpr double kThrottleWindow = 0.5;
constexpr double kDelayedAutoscaleDelay = 0.2;

const KQGregorianCalendar& calendarOf(const QVProfile& profile) {
    // Made once, on the first call, and then kept for the life of the program, so the returned
    // reference stays valid. A reference to the profile's own calendar is valid just as long as
    // something still owns that calendar.
    static const auto fallback = KQGregorianCalendar::currentCalendar();
    return profile.dateCache() && profile.dateCache()->calendar() ? *profile.dateCache()->calendar() : *fallback;
}

XJValueRangeRef dateRange(const KQDate& start, const KQDate& end) {
    return XJValueRange::valueRangeWithMinValueMaxValue(KQValue(start), KQValue(end));
}
}  // namespace

std::vector<XJTimeScope> QVInteractiveChartViewController::_timeScopesWithOptions(QVInteractiveChartOptions options) {
    std::vector<XJTimeScope> scopes;
    // The list runs from the shortest scope to the longest, and
    // _timeScopeForTimeScopeAvailableTimeScopes depends on it by taking the last entry as its
    // fallback. Without flags the result is Day, Week, Month, Year; with the no-year flag it ends
    // at Month.
    if (options & QVInteractiveChartOptionHourTimeScope) scopes.push_back(XJTimeScopeHour);
    scopes.insert(scopes.end(), {XJTimeScopeDay, XJTimeScopeWeek, XJTimeScopeMonth});
    if (!(options & QVInteractiveChartOptionNoYearTimeScope)) scopes.push_back(XJTimeScopeYear);
    return scopes;
}

XJTimeScope QVInteractiveChartViewController::_timeScopeForTimeScopeAvailableTimeScopes(XJTimeScope timeScope,
                                                                                        const std::vector<XJTimeScope>& available) {
    // The fallback below reads the last entry, which does not exist in an empty list.
    KQ_ASSERT_MSG(!available.empty(), "Invalid parameter not satisfying: %s", "[availableTimeScopes count] > 0");
    // A scope that is not offered becomes the longest one, not the nearest: Hour asked of a chart
    // that offers Day to Year gives Year.
    return std::find(available.begin(), available.end(), timeScope) != available.end() ? timeScope : available.back();
}

XJTimeScope QVInteractiveChartViewController::_defaultTimeScopeWithAvailableTimeScopes(const std::vector<XJTimeScope>& available) const {
    // A fixed range decides first, then the scope stored in the profile, and Week is left for when
    // there is neither. The result is then fitted to the offered scopes, since a stored scope may
    // come from a chart that offers others.
    XJTimeScope scope = XJTimeScopeWeek;
    if (fixedRange_)
        scope = XJGraphZoomLevelConfiguration::timeScopeForDateRange(fixedRange_);
    else if (profile_->selectedTimeScopeController())
        scope = profile_->selectedTimeScopeController()->selectedTimeScope();
    return _timeScopeForTimeScopeAvailableTimeScopes(scope, available);
}

XJTimeScope QVInteractiveChartViewController::_dateZoom() const {
    // The cast gives null for a scalar graph as well as for no graph, and both then answer Year. A
    // caller that has to know whether a date graph exists must look at the controller itself.
    auto date = kq::as<XJDateGraphViewController>(primaryGraphViewController_);
    return date ? date->dateZoom() : XJTimeScopeYear;
}

XJGraphViewRef QVInteractiveChartViewController::_graphView() const {
    // Null until a graph has been installed, which is why the callers here test it first.
    return primaryGraphViewController_ ? primaryGraphViewController_->graphView() : nullptr;
}

void QVInteractiveChartViewController::selectTimeScope(XJTimeScope timeScope) {
    // Without the scope control nothing happens, and the scope stored in the profile stays as it
    // was. Otherwise the control is set first, because _radioButtonsDidUpdate reads the scope back
    // from it.
    if (!radioButtons_) return;
    radioButtons_->setSelectedTimeScope(timeScope);
    _radioButtonsDidUpdate();
}

void QVInteractiveChartViewController::setDetailView(std::shared_ptr<UXView> view) {
    if (primaryGraphViewController_) primaryGraphViewController_->setDetailView(std::move(view));
}

XJDisplayTypeRef QVInteractiveChartViewController::calendarQueryDisplayType() const {
    // The first type of the bottom stack stands for the whole chart in the month view. Both levels
    // are tested, because reading the front of an empty list is undefined.
    return displayTypeStack_.empty() || displayTypeStack_.front().empty() ? nullptr : displayTypeStack_.front().front();
}

XJSampleTypeRef QVInteractiveChartViewController::calendarQuerySampleType() const {
    auto type = calendarQueryDisplayType();
    return type ? type->sampleType() : nullptr;
}

UXColorRef QVInteractiveChartViewController::calendarDaySamplePresentColor() const {
    auto type = calendarQueryDisplayType();
    // A missing type, category controller or category gives null, so the month view may be handed
    // no colour.
    if (!type || !profile_->displayCategoryController()) return nullptr;
    auto category = profile_->displayCategoryController()->categoryWithID(type->categoryIdentifier());
    return category ? category->seriesColor() : nullptr;
}

std::optional<std::string> QVInteractiveChartViewController::stringForValueRangeTimeScope(const XJValueRangeRef& range,
                                                                                         XJTimeScope timeScope) {
    auto interval = xj_dateIntervalWithValueRange(range);
    // No text comes back when the range does not form a date interval or the profile has no date
    // cache. The date selector row then keeps the text it had.
    if (!interval || !profile_->dateCache()) return std::nullopt;
    return XJLastUpdatedIntervalText(*interval, timeScope, *profile_->dateCache(), true);
}

// Replacing the date graph

void QVInteractiveChartViewController::_replacePrimaryGraphViewControllerWithTimeScopeAnchorDateAnimated(XJTimeScope timeScope,
                                                                                                        std::optional<KQDate> anchor,
                                                                                                        bool animated) {
    auto old = primaryGraphViewController_;
    // The first graph has no predecessor and is treated as if it came from Year.
    const XJTimeScope from = old ? _dateZoom() : XJTimeScopeYear;
    // Both graphs scale in the same direction, so the swap looks like one movement. If the new
    // scope has the higher value, the old graph widens from 1 to 1.1 while the new one grows from
    // 0.9 to 1. Otherwise the old one narrows to 0.9 and the new one shrinks from 1.1 to 1.
    const double oldEnd = from < timeScope ? 1.1 : 0.9;
    const double newStart = from < timeScope ? 0.9 : 1.1;

    // The date to keep in view is chosen in this order: the middle of a fixed range, the date of a
    // visible lollipop, the caller's anchor if the chart is new or shows the present, and else the
    // middle of what is visible. This has to happen before the new controller is stored, because
    // the helpers read the current graph.
    std::optional<KQDate> anchorDate;
    if (fixedRange_) {
        KQDate start, end;
        if (XJValueRangeDates(fixedRange_, start, end)) anchorDate = XJUIMidDate(start, end);
    } else if (lollipopController_ && lollipopController_->isVisible()) {
        anchorDate = lollipopController_->firstLollipopDate();
    } else if (!old || _visibleRangeIsNowForTimeScope(from)) {
        // The scope control passes no anchor, and no anchor later means now. A chart that shows
        // the present therefore stays at the present, where the middle of its visible range could
        // lead to a period before or after it.
        anchorDate = anchor;
    } else {
        anchorDate = _midPointDateFromVisibleRange();
    }

    // With an old graph, the new view starts in exactly the same place, so the two overlap while
    // one fades into the other. For a first graph the frame stays as constructed and the space is
    // 0.
    GRRect oldFrame;
    double xAxisSpace = 0;
    if (old) {
        old->graphView()->removeSeries();
        oldFrame = old->view()->frame();
        xAxisSpace = old->graphView()->xAxisSpace();
    }

    auto controller = XJDateGraphViewController::initWithDateZoomPreviousDateZoomPreviousXAxisSpace(timeScope, from, xAxisSpace);
    // Stored before the set-up below, because _graphView reads this member: the call that sets the
    // axis and visible range must reach the new graph, not the old one.
    primaryGraphViewController_ = controller;
    primaryGraphViewControllerDidInitialize(controller);
    controller->setGraphViewDelegateProxy(_self());
    auto newView = controller->view();
    newView->setFrame(oldFrame);
    addChildViewController(controller);
    primaryGraphViewWrapper_->addSubview(newView);
    controller->didMoveToParentViewController(_self());
    // The starting state of the swap: invisible and scaled in width alone. The change closure
    // brings it to full opacity and normal width.
    newView->setAlpha(0);
    newView->setTransform(GRAffineTransform::scale(newStart, 1));
    newView->setBackgroundColor(view()->backgroundColor());

    // A new graph has no scroll position worth keeping, so the anchor decides what it shows.
    _setGraphViewAxisAndVisibleDateRangeForTimeScopeAnchorDatePreserveScrollPosition(timeScope, anchorDate, false);

    auto graph = controller->graphView();
    graph->setTopMarginColor(view()->backgroundColor());
    graph->setTilingDisabled(_tilingDisabled());

    // Pending layout is carried out now, so it does not become part of the animation that follows.
    view()->setNeedsLayout();
    view()->layoutIfNeeded();

    auto oldView = old ? old->view() : nullptr;
    auto change = [newView, oldView, oldEnd] {
        newView->setAlpha(1);
        newView->setTransform(GRAffineTransform::identity());
        if (oldView) {
            oldView->setAlpha(0);
            oldView->setTransform(GRAffineTransform::scale(oldEnd, 1));
        }
    };
    std::weak_ptr<QVInteractiveChartViewController> weak = _self();
    // The old controller is captured strongly, since the member already points to the new one and
    // the old one must last until it is detached. The chart is captured weakly, so a running
    // animation does not keep it alive.
    auto done = [weak, old](bool finished) {
        // The old graph is detached even if the animation was cut short or the chart is gone; just
        // the layout and autoscale below are skipped then.
        if (old) {
            old->willMoveToParentViewController(nullptr);
            old->view()->removeFromSuperview();
            old->removeFromParentViewController();
        }
        auto chart = weak.lock();
        if (!chart || !finished) return;
        // The new graph took its frame while scaled, which leaves its size alone:
        // it gets its size now, so the autoscale sees its visible points.
        chart->view()->setNeedsLayout();
        chart->view()->layoutIfNeeded();
        chart->_automaticAutoScale();
    };
    if (animated) {
        UXView::animateWithDuration(kScopeChangeDuration, change, done);
    } else {
        // Without animation both closures run at once, so the old graph has been detached by the
        // time this method returns.
        change();
        done(true);
    }
}

void QVInteractiveChartViewController::_replacePrimaryGraphViewControllerWithScalarController() {
    // Serves as a first graph and does not replace one: if a controller is installed, date graph
    // or scalar, nothing happens.
    if (primaryGraphViewController_) return;
    auto controller = XJScalarGraphViewController::initWithMinimumHeight(10);
    primaryGraphViewController_ = controller;
    controller->setGraphViewDelegateProxy(_self());
    primaryGraphViewWrapper_->addSubview(controller->view());
    addChildViewController(controller);
}

// Axis and ranges

void QVInteractiveChartViewController::_setGraphViewAxisAndVisibleDateRangeForTimeScopeAnchorDatePreserveScrollPosition(
    XJTimeScope timeScope, std::optional<KQDate> anchor, bool preserveScrollPosition) {
    // The graph needs three ranges: the axis, which is everything the user can scroll over; the
    // cadence range, which is the visible part aligned to calendar periods; and the active range,
    // which is the visible part kept within the data.
    auto graph = _graphView();
    if (!graph) return;
    const auto& calendar = calendarOf(*profile_);
    const int64_t firstWeekday = calendar.firstWeekday();
    XJValueRangeRef axis, cadence, active;
    bool widthFromScope = true;
    // For a fixed range all three are the same, so there is nothing to scroll to, and the date
    // selector row finds neither a later nor an earlier period. The anchor and the wish to keep
    // the scroll position are not used.
    if (fixedRange_) {
        KQDate start, end;
        auto configuration = XJGraphZoomLevelConfiguration::configurationForZoomLevel(timeScope);
        if (configuration && XJValueRangeDates(fixedRange_, start, end)) {
            const KQDate middle = XJUIMidDate(start, end);
            // The scope's width, or the range with a twentieth to spare at each end where it fills that width,
            // so points at its very ends show whole inside the plot.
            const double c = std::max(configuration->canonicalSize(), 1.1 * end.timeIntervalSinceDate(start));
            // Suppose the canonical size is 24 hours. A range of 20 hours gives the larger of 24
            // and 22, so the axis runs 12 hours to each side of the middle. A range of 24 hours
            // gives 26.4, which leaves 1.2 hours free at each end.
            axis = cadence = active = dateRange(middle.dateByAddingTimeInterval(-c / 2), middle.dateByAddingTimeInterval(c / 2));
        }
        // The width can exceed that of the scope, as worked out above, so the graph must not
        // derive it from the scope.
        widthFromScope = false;
    } else {
        // Today is included, so there is a range to work with even when no type has data, and the
        // user can scroll up to the present when the data ended long ago.
        auto data = _defaultAxisRangeIncludeToday(true);
        axis = XJGraphZoomLevelConfiguration::chartDataRangeForTimeScope(timeScope, data, firstWeekday, calendar,
                                                                          XJGraphZoomLevelCadenceAligned);
        // Keeping the position means handing the graph its own visible ranges back and changing
        // just the axis around them.
        if (preserveScrollPosition) {
            cadence = graph->effectiveVisibleRangeCadence();
            active = graph->effectiveVisibleRangeActive();
        } else {
            // No anchor means the present.
            const KQDate at = anchor.value_or(KQDate::now());
            cadence = visibleRangeForTimeScopeProposedRange(
                timeScope, XJGraphZoomLevelConfiguration::chartVisibleRangeForTimeScope(timeScope, at, XJGraphZoomLevelAlignmentPeriod,
                                                                                        axis, calendar, firstWeekday,
                                                                                        XJGraphZoomLevelCadenceAligned));
            active = XJGraphZoomLevelConfiguration::chartVisibleRangeForTimeScope(timeScope, at, XJGraphZoomLevelAlignmentPeriod, axis,
                                                                                  calendar, firstWeekday,
                                                                                  XJGraphZoomLevelCadenceWithinData);
        }
    }
    // Either all three ranges are set or the graph stays as it was. This covers a zoom level
    // without a configuration, a fixed range without dates, and a graph that had no visible range
    // to keep.
    if (!axis || !cadence || !active) return;
    graph->setContentWidthFromTimeScope(widthFromScope);
    graph->setEffectiveAxisRangeEffectiveVisibleRangeCadenceEffectiveVisibleRangeActive(axis, cadence, active);
    // The row names the range at once, before any data arrives or the user scrolls.
    _setDateSelectorToVisibleRange();
}

bool QVInteractiveChartViewController::_visibleRangeIsNowForTimeScope(XJTimeScope timeScope) const {
    auto graph = _graphView();
    // With nothing to compare, the answer is yes, which lets the caller's anchor decide.
    if (!graph || !graph->effectiveVisibleRangeCadence()) return true;
    const auto& calendar = calendarOf(*profile_);
    // Works out which range the graph would show for the present and compares it with the one it
    // has. The two must be equal, so a chart scrolled back by one period no longer counts as
    // showing now.
    auto now = XJGraphZoomLevelConfiguration::chartVisibleRangeForTimeScope(timeScope, KQDate::now(), XJGraphZoomLevelAlignmentPeriod,
                                                                           graph->effectiveAxisRange(), calendar,
                                                                           calendar.firstWeekday(), XJGraphZoomLevelCadenceAligned);
    return now && now->isEqual(*graph->effectiveVisibleRangeCadence());
}

std::vector<XJValueRangeRef> QVInteractiveChartViewController::_dataRangesOfAllDisplayTypes() const {
    std::vector<XJValueRangeRef> ranges;
    const auto& dates = profile_->sampleTypeDateRangeController();
    for (const auto& type : _allDisplayTypes()) {
        // A type's own default range goes before the stored dates of its sample type.
        XJValueRangeRef range = type->defaultDataRange();
        if (!range && dates && type->sampleType()) range = dates->dateRangeForSampleType(type->sampleType());
        // One date end is enough to be kept, so a caller that needs a particular end has to test
        // it, as _dateForMostRecentData does.
        if (range && (range->minValue().isDate() || range->maxValue().isDate())) ranges.push_back(range);
    }
    return ranges;
}

XJValueRangeRef QVInteractiveChartViewController::_defaultAxisRangeIncludeToday(bool includeToday) const {
    XJValueRangeRef result;
    // The result spans all the ranges, gaps included. Data from 3 to 9 March, with today on 20
    // March, gives 3 to 20 March. Without data and without today it stays null.
    for (const auto& range : _dataRangesOfAllDisplayTypes()) result = result ? result->unionRange(*range) : range;
    if (includeToday) {
        auto today = dateRange(KQDate::now(), KQDate::now());
        result = result ? result->unionRange(*today) : today;
    }
    return result;
}

std::optional<KQDate> QVInteractiveChartViewController::_dateForMostRecentData() const {
    std::optional<KQDate> latest;
    const KQDate now = KQDate::now();
    for (const auto& range : _dataRangesOfAllDisplayTypes()) {
        if (!range->maxValue().isDate()) continue;
        const KQDate end = range->maxValue().dateValue();
        // A range that ends in the future is passed over as a whole, not cut off at now. On 10
        // May, ranges that end on 5 May, 9 May and 1 June give 9 May. If none is left there is no
        // date, and the caller's anchor falls back to the present.
        if (end.timeIntervalSinceDate(now) > 0) continue;
        if (!latest || end.timeIntervalSinceDate(*latest) > 0) latest = end;
    }
    return latest;
}

void QVInteractiveChartViewController::_updateGraphViewAxisDateRange() {
    auto graph = _graphView();
    if (!graph) return;
    const int64_t n = sampleDateRangeUpdateCount_;
    const XJTimeScope scope = _dateZoom();
    // An initial date governs the position up to and including the first update of the data
    // ranges. Later updates follow the rules below, so they do not pull the user back to it.
    if (n <= 1 && initialXValue_.isDate()) {
        _setGraphViewAxisAndVisibleDateRangeForTimeScopeAnchorDatePreserveScrollPosition(scope, initialXValue_.dateValue(), false);
        return;
    }
    // On the first update the data stands alone, without today. If it ended two years ago and the
    // chart shows this week, the two do not meet and the chart moves to the latest data. From the
    // second update on, today is part of the range, so a chart showing this week keeps its
    // position.
    auto data = _defaultAxisRangeIncludeToday(n > 1);
    auto visible = graph->actualVisibleRange();
    KQDate dataStart, dataEnd, visibleStart, visibleEnd;
    // The usual test for two intervals that meet: neither ends before the other begins. Touching
    // ends count as meeting.
    if (XJValueRangeDates(data, dataStart, dataEnd) && XJValueRangeDates(visible, visibleStart, visibleEnd) &&
        dataEnd.timeIntervalSinceDate(visibleStart) >= 0 && dataStart.timeIntervalSinceDate(visibleEnd) <= 0) {
        _setGraphViewAxisAndVisibleDateRangeForTimeScopeAnchorDatePreserveScrollPosition(scope, std::nullopt, true);
        return;
    }
    _setGraphViewAxisAndVisibleDateRangeForTimeScopeAnchorDatePreserveScrollPosition(scope, _dateForMostRecentData(), false);
}

void QVInteractiveChartViewController::sampleTypeDateRangeControllerDidUpdateDateRanges(XJSampleTypeDateRangeController&,
                                                                                        const std::map<std::string, XJValueRangeRef>&) {
    // Raised before the update, which reads it: the first notification has to be seen as 1. The
    // ranges passed in are not used, because the update asks the profile's controller for them
    // again.
    ++sampleDateRangeUpdateCount_;
    _updateGraphViewAxisDateRange();
}

// Time-scope control

void QVInteractiveChartViewController::_radioButtonsDidUpdate() {
    const XJTimeScope scope = radioButtons_->selectedTimeScope();
    // Stored even when the graph already shows this scope, since a chart opened later with the
    // same profile starts from the stored one.
    if (profile_->selectedTimeScopeController()) profile_->selectedTimeScopeController()->setSelectedTimeScope(scope);
    // Choosing the scope that is already shown leaves the graph alone, and with it the scroll
    // position.
    if (scope != _dateZoom()) _replacePrimaryGraphViewControllerWithTimeScopeAnchorDateAnimated(scope, std::nullopt, true);
}

// Date selector row

void QVInteractiveChartViewController::_setDateSelectorToVisibleRange() {
    auto graph = _graphView();
    // The scope comes from the fixed range or from the control, so one of the two must be there.
    if (!graph || !currentTimeView_ || (!fixedRange_ && !radioButtons_)) return;
    const XJTimeScope scope =
        fixedRange_ ? XJGraphZoomLevelConfiguration::timeScopeForDateRange(fixedRange_) : radioButtons_->selectedTimeScope();
    // The text names the active range, while the buttons below go by the cadence range.
    if (auto text = stringForValueRangeTimeScope(graph->effectiveVisibleRangeActive(), scope))
        currentTimeView_->setCurrentTimeString(*text);
    KQDate cadenceStart, cadenceEnd, axisStart, axisEnd;
    bool later = false, earlier = false;
    if (XJValueRangeDates(graph->effectiveVisibleRangeCadence(), cadenceStart, cadenceEnd) &&
        XJValueRangeDates(graph->effectiveAxisRange(), axisStart, axisEnd)) {
        // With an axis from 1 to 31 March, a visible range of 8 to 15 March allows both
        // directions, and 24 to 31 March allows just the earlier one. Ends that coincide leave no
        // step to take.
        later = cadenceEnd.timeIntervalSinceDate(axisEnd) < 0;
        earlier = cadenceStart.timeIntervalSinceDate(axisStart) > 0;
    }
    if (later || earlier) {
        // The row as a whole is switched on first, so the states set for the single buttons after
        // it stand.
        currentTimeView_->setDisableControls(false);
        currentTimeView_->currentTimeButton()->setEnabled(true);
        currentTimeView_->nextTimeButton()->setEnabled(later);
        currentTimeView_->previousTimeButton()->setEnabled(earlier);
    } else {
        currentTimeView_->setDisableControls(true);
        currentTimeView_->currentTimeButton()->setEnabled(false);
    }
}

void QVInteractiveChartViewController::_moveSelectedDateInDirection(int64_t direction) {
    auto graph = _graphView();
    KQDate start, end;
    if (!graph || !XJValueRangeDates(graph->effectiveVisibleRangeCadence(), start, end)) return;
    const double s = start.timeIntervalSinceReferenceDate(), e = end.timeIntervalSinceReferenceDate();
    // Aims at the middle of the neighbouring range. From 100 to 110, direction 1 gives 100 + 10 +
    // 5 = 115, the middle of 110 to 120, and direction -1 gives 95. The middle stays clear of the
    // border between two periods, where rounding to a period could go either way.
    _scrollToAnchorDateGraphView(KQDate(s + (e - s) * double(direction) + (e - s) / 2), *graph);
}

void QVInteractiveChartViewController::_scrollToAnchorDateGraphView(const KQDate& date, XJGraphView& graphView) {
    const auto& calendar = calendarOf(*profile_);
    // Turns the date into the full period around it, within the graph's axis, so a caller may pass
    // a date that is not aligned to anything.
    auto range = XJGraphZoomLevelConfiguration::chartVisibleRangeForTimeScope(graphView.xAxisDateZoom(), date, XJGraphZoomLevelAlignmentPeriod,
                                                                             graphView.effectiveAxisRange(), calendar,
                                                                             calendar.firstWeekday(), XJGraphZoomLevelCadenceWithinData);
    range = visibleRangeForTimeScopeProposedRange(graphView.xAxisDateZoom(), range);
    graphView.setEffectiveVisibleRangeActiveAnimated(range, true);
    // Called directly because graphViewDidUpdateVisibleValueRangeChangeContext ignores
    // programmatic changes, and the row and current value would otherwise stay on the old range.
    _handleVisibleRangeChange();
}

void QVInteractiveChartViewController::_setVisibleRangeUsingDateFromDateSelector(const KQDate& date) {
    auto graph = _graphView();
    if (!graph || !graph->effectiveVisibleRangeCadence()) return;
    _scrollToAnchorDateGraphView(date, *graph);
}

// A tap on the y axis brings the chart back to the present.
void QVInteractiveChartViewController::graphViewDidTapYAxis(XJGraphView& graphView) { _scrollToAnchorDateGraphView(KQDate::now(), graphView); }

// Month view

void QVInteractiveChartViewController::currentTimeViewDidTapOnDateSelector(XJCurrentTimeView&) {
    auto graph = _graphView();
    KQDate start, end;
    if (!graph || !XJValueRangeDates(graph->effectiveVisibleRangeCadence(), start, end)) return;
    // The month view gets the start of the visible range, not its middle: a week from 28 March to
    // 3 April hands over 28 March.
    auto month = QVInteractiveChartsMonthViewController::initWithProfileDate(profile_, start);
    month->setSampleType(calendarQuerySampleType());
    month->setSampleColor(calendarDaySamplePresentColor());
    month->setDelegate(std::static_pointer_cast<QVTodayMonthViewControllerDelegate>(_self()));
    presentViewControllerAnimatedCompletion(XJNavigationController::initWithRootViewController(month), true, nullptr);
}

void QVInteractiveChartViewController::monthViewControllerDidSelectDate(UXViewController&, const KQDate& date) {
    // The scroll begins before the month view is dismissed, so the chart is already on its way to
    // the date when it is uncovered.
    _setVisibleRangeUsingDateFromDateSelector(date);
    dismissViewControllerAnimatedCompletion(true, nullptr);
}

// Visible-range changes

void QVInteractiveChartViewController::graphViewDidUpdateVisibleValueRangeChangeContext(XJGraphView&, const XJValueRangeRef& range,
                                                                                       XJGraphViewChangeContext context) {
    // Code that moves the graph itself refreshes the row on its own, as
    // _scrollToAnchorDateGraphView does, so these changes end here and observers do not hear of
    // them through this method.
    if (context == XJGraphViewChangeContextProgrammatic) return;
    // Observers are told ahead of the throttle, so they get each change the user makes; the limit
    // applies just to the row and the current value.
    _notifyObservers([&](QVInteractiveChartViewObserver& observer) { observer.didUpdateVisibleValueRangeChangeContext(range, context); });
    if (context == XJGraphViewChangeContextUserScrolling) {
        const double now = XJChartMediaTime();
        if (now - lastDateValueRangeUpdate_ < kThrottleWindow) {
            // Skipped for now; the last skipped change is handled when the window ends,
            // so the row and the current value never stay on an older range.
            pendingThrottledChange_ = true;
            if (!throttleTimerScheduled_) {
                throttleTimerScheduled_ = true;
                std::weak_ptr<QVInteractiveChartViewController> weak = _self();
                // The timer runs for the rest of the window. If a change was handled at 10.0, one
                // at 10.1 is skipped and sets a timer for 0.4. Another at 10.3 is skipped too but
                // finds the timer set, and at 10.5 one call handles both.
                KQTimer::scheduledTimer(lastDateValueRangeUpdate_ + kThrottleWindow - now, false, [weak](const KQTimerRef&) {
                    if (auto chart = weak.lock()) chart->_endThrottleWindow();
                });
            }
            return;
        }
        lastDateValueRangeUpdate_ = now;
        // This change covers any that were skipped before it, so a timer still running will find
        // nothing to do.
        pendingThrottledChange_ = false;
    }
    _handleVisibleRangeChange();
}

void QVInteractiveChartViewController::_endThrottleWindow() {
    // Cleared even when no change is waiting, or the next skipped change would not get a timer.
    throttleTimerScheduled_ = false;
    if (!pendingThrottledChange_) return;
    pendingThrottledChange_ = false;
    // The late handling starts a new window of its own, so scrolling that goes on is still handled
    // at the same limited rate.
    lastDateValueRangeUpdate_ = XJChartMediaTime();
    _handleVisibleRangeChange();
}

void QVInteractiveChartViewController::graphViewDidFinishUserScrollingToValueRange(XJGraphView&, const XJValueRangeRef& range) {
    _notifyObservers([&](QVInteractiveChartViewObserver& observer) {
        observer.didUpdateVisibleValueRangeChangeContext(range, XJGraphViewChangeContextUserScrollEnded);
    });
    // The end of a scroll is handled without the throttle, so the row settles on the final range
    // at once.
    _handleVisibleRangeChange();
    _scheduleDelayedAutoscale();
}

void QVInteractiveChartViewController::graphViewDidUpdateFromDateZoomToDateZoomNewVisibleRange(XJGraphView&, XJTimeScope from,
                                                                                              XJTimeScope to,
                                                                                              const XJValueRangeRef& range) {
    _notifyObservers([&](QVInteractiveChartViewObserver& observer) { observer.didUpdateFromDateZoomToDateZoomNewVisibleRange(from, to, range); });
}

void QVInteractiveChartViewController::graphViewDidUpdateSeriesNewDataArrived(XJGraphView& graphView, const XJGraphSeriesRef&,
                                                                              bool newData) {
    // An update that brought no new data changes neither the scale nor the row, and observers are
    // not told.
    if (!newData) return;
    _automaticAutoScale();
    // Taken once and shared by the whole round, so the observers all get the same range even if
    // one of them moves the graph.
    const auto range = graphView.effectiveVisibleRangeActive();
    _notifyObservers([&](QVInteractiveChartViewObserver& observer) { observer.newDataArrivedWithValueRange(range); });
    _handleVisibleRangeChange();
}

void QVInteractiveChartViewController::_handleVisibleRangeChange() {
    _setDateSelectorToVisibleRange();
    _updateCurrentValueViewWithVisibleRange();
}

// Autoscale

void QVInteractiveChartViewController::_automaticAutoScale() {
    auto graph = _graphView();
    // A graph that is still gliding is left alone, since its visible points are still changing.
    if (!graph || (options_ & QVInteractiveChartOptionNoAutomaticAutoscale) || graph->isScrollViewDecelerating()) return;
    graph->forceYAxisAutoScaleAnimated(true);
}

void QVInteractiveChartViewController::_scheduleDelayedAutoscale() {
    // Of several requests close together, the last one triggers the autoscale. Three scroll ends
    // within the delay raise this count to 3; the first two timers bring the other count to 1 and
    // 2 and stop, and the third reaches 3, scales, and sets both back to 0.
    ++delayedAutoscaleRequestCount_;
    // The timer keeps the chart alive until it fires.
    auto self = _self();
    KQTimer::scheduledTimer(kDelayedAutoscaleDelay, false, [self](const KQTimerRef&) {
        ++self->delayedAutoscaleActualCount_;
        // Fewer timers fired than were requested means that a later one is still to come and will
        // do the work.
        if (self->delayedAutoscaleActualCount_ < self->delayedAutoscaleRequestCount_) return;
        self->_automaticAutoScale();
        self->delayedAutoscaleRequestCount_ = self->delayedAutoscaleActualCount_ = 0;
    });
}

std::optional<KQDate> QVInteractiveChartViewController::_midPointDateFromVisibleRange() const {
    auto graph = _graphView();
    KQDate start, end;
    // No graph or no date range gives no date, which a scope change then treats as the present.
    if (!graph || !XJValueRangeDates(graph->effectiveVisibleRangeCadence(), start, end)) return std::nullopt;
    return XJUIMidDate(start, end);
}

bool QVInteractiveChartViewController::_valueRangeFitsInsideValueRange(const XJValueRangeRef& inner, const XJValueRangeRef& outer) {
    // A missing range neither fits nor holds another.
    if (!inner || !outer) return false;
    auto value = [](const KQValue& v) { return XJChartPointCoordinate(v); };
    // Ends that coincide count as inside: 2 to 5 fits in 2 to 8, while 1 to 5 does not. Both ends
    // are turned into chart coordinates first, so the comparison is between plain numbers.
    return value(inner->minValue()) >= value(outer->minValue()) && value(inner->maxValue()) <= value(outer->maxValue());
}
