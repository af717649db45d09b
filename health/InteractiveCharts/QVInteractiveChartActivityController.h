#pragma once

// The activity summary's chart: move, exercise and stand as three stacked bar
// charts, each with its goal line on one shared axis, the legend of days that
// met the goal above each stack, a small ring of the shown day beside each
// axis at the day scale, and the touched day's summary in the annotation.
// Main thread only.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "health/InteractiveCharts/AnnotationDataSource/QVActivitySummaryAnnotationViewDataSource.h"
#include "health/InteractiveCharts/QVActivityChartSeries.h"
#include "health/InteractiveCharts/QVInteractiveChartDisplayType.h"
#include "health/InteractiveCharts/QVInteractiveChartViewController.h"
#include "health/ViewControllers/Today/QVSingleRingView.h"
#include "platform/kits/healthinterface/XJActivitySummaryDataProvider.h"
#include "platform/kits/healthinterface/charts/XJNumberFormatter.h"

class QVInteractiveChartActivityController : public QVInteractiveChartViewController,
                                             public QVInteractiveChartViewObserver,
                                             public QVActivityBarSeriesDelegate,
                                             public XJAxisAccessoryViewDelegate {
    KQ_CLASS(QVInteractiveChartActivityController, QVInteractiveChartViewController)

public:
    static std::shared_ptr<QVInteractiveChartActivityController> initWithProfileInitialXValue(std::shared_ptr<QVProfile> profile,
                                                                                             KQValue initialXValue);

    const std::shared_ptr<XJActivitySummaryDataProvider>& activityDataProvider() const { return activityDataProvider_; }
    const std::shared_ptr<QVActivitySummaryAnnotationViewDataSource>& activityAnnotationDataSource() const {
        return activityAnnotationDataSource_;
    }
    XJTimeScope currentTimeScope() const { return currentTimeScope_; }
    // The ring view stored for a bar series; none when none is shown.
    std::shared_ptr<UXView> yAxisAccessoryViewForGraphSeries(const XJGraphSeries& series) const;

    // Base overrides.
    bool annotationViewUsesSeparators() const override { return false; }
    XJAnnotationViewDataSourceRef makeAnnotationDataSource() override { return activityAnnotationDataSource_; }
    void updateSelectionAnnotationDataSourceForContextDisplayTypeTimeScope(const XJGraphViewPointSelectionContext& context,
                                                                           const XJDisplayTypeRef& displayType, XJTimeScope timeScope) override;
    UXColorRef lollipopAnnotationColor() override { return UXColor::blackColor(); }
    UXColorRef seriesSelectionLineColorForGraphView(XJGraphView&) override { return UXColor::blackColor(); }
    XJGraphSeriesRef descriptionSeriesForGraphView(XJGraphView& graphView) override;
    std::vector<std::string> descriptionForChartDataTimeScope(const std::shared_ptr<KQObject>& chartData, XJTimeScope timeScope) override;
    XJDisplayTypeRef calendarQueryDisplayType() const override;
    // The store keeps no sample type of activity days: none.
    XJSampleTypeRef calendarQuerySampleType() const override { return nullptr; }

    // Chart observer.
    void didUpdateFromDateZoomToDateZoomNewVisibleRange(XJTimeScope, XJTimeScope to, const XJValueRangeRef&) override {
        currentTimeScope_ = to;
    }
    void configureDisplayTypesTimeScopeStackOffset(const std::vector<XJDisplayTypeRef>& types, XJTimeScope timeScope,
                                                   int64_t stackOffset) override;

    // Bar series delegate.
    XJTimeScope graphSeriesTimeScope() override { return currentTimeScope_; }
    XJActivitySummaryRef activitySummaryForCurrentRange() override;

    // Axis accessory views.
    GRSize accessoryViewSizeForSeries(const XJGraphSeries& series) override;
    UXEdgeInsets accessoryViewEdgeInsetsForSeries(const XJGraphSeries&) override { return {0, 6, 0, 9}; }
    std::shared_ptr<UXView> seriesAccessoryViewForDateRangeTimeScope(const XJGraphSeries& series, const XJValueRangeRef& range,
                                                                     XJTimeScope timeScope) override;
    void accessoryViewForSeriesHasUpdateWithNewData(const std::shared_ptr<UXView>& view, const XJGraphSeries& series, bool newData) override;

    // The day of the moment a minute before the range's end, among the provider's summaries; none when absent.
    XJActivitySummaryRef _dayActivitySummaryForDateRange(const XJValueRangeRef& range) const;
    static void _configureSingleRingViewWithActivitySummary(QVSingleRingView& ringView, const XJActivitySummaryRef& summary);
    static std::string _zeroStringForStackOffsetProfile(int64_t stackOffset, const QVProfile& profile);
    static XJNumericAxisRef _activityYAxisZeroOnlyStackOffsetBottomLabelPaddingProfile(bool zeroOnly, int64_t stackOffset,
                                                                                       double bottomLabelPadding, const QVProfile& profile);

protected:
    QVInteractiveChartActivityController() = default;

private:
    XJDisplayTypeRef _displayTypeForActivityValueYAxis(int64_t activityValue, const XJNumericAxisRef& yAxis);
    XJGraphSeriesRef _activitySeriesForActivityValue(int64_t activityValue);
    void _setProfileForActivitySeries(const std::shared_ptr<QVProfile>& profile) { activityProfile_ = profile; }
    std::shared_ptr<QVInteractiveChartActivityController> _selfActivity() {
        return std::static_pointer_cast<QVInteractiveChartActivityController>(shared_from_this());
    }

    std::weak_ptr<QVProfile> activityProfile_;
    std::shared_ptr<XJActivitySummaryDataProvider> activityDataProvider_;
    std::shared_ptr<QVActivitySummaryAnnotationViewDataSource> activityAnnotationDataSource_;
    XJTimeScope currentTimeScope_ = 0;
    // Weak keys and weak values.
    std::vector<std::pair<std::weak_ptr<const XJGraphSeries>, std::weak_ptr<UXView>>> yAxisAccessoryViewsByGraphSeries_;
};

// The goal written on a goal line's axis: "GOAL_LINE_AXIS_LABEL %@" around the number alone.
class _ActivityGoalLineAnnotationFormatter : public KQObject, public XJNumberFormatter {
    KQ_CLASS(_ActivityGoalLineAnnotationFormatter, KQObject)

public:
    static std::shared_ptr<_ActivityGoalLineAnnotationFormatter> init() {
        return std::shared_ptr<_ActivityGoalLineAnnotationFormatter>(new _ActivityGoalLineAnnotationFormatter());
    }
    bool returnsUnitWithValueForDisplay() const override { return false; }
    std::string stringFromNumberDisplayTypeUnitController(double number, const XJDisplayType* displayType,
                                                          const XJUnitPreferenceController*) const override;

protected:
    _ActivityGoalLineAnnotationFormatter() = default;
};
