#pragma once

// The sleep room's chart: the interactive chart without the year scope and
// tiling, whose x axis and interaction can be switched off while the room
// shows the day detail view, with the sleep key colour for selection and an
// annotation of the selected night. Also the header formatter of the
// bedtime-consistency chart. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "health/InteractiveCharts/QVInteractiveChartViewController.h"
#include "health/Models/Data/QVSleepDetailView.h"
#include "platform/kits/healthinterface/XJSleepAnalysis.h"

// The selected night's columns: its date, then one per title and value. The
// count is bounded by the titles and values held, so a user info announcing
// more columns than it has never reads past them.
class QVSleepAnnotationViewDataSource : public KQObject, public XJAnnotationViewDataSource {
    KQ_CLASS(QVSleepAnnotationViewDataSource, KQObject)

public:
    static std::shared_ptr<QVSleepAnnotationViewDataSource> init();
    const XJSleepChartPointUserInfoRef& sleepChartPointUserInfo() const { return userInfo_; }
    void setSleepChartPointUserInfo(XJSleepChartPointUserInfoRef info) { userInfo_ = std::move(info); }
    int64_t numberOfColumnsForAnnotationView() const;
    int64_t numberOfColumns() const override { return numberOfColumnsForAnnotationView(); }
    // Nil outside the columns.
    std::shared_ptr<UXView> columnViewForColumnAtIndex(int64_t index);
    std::shared_ptr<UXView> viewForColumnAtIndex(int64_t index) override { return columnViewForColumnAtIndex(index); }
    static std::shared_ptr<UXView> _dateColumnWithDate(const std::optional<KQDate>& date);
    static std::shared_ptr<UXView> _titleBodyColumnWithTitleBody(const std::string& title, const UXAttributedStringRef& body);

protected:
    QVSleepAnnotationViewDataSource() = default;

private:
    XJSleepChartPointUserInfoRef userInfo_;
};
using QVSleepAnnotationViewDataSourceRef = std::shared_ptr<QVSleepAnnotationViewDataSource>;

// The chart's header over sleep series: the display type's own value formatter
// given the visible nights' user infos (the base sums the points' y values).
class QVSleepSelectedRangeFormatter : public XJSelectedRangeFormatter {
    KQ_CLASS(QVSleepSelectedRangeFormatter, XJSelectedRangeFormatter)

public:
    static std::shared_ptr<QVSleepSelectedRangeFormatter> init();
    std::vector<XJSelectedRangeDataRef> selectedRangeDataWithGraphViewMajorFontMinorFontDisplayTypeTimeScopeContext(
        const XJGraphView& graphView, const UXFontRef& majorFont, const UXFontRef& minorFont,
        const std::shared_ptr<const XJDisplayType>& displayType, int64_t timeScope, int64_t context) const override;

protected:
    QVSleepSelectedRangeFormatter() = default;
};

class QVSleepChartViewController : public QVInteractiveChartViewController, public QVInteractiveChartViewObserver {
    KQ_CLASS(QVSleepChartViewController, QVInteractiveChartViewController)

public:
    static std::shared_ptr<QVSleepChartViewController> initWithDisplayTypesProfileInitialXValueOptions(
        std::vector<XJDisplayTypeRef> displayTypes, std::shared_ptr<QVProfile> profile, KQValue initialXValue,
        QVInteractiveChartOptions options);

    bool disableXAxisAndInteraction() const { return disableXAxisAndInteraction_; }
    void setDisableXAxisAndInteraction(bool disable);
    const QVSleepAnnotationViewDataSourceRef& annotationViewDataSource() const { return annotationViewDataSource_; }
    // The detail view, also laid over the graph (the base only keeps it), above the day chart of the nights
    // it sums up; nil takes the shown one away. While it shows, the chart's current-value
    // header, which would say the same, is left out.
    void showDetailView(std::shared_ptr<UXView> view, std::vector<XJSleepDayRef> nights = {});
    const std::shared_ptr<QVSleepNightTimelineView>& nightTimelineView() const { return nightTimeline_; }
    bool _laysOutCurrentValue() const override;

    void viewWillLayoutSubviews() override;
    void primaryGraphViewControllerDidInitialize(const std::shared_ptr<XJDateGraphViewController>& controller) override;
    XJDisplayTypeRef calendarQueryDisplayType() const override;
    XJAnnotationViewDataSourceRef makeAnnotationDataSource() override { return annotationViewDataSource_; }
    void updateSelectionAnnotationDataSourceForContextDisplayTypeTimeScope(const XJGraphViewPointSelectionContext& context,
                                                                           const XJDisplayTypeRef& displayType,
                                                                           XJTimeScope timeScope) override;
    UXColorRef lollipopAnnotationColor() override;
    UXColorRef seriesSelectionLineColorForGraphView(XJGraphView& graphView) override;

    // Heard from itself.
    void configureDisplayTypesTimeScopeStackOffset(const std::vector<XJDisplayTypeRef>& displayTypes, XJTimeScope timeScope,
                                                   int64_t stackOffset) override;

protected:
    QVSleepChartViewController() = default;

private:
    bool disableXAxisAndInteraction_ = false;
    QVSleepAnnotationViewDataSourceRef annotationViewDataSource_;
    std::shared_ptr<UXView> shownDetailView_;
    std::shared_ptr<QVSleepNightTimelineView> nightTimeline_;
    void _layOutDetailView();
};
using QVSleepChartViewControllerRef = std::shared_ptr<QVSleepChartViewController>;

class QVSleepAnalysisInteractiveChartDataFormatter : public XJInteractiveChartDataFormatter {
    KQ_CLASS(QVSleepAnalysisInteractiveChartDataFormatter, XJInteractiveChartDataFormatter)

public:
    static std::shared_ptr<QVSleepAnalysisInteractiveChartDataFormatter> init();
    // One text: the nights' average time asleep (in bed when none), with the
    // average label after it for two nights or more.
    std::vector<XJSelectedRangeDataRef> formattedSelectedRangeLabelDataWithChartData(
        const std::vector<std::shared_ptr<KQObject>>& chartData) const override;

protected:
    QVSleepAnalysisInteractiveChartDataFormatter() = default;
};
