#pragma once

// Heart-rate charts: the per-context histogram source (minimum and maximum
// beats per minute per bar), its range points, the distribution series
// that draws them, and the protocol of whoever answers a context's points.

#include <functional>
#include <memory>
#include <optional>

#include "platform/core/KQError.h"
#include "platform/kits/healthinterface/charts/XJChartCache.h"
#include "platform/kits/healthinterface/charts/XJGraphSeries.h"
#include "platform/stores/health/XJHealthStore.h"

class XJDisplayType;

// Heart-rate contexts: all, resting, walking average, workouts, breathe
// sessions, high and low heart-rate events.
using XJHeartRateContext = int64_t;
inline constexpr XJHeartRateContext XJHeartRateContextCount = 7;

// A bar's x and the lowest and highest value in it; its span runs to the
// bar's last instant when the bar's length is known, so it stands in the middle of its time.
class XJHeartRateRangePoint : public KQObject, public XJChartPoint {
    KQ_CLASS(XJHeartRateRangePoint, KQObject)

public:
    static std::shared_ptr<XJHeartRateRangePoint> initWithXValueMinimumMaximum(KQDate x, double minimum, double maximum);
    KQValue xValueAsGenericType() const override { return KQValue(x_); }
    KQValue maxXValueAsGenericType() const override { return KQValue(spanEnd_.value_or(x_)); }
    void setSpanEnd(std::optional<KQDate> end) { spanEnd_ = end; }
    KQValue yValue() const override { return KQValue(max_); }
    KQValue minYValue() const override { return KQValue(min_); }
    KQValue maxYValue() const override { return KQValue(max_); }
    std::vector<KQValue> allYValues() const override { return {KQValue(min_), KQValue(max_)}; }
    std::shared_ptr<KQObject> userInfo() const override { return userInfo_; }
    void setUserInfo(std::shared_ptr<KQObject> info) { userInfo_ = std::move(info); }

protected:
    XJHeartRateRangePoint() = default;

private:
    KQDate x_;
    std::optional<KQDate> spanEnd_;
    double min_ = 0, max_ = 0;
    std::shared_ptr<KQObject> userInfo_;
};

// A point's value as a range, from its lowest to its highest value.
class XJInteractiveChartRangePointData : public XJInteractiveChartSinglePointData {
    KQ_CLASS(XJInteractiveChartRangePointData, XJInteractiveChartSinglePointData)

public:
    static std::shared_ptr<XJInteractiveChartRangePointData> initRange();
    const KQValue& minValue() const { return min_; }
    void setMinValue(KQValue value) { min_ = std::move(value); }
    const KQValue& maxValue() const { return max_; }
    void setMaxValue(KQValue value) { max_ = std::move(value); }

protected:
    XJInteractiveChartRangePointData() = default;

private:
    KQValue min_, max_;
};

// Styles: 0 every heart-rate sample; 1 during breathe sessions; 2 during
// workouts; 3 during high and 4 during low heart-rate events.
class XJHeartRateHistogramDataSource : public KQObject, public XJChartCacheDataSource {
    KQ_CLASS(XJHeartRateHistogramDataSource, KQObject)

public:
    using UserInfoCreationBlock = std::function<std::shared_ptr<KQObject>(const XJChartPoint& point)>;
    static std::shared_ptr<XJHeartRateHistogramDataSource> initWithHealthStoreHeartRateContextStyleBaseDisplayTypeSpecificStartDateSpecificEndDateUserInfoCreationBlock(
        std::shared_ptr<XJHealthStore> store, int64_t style, std::shared_ptr<const XJDisplayType> baseDisplayType,
        std::optional<KQDate> specificStartDate, std::optional<KQDate> specificEndDate, UserInfoCreationBlock userInfoCreationBlock);

    int64_t heartRateContextStyle() const { return style_; }
    // Seconds per bar: an hour at day scope, a minute at hour scope, otherwise a day.
    static double barLengthForZoom(XJTimeScope zoom);
    // One range point per bar that holds samples; bars are counted from the reference date.
    void fetchChartPointsFromXToXZoom(double minX, double maxX, XJTimeScope zoom, Completion completion) override;
    // The category or workout type whose samples bound a style's heart rates; nil for style 0.
    static XJSampleTypeRef contextSampleTypeForStyle(int64_t style);

protected:
    XJHeartRateHistogramDataSource() = default;

private:
    void _finish(std::vector<XJSampleRef> heartRates, std::optional<std::vector<XJSampleRef>> bounds, XJTimeScope zoom,
                 const Completion& completion) const;

    std::shared_ptr<XJHealthStore> store_;
    int64_t style_ = 0;
    std::shared_ptr<const XJDisplayType> baseDisplayType_;
    std::optional<KQDate> start_, end_;
    UserInfoCreationBlock userInfoBlock_;
};

// A bar from each point's minimum to its maximum, with label, value and
// point styles for the minimum and maximum marks.
class XJHeartRateDistributionSeries : public XJGraphSeries {
    KQ_CLASS(XJHeartRateDistributionSeries, XJGraphSeries)

public:
    static std::shared_ptr<XJHeartRateDistributionSeries> init();
    XJStrokeStyleRef unselectedStrokeStyle, inactiveStrokeStyle, selectedStrokeStyle;
    std::shared_ptr<XJAxisLabelStyle> minMaxLabelStyle, minMaxValueStyle;
    XJStrokeStyleRef minMaxPointStyle;
    // Vertical strokes in the unselected style over the y axis range (the axis rectangle without one).
    void drawWithBlockCoordinatesVisibleBarCountPointTransformContextAxisRect(
        const std::vector<XJGraphSeriesCoordinate>& coordinates, int64_t visibleBarCount,
        const XJGraphViewXAxisTransform& pointTransform, UXGraphicsContext& context, GRRect axisRect) const override;

protected:
    XJHeartRateDistributionSeries() = default;
};

// Answers a context's chart points over an interval at a time scope.
class XJHeartRateQueryHandler {
public:
    using ResultsHandler = std::function<void(std::vector<XJChartPointRef> points, bool success, KQErrorRef error)>;
    virtual ~XJHeartRateQueryHandler() = default;
    virtual void dataForHeartRateContextDateIntervalTimeScopeResultsHandler(XJHeartRateContext context, const KQDate& start,
                                                                           const KQDate& end, XJTimeScope timeScope,
                                                                           ResultsHandler handler) = 0;
};
