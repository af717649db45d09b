/*
 * Brings a chart's options, display-type stacks, views and selection state together in one
 * controller that other parts drive through delegate interfaces. A factory stores the options and
 * stacks, the view lifecycle then builds and places the views, and graph, date-row, month-view,
 * lollipop and date-range events arrive as overrides. Small predicates read options_, so setup and
 * layout share one answer about which parts are wanted. Virtual hooks let a subclass change
 * metrics, colours, data sources and ranges, and its factories reach the protected init body. News
 * goes out through _notifyObservers, which walks a list of weak wrappers.
 */
#pragma once

// The app's interactive chart: one or more display types plotted in stacks
// over the offered time scopes, with its header band, time-scope control,
// date selector row, graph and current-value header. It turns display types
// into graph series (one per type and scope), swaps the date graph on every
// scope change, keeps the axis range in step with the stored data and the
// user's navigation, shows touched points in the lollipop and describes the
// visible points for accessibility. Observers are held weakly and hear zoom,
// visible-range and new-data changes in the order they were added.
// Main thread only; the unit-preference notification hops to the main queue.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/InteractiveCharts/AnnotationDataSource/QVCurrentValueViewDataSource.h"
#include "health/InteractiveCharts/QVGraphSeriesConfigurationManager.h"
#include "health/InteractiveCharts/QVTimeScopeControl.h"
#include "health/QVProfile.h"
#include "health/ViewControllers/GeneralUIElements/QVInteractiveChartCurrentValueView.h"
#include "health/ViewControllers/Today/QVTodayMonthViewControllerDelegate.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/kits/healthinterface/XJSampleTypeDateRangeController.h"
#include "platform/kits/healthinterface/charts/XJGraphViewController.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartDataFormatter.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartViews.h"
#include "platform/kits/healthinterface/charts/XJLollipopController.h"
#include "platform/notify/KQNotificationCenter.h"

using QVInteractiveChartOptions = uint64_t;
// The values are single bits, joined with | and tested with &. Some switch a part on and others
// switch one off, so 0 means a date axis, a scope control and a current-value header, but no
// header line. For example 0x10 | 0x40 = 0x50 adds the header line and drops the current-value
// header.
inline constexpr QVInteractiveChartOptions QVInteractiveChartOptionHideDisplayName = 0x1;
// Makes viewDidLoad install the scalar graph controller and hide the date row. The chart also
// skips registering for stored date ranges.
inline constexpr QVInteractiveChartOptions QVInteractiveChartOptionNoDateAxis = 0x2;
inline constexpr QVInteractiveChartOptions QVInteractiveChartOptionNoAutomaticAutoscale = 0x4;
// Adds the date label to the header's value group. Layout honours it together with the header-line
// bit, because without a header line all three header labels are hidden.
inline constexpr QVInteractiveChartOptions QVInteractiveChartOptionSelectedDateRangeLabel = 0x8;
inline constexpr QVInteractiveChartOptions QVInteractiveChartOptionHeaderLine = 0x10;
// The control is still created and merely hidden, with no height reserved for it. Its existence is
// what tells layout that the other views can be placed, so this bit must not turn into skipping
// its creation.
inline constexpr QVInteractiveChartOptions QVInteractiveChartOptionNoTimeScopeControl = 0x20;
// The current-value view and its data source exist even with this bit set; layout hides the view
// and gives its height to the graph.
inline constexpr QVInteractiveChartOptions QVInteractiveChartOptionNoCurrentValue = 0x40;
inline constexpr QVInteractiveChartOptions QVInteractiveChartOptionHourTimeScope = 0x80;
inline constexpr QVInteractiveChartOptions QVInteractiveChartOptionNoYearTimeScope = 0x100;
inline constexpr QVInteractiveChartOptions QVInteractiveChartOptionTilingDisabled = 0x200;

// Every operation is optional.
class QVInteractiveChartViewObserver {
public:
    virtual ~QVInteractiveChartViewObserver() = default;
    // The empty bodies let an observer override just the events it cares about, and callers need
    // no check before calling.
    virtual void didUpdateFromDateZoomToDateZoomNewVisibleRange(XJTimeScope, XJTimeScope, const XJValueRangeRef&) {}
    virtual void didUpdateVisibleValueRangeChangeContext(const XJValueRangeRef&, int64_t) {}
    virtual void configureDisplayTypesTimeScopeStackOffset(const std::vector<XJDisplayTypeRef>&, XJTimeScope, int64_t) {}
    virtual void newDataArrivedWithValueRange(const XJValueRangeRef&) {}
};

// Lets the chart list an observer without keeping it alive. An observer that goes away without
// unregistering leaves an expired entry, which calls skip and the next addChartViewObserver
// removes.
class QVInteractiveChartWeakObserverWrapper : public KQObject {
    KQ_CLASS(QVInteractiveChartWeakObserverWrapper, KQObject)

public:
    static std::shared_ptr<QVInteractiveChartWeakObserverWrapper> initWithObserver(
        const std::shared_ptr<QVInteractiveChartViewObserver>& observer);
    // None once the observer is gone.
    std::shared_ptr<QVInteractiveChartViewObserver> observer() const { return observer_.lock(); }

protected:
    // Protected, so outside code gets instances from the static factory and they are owned by a
    // shared_ptr from the start.
    QVInteractiveChartWeakObserverWrapper() = default;

private:
    // observer() locks this pointer, and the shared_ptr it returns keeps the observer alive while
    // the caller uses it.
    std::weak_ptr<QVInteractiveChartViewObserver> observer_;
};

// What the spoken description of one visible point holds.
class QVAccessibilityData : public KQObject {
    // Joins a position on screen, a spoken time and the value texts for one point. A fresh object
    // holds 0, an empty string and an empty list, so readers need no null checks.
    KQ_CLASS(QVAccessibilityData, KQObject)

public:
    static std::shared_ptr<QVAccessibilityData> init();
    double horizontalScreenCoordinate() const { return horizontalScreenCoordinate_; }
    void setHorizontalScreenCoordinate(double x) { horizontalScreenCoordinate_ = x; }
    const std::string& horizontalTimeCoordinate() const { return horizontalTimeCoordinate_; }
    void setHorizontalTimeCoordinate(std::string text) { horizontalTimeCoordinate_ = std::move(text); }
    const std::vector<std::string>& values() const { return values_; }
    // Takes the list by value and moves it in, so a caller that is done with its list can pass it
    // with std::move and avoid a copy. The new list replaces the old one as a whole.
    void setValues(std::vector<std::string> values) { values_ = std::move(values); }

protected:
    QVAccessibilityData() = default;

private:
    double horizontalScreenCoordinate_ = 0;
    std::string horizontalTimeCoordinate_;
    std::vector<std::string> values_;
};

// The record each time scope passes to the series builder.
class QVTimeScopeConfigurationProperties : public KQObject {
    // init hands out a record with scope, count and index all 0, so whoever fills it must set each
    // one that should differ. The setters store what they get and do not compare the values with
    // one another.
    KQ_CLASS(QVTimeScopeConfigurationProperties, KQObject)

public:
    static std::shared_ptr<QVTimeScopeConfigurationProperties> init();
    int64_t timeScope() const { return timeScope_; }
    void setTimeScope(int64_t scope) { timeScope_ = scope; }
    int64_t numberOfHorizontalDisplayTypes() const { return numberOfHorizontalDisplayTypes_; }
    void setNumberOfHorizontalDisplayTypes(int64_t count) { numberOfHorizontalDisplayTypes_ = count; }
    int64_t horizontalIndex() const { return horizontalIndex_; }
    void setHorizontalIndex(int64_t index) { horizontalIndex_ = index; }

protected:
    QVTimeScopeConfigurationProperties() = default;

private:
    int64_t timeScope_ = 0;
    int64_t numberOfHorizontalDisplayTypes_ = 0;
    int64_t horizontalIndex_ = 0;
};
using QVTimeScopeConfigurationPropertiesRef = std::shared_ptr<QVTimeScopeConfigurationProperties>;

// Instances must be owned by a shared_ptr, because the chart passes itself on as delegate and
// observer. The expected order is factory, optional fixed range, view loading, then layout. The
// accessors for views return null until loading has created them.
class QVInteractiveChartViewController : public XJViewController,
                                         public XJGraphViewDelegate,
                                         public XJSampleTypeDateRangeControllerObserver,
                                         public XJCurrentTimeViewDelegate,
                                         public XJLollipopDelegate,
                                         public QVTodayMonthViewControllerDelegate,
                                         public QVCurrentValueViewDataSourceValueRangeFormatter {
    KQ_CLASS(QVInteractiveChartViewController, XJViewController)

public:
    using Stacks = std::vector<std::vector<XJDisplayTypeRef>>;

    // Stack offset 0 is the first inner list. The initial x value is a date or nil.
    static std::shared_ptr<QVInteractiveChartViewController> initWithStackedDisplayTypesProfileInitialXValueOptions(
        Stacks stacks, std::shared_ptr<QVProfile> profile, KQValue initialXValue, QVInteractiveChartOptions options);
    // The flat list becomes the single stack at offset 0; use the stacked factory when types must
    // be plotted in separate stacks.
    static std::shared_ptr<QVInteractiveChartViewController> initWithDisplayTypesProfileInitialXValueOptions(
        std::vector<XJDisplayTypeRef> displayTypes, std::shared_ptr<QVProfile> profile, KQValue initialXValue,
        QVInteractiveChartOptions options);
    // Always without a time-scope control.
    static std::shared_ptr<QVInteractiveChartViewController> initWithDisplayTypesProfileInitialXValueOptionsFixedRange(
        std::vector<XJDisplayTypeRef> displayTypes, std::shared_ptr<QVProfile> profile, KQValue initialXValue,
        QVInteractiveChartOptions options, XJValueRangeRef fixedRange);
    ~QVInteractiveChartViewController() override;

    // Observers.
    void addChartViewObserver(const std::shared_ptr<QVInteractiveChartViewObserver>& observer);
    // Matches by identity. Removing an observer from inside a notification is allowed, but that
    // round works on a copy, so the observer may still be told once more.
    void removeChartViewObserver(const std::shared_ptr<QVInteractiveChartViewObserver>& observer);

    // Properties.
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const std::shared_ptr<XJGraphViewController>& primaryGraphViewController() const { return primaryGraphViewController_; }
    const XJAnnotationViewDataSourceRef& annotationDataSource() const { return annotationDataSource_; }
    // Changes the field alone. viewDidLoad fills it from makeAnnotationDataSource and gives that
    // object to the lollipop controller, which this setter does not inform; override the factory
    // method to choose the source from the start.
    void setAnnotationDataSource(XJAnnotationViewDataSourceRef source) { annotationDataSource_ = std::move(source); }
    const XJLollipopControllerRef& lollipopController() const { return lollipopController_; }
    // viewDidLoad assigns its own controller, so one stored before the view loads is replaced.
    void setLollipopController(XJLollipopControllerRef controller) { lollipopController_ = std::move(controller); }
    double legendBottomLocation() const { return legendBottomLocation_; }
    // Set to 0 when the view loads and then overwritten each time the graph reports its legend
    // frame, so a value set by hand lasts only until the next report.
    void setLegendBottomLocation(double location) { legendBottomLocation_ = location; }
    const Stacks& displayTypeStack() const { return displayTypeStack_; }
    // Replaces the recorded stacks and nothing else: the configuration managers, the header and
    // the empty state are not touched here.
    void setDisplayTypeStack(Stacks stacks) { displayTypeStack_ = std::move(stacks); }
    const std::shared_ptr<XJSelectedRangeFormatter>& selectedRangeFormatter() const { return selectedRangeFormatter_; }
    // To reach the current-value data source the new formatter must be set before the view loads,
    // since viewDidLoad passes on the one held at that time.
    void setSelectedRangeFormatter(std::shared_ptr<XJSelectedRangeFormatter> formatter) { selectedRangeFormatter_ = std::move(formatter); }
    const std::shared_ptr<QVCurrentValueViewDataSource>& currentValueViewDataSource() const { return currentValueViewDataSource_; }
    // Stores the source without connecting it to the current-value view, which was given its
    // source in viewDidLoad.
    void setCurrentValueViewDataSource(std::shared_ptr<QVCurrentValueViewDataSource> source) {
        currentValueViewDataSource_ = std::move(source);
    }
    const KQValue& initialXValue() const { return initialXValue_; }
    // viewDidLoad reads this value for the first anchor date, so setting it after the view has
    // loaded does not move that first range.
    void setInitialXValue(KQValue value) { initialXValue_ = std::move(value); }
    int64_t sampleDateRangeUpdateCount() const { return sampleDateRangeUpdateCount_; }
    void setSampleDateRangeUpdateCount(int64_t count) { sampleDateRangeUpdateCount_ = count; }
    int64_t delayedAutoscaleRequestCount() const { return delayedAutoscaleRequestCount_; }
    void setDelayedAutoscaleRequestCount(int64_t count) { delayedAutoscaleRequestCount_ = count; }
    int64_t delayedAutoscaleActualCount() const { return delayedAutoscaleActualCount_; }
    void setDelayedAutoscaleActualCount(int64_t count) { delayedAutoscaleActualCount_ = count; }
    QVInteractiveChartOptions options() const { return options_; }
    // Null unless the chart was made with a fixed range. A non-null range disables the date row's
    // controls when the view loads.
    const XJValueRangeRef& fixedRange() const { return fixedRange_; }

    // Overridable metrics and hooks.
    virtual double minimumHeightForChart() const { return 420; }
    // Asked for on each layout pass, so an override may change its answer and request a new
    // layout. Returning 0 gives the row's space to the graph: below a one-row header with the
    // scope control, the graph starts at 74 instead of 110.
    virtual double dateSelectorHeight() const { return 36; }
    virtual void primaryGraphViewControllerDidInitialize(const std::shared_ptr<XJDateGraphViewController>&) {}
    // Read once, when viewDidLoad creates the lollipop controller; a later change of answer is not
    // picked up there.
    virtual bool annotationViewUsesSeparators() const { return true; }
    // A null result means that no colour is known, because the type, the category controller or
    // the category is missing. The header then keeps its current text colour.
    virtual UXColorRef _colorForDisplayType(const XJDisplayTypeRef& displayType) const;
    virtual bool _shouldHideSeriesForDisplayType(const XJDisplayTypeRef&) const { return false; }
    bool prefersStatusBarHidden() const override { return true; }

    // View lifecycle and layout.
    void loadView() override;
    // Builds the views once and in a set order; an override should call this first, since the
    // labels, graph and controls it may want to adjust are created here.
    void viewDidLoad() override;
    // Recomputes all frames from the view's current bounds and insets. It copes with views that do
    // not exist yet, because a pass can happen while viewDidLoad is still building the graph.
    void viewWillLayoutSubviews() override;

    // Views, none before the view is loaded.
    const std::shared_ptr<QVTimeScopeControl>& timeScopeControl() const { return radioButtons_; }
    const std::shared_ptr<XJCurrentTimeView>& currentTimeView() const { return currentTimeView_; }
    const std::shared_ptr<QVInteractiveChartCurrentValueView>& currentValueView() const { return currentValueView_; }
    const std::shared_ptr<UXLabel>& selectedSeriesLabel() const { return selectedSeriesLabel_; }
    const std::shared_ptr<UXLabel>& selectedSeriesUnitLabel() const { return selectedSeriesUnitLabel_; }
    const std::shared_ptr<XJUIDateLabel>& selectedPointDateLabel() const { return selectedPointDateLabel_; }
    const std::shared_ptr<UXView>& graphTopDividerView() const { return graphTopDividerView_; }
    const std::shared_ptr<UXView>& graphBottomDividerView() const { return graphBottomDividerView_; }
    // A loaded view does not guarantee this label or the description: both stay null until the
    // chart is first found to have no display types, and after that they are kept and hidden.
    const std::shared_ptr<UXLabel>& dashboardEmptyHeader() const { return dashboardEmptyHeader_; }
    const std::shared_ptr<UXLabel>& dashboardEmptyDescription() const { return dashboardEmptyDescription_; }
    const std::shared_ptr<UXView>& primaryGraphViewWrapper() const { return primaryGraphViewWrapper_; }
    // The y position, in the root view, where the header band ends and the scope control begins.
    // With the header line off it equals the top inset.
    double bannerBottom() const { return bannerBottom_; }
    // Starts at 0 in the init body; 1 is the value _inPointSelectionMode looks for.
    int64_t displayState() const { return displayState_; }

    // Option tests.
    bool _chartHasDateAxis() const { return !(options_ & QVInteractiveChartOptionNoDateAxis); }
    // The masked bits convert to bool, so 0x8 counts as true. Keep the bool return type: returned
    // as an integer the result would be 8, and a comparison with 1 would fail.
    bool _selectedDateRangeLabelEnabled() const { return options_ & QVInteractiveChartOptionSelectedDateRangeLabel; }
    bool _headerLineEnabled() const { return options_ & QVInteractiveChartOptionHeaderLine; }
    bool _timeScopeEnabled() const { return !(options_ & QVInteractiveChartOptionNoTimeScopeControl); }
    // Reports the option alone. Layout asks _laysOutCurrentValue instead, so a subclass can take
    // the header out for a time without altering the options.
    bool _currentValueEnabled() const { return !(options_ & QVInteractiveChartOptionNoCurrentValue); }
    // Whether the layout gives the current-value header its place (c = 52); a subclass may leave it out for a while.
    virtual bool _laysOutCurrentValue() const { return _currentValueEnabled(); }
    bool _tilingDisabled() const { return options_ & QVInteractiveChartOptionTilingDisabled; }

    // Header and empty state.
    void _updateSelectedSeriesLabel(const XJDisplayTypeRef& displayType);
    void _showHideNoGraphSeriesLabels();
    std::string _displayNameForDisplayType(const XJDisplayTypeRef& displayType) const;
    std::string _displayUnitForDisplayType(const XJDisplayTypeRef& displayType) const;

    // Stacks and series.
    void replaceCurrentDisplayTypesWithTypesStackOffsetResetDateRange(const std::vector<XJDisplayTypeRef>& types, int64_t stackOffset,
                                                                      bool resetDateRange);
    void addOverlayDisplayTypeStackOffset(const XJDisplayTypeRef& displayType, int64_t stackOffset);
    void removeOverlayDisplayTypeStackOffset(const XJDisplayTypeRef& displayType, int64_t stackOffset);
    std::vector<XJDisplayTypeRef> currentDisplayTypesForStackOffset(int64_t stackOffset) const;
    XJGraphSeriesRef graphSeriesForDisplayTypeTimeScopeStackOffset(const XJDisplayTypeRef& displayType, XJTimeScope timeScope,
                                                                   int64_t stackOffset) const;
    // Valid offsets run from 0 to this count less one. The graph receives the same number through
    // stackCountForGraphView, so adding or removing a manager changes how many stacks it is told
    // of. The init body starts with one manager.
    int64_t stackOffsetCount() const { return int64_t(allGraphSeriesConfigurationManagers_.size()); }
    // Returns the live vector by reference; copy it before doing anything that may add or remove
    // managers during a loop.
    const std::vector<std::shared_ptr<QVGraphSeriesConfigurationManager>>& allGraphSeriesConfigurationManagers() const {
        return allGraphSeriesConfigurationManagers_;
    }
    // The empty state depends on this list: when it has no entries the graph is hidden, the
    // no-series labels appear and the scope control stops taking touches. The merged header is
    // built from it as well.
    std::vector<XJDisplayTypeRef> _allDisplayTypes() const;
    XJDisplayTypeRef _primaryDisplayType() const;
    QVGraphSeriesConfigurationRef _configurationForSeries(const XJGraphSeriesRef& series) const;
    QVGraphSeriesConfigurationRef _configurationForDisplayType(const XJDisplayTypeRef& displayType) const;
    XJDisplayTypeRef _displayTypeForSeries(const XJGraphSeriesRef& series) const;
    // Derived from the options on each call, whereas availableTimeScopes_ is the copy taken when
    // the view loaded.
    std::vector<XJTimeScope> _chartTimeScopes() const { return _timeScopesWithOptions(options_); }
    static bool _displayTypeIsHorizontalForTimeScopeDisplayType(XJTimeScope timeScope, const XJDisplayTypeRef& displayType);
    static int64_t _numHorizontalDisplayTypesForTimeScopeDisplayTypes(XJTimeScope timeScope,
                                                                      const std::vector<XJDisplayTypeRef>& displayTypes);
    int64_t _countOfHorizontalSectionsForConfigurationManagerTimeScope(const QVGraphSeriesConfigurationManager& manager,
                                                                      XJTimeScope timeScope) const;
    // Reached through the notification registered in the init body, whose block runs on the main
    // queue and holds the chart weakly, so it may touch views directly.
    void _unitPreferencesDidUpdate(const KQNotification& notification);
    void _updateAxisScalingRulesForUnitPreferenceChangesOfTypes(const std::vector<XJObjectTypeRef>& types);

    // Time scopes, ranges and navigation.
    static std::vector<XJTimeScope> _timeScopesWithOptions(QVInteractiveChartOptions options);
    static XJTimeScope _timeScopeForTimeScopeAvailableTimeScopes(XJTimeScope timeScope, const std::vector<XJTimeScope>& available);
    XJTimeScope _defaultTimeScopeWithAvailableTimeScopes(const std::vector<XJTimeScope>& available) const;
    // viewDidLoad uses this to set the control's selection after the graph exists, so the control
    // shows the scope in effect and not merely the one asked for.
    XJTimeScope _dateZoom() const;
    void selectTimeScope(XJTimeScope timeScope);
    void setDetailView(std::shared_ptr<UXView> view);
    // Lets a subclass adjust a range before it is used; by default the proposal comes back
    // unchanged, null included. The cast to void just silences the warning about the unused
    // parameter.
    virtual XJValueRangeRef visibleRangeForTimeScopeProposedRange(XJTimeScope timeScope, XJValueRangeRef proposed) {
        (void)timeScope;
        return proposed;
    }
    virtual XJDisplayTypeRef calendarQueryDisplayType() const;
    virtual XJSampleTypeRef calendarQuerySampleType() const;
    UXColorRef calendarDaySamplePresentColor() const;
    std::optional<std::string> stringForValueRangeTimeScope(const XJValueRangeRef& range, XJTimeScope timeScope) override;
    // The anchor is optional: viewDidLoad passes none when the initial x value is not a date, and
    // asks for no animation because nothing is on screen to animate from.
    void _replacePrimaryGraphViewControllerWithTimeScopeAnchorDateAnimated(XJTimeScope timeScope, std::optional<KQDate> anchor,
                                                                          bool animated);
    void _replacePrimaryGraphViewControllerWithScalarController();
    void _setGraphViewAxisAndVisibleDateRangeForTimeScopeAnchorDatePreserveScrollPosition(XJTimeScope timeScope,
                                                                                         std::optional<KQDate> anchor,
                                                                                         bool preserveScrollPosition);
    bool _visibleRangeIsNowForTimeScope(XJTimeScope timeScope) const;
    XJValueRangeRef _defaultAxisRangeIncludeToday(bool includeToday) const;
    std::optional<KQDate> _dateForMostRecentData() const;
    void _updateGraphViewAxisDateRange();
    // Called by the scope control's value-changed action through a weak reference, so an event
    // arriving after the chart has gone does nothing.
    void _radioButtonsDidUpdate();
    void _setDateSelectorToVisibleRange();
    // The sign gives the direction: the date row's previous button passes -1 and its next button
    // passes 1.
    void _moveSelectedDateInDirection(int64_t direction);
    void _scrollToAnchorDateGraphView(const KQDate& date, XJGraphView& graphView);
    void _setVisibleRangeUsingDateFromDateSelector(const KQDate& date);
    void _handleVisibleRangeChange();
    void _automaticAutoScale();
    void _scheduleDelayedAutoscale();
    std::optional<KQDate> _midPointDateFromVisibleRange() const;
    static bool _valueRangeFitsInsideValueRange(const XJValueRangeRef& inner, const XJValueRangeRef& outer);
    void _hideTimeDateControls();
    void _showTimeDateControls();
    // Fades the touched points' annotation out and the date row back in.
    void _hideLollipopAnimated();

    // Selection, annotation, current value and accessibility.
    virtual XJAnnotationViewDataSourceRef makeAnnotationDataSource();
    XJAnnotationViewDataSourceRef makeAnnotationDataSourceWithMetrics(std::optional<std::vector<UXColorRef>> metricColors);
    virtual void updateSelectionAnnotationDataSourceForContextDisplayTypeTimeScope(const XJGraphViewPointSelectionContext& context,
                                                                                   const XJDisplayTypeRef& displayType,
                                                                                   XJTimeScope timeScope);
    void _setSelectedGraphSeriesAnimated(const XJGraphSeriesRef& series, bool animated);
    void _updateCurrentValueViewWithVisibleRange();
    bool _primaryDisplayTypeHasNoData() const;
    // Consulted once while the view loads, to switch the current-value data source to the last
    // recorded date.
    bool _selectedSeriesWantsLastRecordedDate() const;
    std::vector<std::shared_ptr<QVAccessibilityData>> descriptionForVisiblePoints();
    virtual XJGraphSeriesRef descriptionSeriesForGraphView(XJGraphView& graphView);
    virtual std::vector<std::string> descriptionForChartDataTimeScope(const std::shared_ptr<KQObject>& chartData, XJTimeScope timeScope);
    std::string descriptionForXCoordinateGraphView(double x, XJGraphView& graphView);
    static std::string replaceRangeClause(const std::string& text);
    // Tests for exactly 1, so a further state added to displayState_ would not count as point
    // selection.
    bool _inPointSelectionMode() const { return displayState_ == 1; }
    // Follows the layout: this is where the date row starts. With a one-row header and no bars it
    // is 32 + 42 = 74 with the scope control and 32 without it. The 42 must stay equal to
    // kTimeScopeControlHeight in the source file.
    double _annotationViewCenterY() const { return bannerBottom_ + (_timeScopeEnabled() ? 42 : 0); }
    bool _shouldShowDateRangeForSelectedPointDateLabel() const;
    static std::optional<std::vector<std::shared_ptr<KQObject>>> _pointSelectionInfo(const XJGraphViewPointSelectionContext& context);
    static int64_t _userInfoSelectionCount(const std::vector<XJGraphViewPointSelectionContext>& contexts);
    static std::shared_ptr<KQObject> _chartDataForPoint(const XJChartPointRef& point);
    static std::optional<KQDate> _dateForBlockPoint(const XJChartPointRef& point);
    static std::string _debugDateStringForPoint(const XJChartPointRef& point);
    XJInteractiveChartDataFormatterRef _formatterForSeries(const XJGraphSeriesRef& series) const;

    // Graph view delegate.
    int64_t stackCountForGraphView(XJGraphView&) override { return stackOffsetCount(); }
    std::vector<XJGraphSeriesRef> graphViewGraphSeriesForZoomStackOffset(XJGraphView& graphView, XJTimeScope zoom,
                                                                         int64_t stackOffset) override;
    void graphViewDidUpdateFromDateZoomToDateZoomNewVisibleRange(XJGraphView&, XJTimeScope from, XJTimeScope to,
                                                                 const XJValueRangeRef& range) override;
    void graphViewDidUpdateVisibleValueRangeChangeContext(XJGraphView&, const XJValueRangeRef& range,
                                                          XJGraphViewChangeContext context) override;
    void graphViewDidFinishUserScrollingToValueRange(XJGraphView&, const XJValueRangeRef& range) override;
    void graphViewDidUpdateSeriesNewDataArrived(XJGraphView&, const XJGraphSeriesRef& series, bool newData) override;
    void graphViewDidTapYAxis(XJGraphView& graphView) override;
    void graphViewDidBeginSelection(XJGraphView&) override {}
    void graphViewDidUpdateSelectedPoint(XJGraphView&, const std::vector<XJGraphViewPointSelectionContext>& contexts) override;
    void graphViewDidEndSelection(XJGraphView&) override;
    // Start of a short chain: the legend's lower edge is stored here and handed out by
    // lollipopExtensionLength. A legend at y = 4 with a height of 20 gives an extension of 24.
    void graphViewDidUpdateLegendViewsWithTopLegendFrame(XJGraphView&, GRRect frame) override { legendBottomLocation_ = frame.maxY(); }
    virtual UXColorRef seriesSelectionLineColorForGraphView(XJGraphView& graphView);

    // Date-range controller, date selector row, month view.
    void sampleTypeDateRangeControllerDidUpdateDateRanges(XJSampleTypeDateRangeController&,
                                                         const std::map<std::string, XJValueRangeRef>&) override;
    void currentTimeViewDidTapOnDateSelector(XJCurrentTimeView&) override;
    void currentTimeViewDidTapOnPreviousTimeButton(XJCurrentTimeView&) override { _moveSelectedDateInDirection(-1); }
    void currentTimeViewDidTapOnNextTimeButton(XJCurrentTimeView&) override { _moveSelectedDateInDirection(1); }
    void monthViewControllerDidSelectDate(UXViewController& monthView, const KQDate& date) override;
    void didTapBackButtonForMonthViewController(UXViewController&) override {}

    // Lollipop delegate.
    void updateAnnotationDataSourcePointContexts(XJAnnotationViewDataSource& dataSource,
                                                 const std::vector<XJGraphViewPointSelectionContext>& contexts) override;
    // The same white as the chart's background, so the annotation's field blends with the view
    // behind it.
    UXColorRef lollipopFieldColor() override { return UXColor::whiteColor(); }
    UXColorRef lollipopAnnotationColor() override;
    // Read at the time of the call, so the length follows the latest legend frame; it is 0 until
    // the graph has reported one.
    double lollipopExtensionLength() override { return legendBottomLocation_; }
    // The annotation stays clear of the column the chart writes its value labels in.
    std::optional<double> lollipopTrailingLimit() override;

    // For tests: a skipped context-1 change waiting for the end of the window.
    bool _hasPendingThrottledVisibleRangeChange() const { return pendingThrottledChange_; }

protected:
    // Does no set-up of its own. A subclass factory must create the object, put it in a shared_ptr
    // and then run the init body before handing it out.
    QVInteractiveChartViewController() = default;
    // The designated initialiser's body, for subclasses' factories.
    void _initWithStackedDisplayTypesProfileInitialXValueOptions(Stacks stacks, std::shared_ptr<QVProfile> profile,
                                                                 KQValue initialXValue, QVInteractiveChartOptions options);
    // Call it after the init body, which clears the range, and before the view loads, which is
    // when the date row's controls are enabled or disabled. It does not set the option that
    // removes the scope control; the fixed-range factory adds that itself.
    void _setFixedRange(XJValueRangeRef range) { fixedRange_ = std::move(range); }

private:
    std::shared_ptr<QVInteractiveChartViewController> _self();
    template <class F>
    void _notifyObservers(F&& call);
    void _layoutHeader();
    void _omitLayoutHeader();
    UXEdgeInsets _insetsClearOfBars() const;
    void _layoutDividerViews();
    void _layoutDashboardEmptyLabelsIfNecessary();
    // The two labels are created together, so code that passes this test may use either without a
    // further check.
    bool _dashboardEmptyLabelsExist() const { return dashboardEmptyHeader_ && dashboardEmptyDescription_; }
    void _createDashboardEmptyLabelsIfNecessary();
    void _setVisibleDisplayTypes(const Stacks& stacks);
    void _addDisplayTypeToConfigurationAllDisplayTypesConfigurationManager(const XJDisplayTypeRef& displayType,
                                                                          const std::vector<XJDisplayTypeRef>& allDisplayTypes,
                                                                          QVGraphSeriesConfigurationManager& manager);
    void _configureCustomDisplayTypeGraphSeriesConfigurationManager(const XJDisplayTypeRef& displayType,
                                                                    const XJGraphSeriesRef& series,
                                                                    QVGraphSeriesConfigurationManager& manager);
    void _addSeriesForDisplayTypeUpdatingTimeScopePropertiesConfigurationManager(
        const XJDisplayTypeRef& displayType, const std::vector<QVTimeScopeConfigurationPropertiesRef>& properties,
        QVGraphSeriesConfigurationManager& manager);
    QVGraphSeriesConfigurationRef _createGraphSeriesConfigurationFromDisplayTypeTimeScope(const XJDisplayTypeRef& displayType,
                                                                                        XJTimeScope timeScope) const;
    XJGraphSeriesRef _customGraphSeriesForDisplayType(const XJDisplayTypeRef& displayType) const;
    void _updateAfterConfigurationChangeIncludeDateAxis(bool includeDateAxis);
    XJGraphViewRef _graphView() const;
    std::vector<XJValueRangeRef> _dataRangesOfAllDisplayTypes() const;
    void _endThrottleWindow();

    // Kept in the order of adding, which is the order of notification. Entries may have expired,
    // so each use has to test what observer() returns.
    std::vector<std::shared_ptr<QVInteractiveChartWeakObserverWrapper>> observers_;
    int64_t displayState_ = 0;
    std::shared_ptr<UXLabel> selectedSeriesLabel_;
    std::shared_ptr<UXLabel> selectedSeriesUnitLabel_;
    // Doubles as the sign that the view tree is far enough along: layout stops after the graph
    // while this is null, and the empty-state update returns at once. Do not create it earlier in
    // viewDidLoad.
    std::shared_ptr<QVTimeScopeControl> radioButtons_;
    std::shared_ptr<XJCurrentTimeView> currentTimeView_;
    std::shared_ptr<QVInteractiveChartCurrentValueView> currentValueView_;
    // Still 0 when the first graph is laid out, set to one row at the end of viewDidLoad, and from
    // then on recomputed by each layout pass before the parts below the header are placed.
    double bannerBottom_ = 0;
    // Where the chart's content starts: below the bars over a chart that is a page of its own.
    double contentTop_ = 0;
    // Shown only while there are no display types; their frames also give the empty labels the
    // space in which they are centred.
    std::shared_ptr<UXView> graphTopDividerView_, graphBottomDividerView_;
    std::shared_ptr<UXLabel> dashboardEmptyHeader_, dashboardEmptyDescription_;
    // The index in this vector is the stack offset, so reordering the managers would reassign the
    // stacks.
    std::vector<std::shared_ptr<QVGraphSeriesConfigurationManager>> allGraphSeriesConfigurationManagers_;
    UXFontRef majorSelectedPointFont_, minorSelectedPointFont_;
    std::shared_ptr<XJUIDateLabel> selectedPointDateLabel_;
    // A lasting container for whichever graph view is current; layout sizes this view and then
    // fills it with the graph.
    std::shared_ptr<UXView> primaryGraphViewWrapper_;
    // Null until viewDidLoad picks a date or scalar graph, so layout and the empty-state update
    // test it first.
    std::shared_ptr<XJGraphViewController> primaryGraphViewController_;
    // Set by the init body before any predicate reads it. The views are built on the basis of
    // these bits, and there is no setter to change them afterwards.
    QVInteractiveChartOptions options_ = 0;
    XJValueRangeRef fixedRange_;
    double lastDateValueRangeUpdate_ = 0;
    std::shared_ptr<QVProfile> profile_;
    XJAnnotationViewDataSourceRef annotationDataSource_;
    XJLollipopControllerRef lollipopController_;
    double legendBottomLocation_ = 0;
    Stacks displayTypeStack_;
    std::shared_ptr<XJSelectedRangeFormatter> selectedRangeFormatter_;
    std::shared_ptr<QVCurrentValueViewDataSource> currentValueViewDataSource_;
    KQValue initialXValue_;
    int64_t sampleDateRangeUpdateCount_ = 0;
    int64_t delayedAutoscaleRequestCount_ = 0;
    int64_t delayedAutoscaleActualCount_ = 0;
    std::vector<XJTimeScope> availableTimeScopes_;
    // Identifies the unit-preference registration; without it the destructor could not cancel that
    // one.
    KQObserverToken unitObserver_;
    bool observingDateRanges_ = false;
    bool pendingThrottledChange_ = false;
    bool throttleTimerScheduled_ = false;
};
using QVInteractiveChartViewControllerRef = std::shared_ptr<QVInteractiveChartViewController>;

// Calls the functor with each observer that is still alive, in the order they were added. Because
// the loop runs on a copy, one added during the round first hears the next event, and one removed
// during it is still called if it is alive.
template <class F>
void QVInteractiveChartViewController::_notifyObservers(F&& call) {
    // A copy: an observer may add or remove observers while it is told.
    const auto wrappers = observers_;
    // Each wrapper is locked just before its call: an observer destroyed by an earlier one is
    // skipped, and the local shared_ptr keeps the current one alive until its call returns.
    for (const auto& wrapper : wrappers)
        if (auto observer = wrapper->observer()) call(*observer);
}
