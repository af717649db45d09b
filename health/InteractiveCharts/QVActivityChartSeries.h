#pragma once

// The activity chart's series: activity values 0-2 are the move, exercise and
// stand bars, 3-5 their goal lines. The source delegate turns the provider's
// summaries into points of one value; the bar series draws bars that met their
// goal, that missed it and that are selected in turn, and writes the goal
// summary into its legend; the collator counts the bars that met their goal.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/QVProfile.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/healthinterface/XJActivitySummaryDataProvider.h"
#include "platform/kits/healthinterface/charts/XJCacheBackedChartSeriesDataSource.h"
#include "platform/kits/healthinterface/charts/XJGraphSeries.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartActivityData.h"

// What an activity value stands for (any value outside 0-5: "None", type 1, code 3, no colours).
struct QVActivityValueColors {
    UXColorRef goalLine, metTop, metBottom, missedTop, missedBottom;
};
std::string QVActivityTitleForActivityValue(int64_t activityValue, const QVProfile& profile);
int64_t QVActivityDisplayTypeIdentifierForActivityValue(int64_t activityValue);
int64_t QVActivityDataTypeCodeForActivityValue(int64_t activityValue);
std::optional<QVActivityValueColors> QVActivityColorsForActivityValue(int64_t activityValue);
// The stand ring's key gets the wheelchair suffix for a wheelchair user.
std::string QVActivityStandTitleKey(const QVProfile& profile);
// A summary's value (0-2) or goal (3-5) quantity; the stand goal for an hour's stand value.
XJQuantityRef QVActivityQuantityForActivityValueSummary(int64_t activityValue, const XJActivitySummary& summary);

class QVActivityBarSeriesDelegate {
public:
    virtual ~QVActivityBarSeriesDelegate() = default;
    virtual XJTimeScope graphSeriesTimeScope() = 0;
    virtual XJActivitySummaryRef activitySummaryForCurrentRange() = 0;
};

class _ActivitySourceDelegate : public KQObject,
                                public XJDateRangeDataSourceDelegate,
                                public XJDateRangeDataUpdating,
                                public XJActivitySummaryDataProviderObserver {
    KQ_CLASS(_ActivitySourceDelegate, KQObject)

public:
    // Observes the provider.
    static std::shared_ptr<_ActivitySourceDelegate> initWithDataProviderActivityValueProfile(
        std::shared_ptr<XJActivitySummaryDataProvider> dataProvider, int64_t activityValue, std::shared_ptr<QVProfile> profile);
    const std::shared_ptr<XJActivitySummaryDataProvider>& dataProvider() const { return dataProvider_; }
    int64_t activityValue() const { return activityValue_; }
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const std::shared_ptr<KQGregorianCalendar>& currentCalendar() const { return calendar_; }
    std::shared_ptr<XJDateRangeDataUpdateDelegate> updateDelegate() const { return updateDelegate_.lock(); }
    void setUpdateDelegate(const std::shared_ptr<XJDateRangeDataUpdateDelegate>& delegate) override { updateDelegate_ = delegate; }

    // The provider's summaries of the range, each a point (none skipped), in its order.
    std::vector<XJChartPointRef> dataForDateRangeTimeScope(const XJValueRangeRef& range, XJTimeScope timeScope) const;
    void chartPointsFromDateToDateZoomCompletion(const KQDate& start, const KQDate& end, XJTimeScope zoom, Completion completion) override;
    void activitySummaryDataProviderDidUpdateActivitySummaries(XJActivitySummaryDataProvider& provider) override;

    XJChartPointRef _chartPointForActivityValueSummaryTimeScope(int64_t activityValue, const XJActivitySummaryRef& summary,
                                                                XJTimeScope timeScope) const;
    // Half of one major tick unit of the scope after `start`; 0 outside scopes 0-3.
    static double _centerOffsetForTimeScopeStartDateCalendar(XJTimeScope timeScope, const KQDate& start,
                                                             const KQGregorianCalendar& calendar);

protected:
    _ActivitySourceDelegate() = default;

private:
    std::shared_ptr<XJActivitySummaryDataProvider> dataProvider_;
    int64_t activityValue_ = 0;
    std::shared_ptr<QVProfile> profile_;
    std::weak_ptr<XJDateRangeDataUpdateDelegate> updateDelegate_;
    std::shared_ptr<KQGregorianCalendar> calendar_;
};

class _GoalDetailCollator : public KQObject {
    KQ_CLASS(_GoalDetailCollator, KQObject)

public:
    static std::shared_ptr<_GoalDetailCollator> init() { return std::shared_ptr<_GoalDetailCollator>(new _GoalDetailCollator()); }
    void processCoordinateUserInfo(const std::shared_ptr<KQObject>& userInfo);
    int64_t entryCount() const { return entryCount_; }
    int64_t entriesExceedingGoal() const { return entriesExceedingGoal_; }
    std::string activitySummaryDetailStringWithActivitySummaryProfileActivityValue(const XJActivitySummaryRef& summary,
                                                                                   const QVProfile& profile, int64_t activityValue) const;
    // Nil for a scope outside 0-5.
    std::optional<std::string> detailStringWithProfileTimeScope(const QVProfile& profile, XJTimeScope timeScope) const;

protected:
    _GoalDetailCollator() = default;

private:
    int64_t entryCount_ = 0, entriesExceedingGoal_ = 0;
};

class _ActivityBarSeries : public XJBarSeries {
    KQ_CLASS(_ActivityBarSeries, XJBarSeries)

public:
    static std::shared_ptr<_ActivityBarSeries> initWithProfileActivityBarDelegate(std::shared_ptr<QVProfile> profile,
                                                                                  const std::shared_ptr<QVActivityBarSeriesDelegate>& delegate);
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const XJFillStyleRef& missedGoalUnselectedFillStyle() const { return missedFill_; }
    void setMissedGoalUnselectedFillStyle(XJFillStyleRef fill) { missedFill_ = std::move(fill); }
    std::shared_ptr<QVActivityBarSeriesDelegate> activityBarDelegate() const { return delegate_.lock(); }
    int64_t activityDisplayTypeIdentifier() const { return displayTypeIdentifier_; }
    void setActivityDisplayTypeIdentifier(int64_t identifier) { displayTypeIdentifier_ = identifier; }
    double lastLegendUpdateTime() const { return lastLegendUpdateTime_; }

    bool supportsMultiTouchSelection() const override { return false; }
    void updateLegendsForTimeScopeRange(XJTimeScope timeScope, const XJValueRangeRef& range) override;
    void drawWithBlockCoordinatesVisibleBarCountPointTransformContextAxisRect(
        const std::vector<XJGraphSeriesCoordinate>& coordinates, int64_t visibleBarCount,
        const XJGraphViewXAxisTransform& pointTransform, UXGraphicsContext& context, GRRect axisRect) const override;

protected:
    _ActivityBarSeries() = default;

private:
    std::shared_ptr<QVProfile> profile_;
    XJFillStyleRef missedFill_;
    std::weak_ptr<QVActivityBarSeriesDelegate> delegate_;
    int64_t displayTypeIdentifier_ = 0;
    double lastLegendUpdateTime_ = 0;
};
