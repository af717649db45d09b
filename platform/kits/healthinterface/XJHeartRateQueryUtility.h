#pragma once

// The heart-rate context query: for contexts 0 to 6, in that order, it asks
// its query handler (the heart-rate chart) for the context's points over the
// interval, and gives one result per context with the lowest and highest
// value, on its own queue. Also the colours of the context strip's items.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJDisplayTypeContextItem.h"
#include "platform/kits/healthinterface/XJUIMetricColors.h"
#include "platform/kits/healthinterface/charts/XJHeartRateCharts.h"
#include "platform/stores/health/XJQuantity.h"

class XJDateCache;

// The range of one context over the interval; either end may be missing.
class XJHeartRateContextStatistics : public KQObject {
    KQ_CLASS(XJHeartRateContextStatistics, KQObject)

public:
    static std::shared_ptr<XJHeartRateContextStatistics> initWithMinimumMaximumStartDate(XJQuantityRef minimum, XJQuantityRef maximum,
                                                                                        KQDate startDate);
    const XJQuantityRef& minimumQuantity() const { return min_; }
    const XJQuantityRef& maximumQuantity() const { return max_; }
    const KQDate& startDate() const { return start_; }
    bool hasMinimumOrMaximum() const { return min_ || max_; }

protected:
    XJHeartRateContextStatistics() = default;

private:
    XJQuantityRef min_, max_;
    KQDate start_;
};
using XJHeartRateContextStatisticsRef = std::shared_ptr<const XJHeartRateContextStatistics>;

class XJHeartRateDisplayTypeContextResult : public KQObject {
    KQ_CLASS(XJHeartRateDisplayTypeContextResult, KQObject)

public:
    static std::shared_ptr<XJHeartRateDisplayTypeContextResult> initWithContextStatistics(XJHeartRateContext context,
                                                                                         XJHeartRateContextStatisticsRef statistics);
    XJHeartRateContext context() const { return context_; }
    const XJHeartRateContextStatisticsRef& statistics() const { return statistics_; }

protected:
    XJHeartRateDisplayTypeContextResult() = default;

private:
    XJHeartRateContext context_ = 0;
    XJHeartRateContextStatisticsRef statistics_;
};
using XJHeartRateDisplayTypeContextResultRef = std::shared_ptr<const XJHeartRateDisplayTypeContextResult>;

class XJHeartRateQueryUtility : public KQObject {
    KQ_CLASS(XJHeartRateQueryUtility, KQObject)

public:
    using ResultsHandler = std::function<void(std::optional<std::vector<XJHeartRateDisplayTypeContextResultRef>> results, KQErrorRef error)>;
    // Starts at once; the handler is held weakly and runs its requests where it likes.
    static std::shared_ptr<XJHeartRateQueryUtility> initWithQueryHandlerDateIntervalTimeScopeResultsHandler(
        const std::shared_ptr<XJHeartRateQueryHandler>& handler, KQDate start, KQDate end, XJTimeScope timeScope,
        ResultsHandler resultsHandler);
    static void enumerateDisplayTypeContextsWithBlock(const std::function<void(XJHeartRateContext)>& block);
    const KQQueueRef& queue() const { return queue_; }

protected:
    XJHeartRateQueryUtility() = default;

private:
    struct Run;
    void _start(const std::shared_ptr<XJHeartRateQueryHandler>& handler, ResultsHandler resultsHandler);

    KQDate start_, end_;
    XJTimeScope timeScope_ = 0;
    KQQueueRef queue_;
};
using XJHeartRateQueryUtilityRef = std::shared_ptr<XJHeartRateQueryUtility>;

// The colours a context's item is drawn in when selected; the overlay takes the gradient's bottom colour.
XJUIMetricColorsRef XJMetricColorsForHeartRateContext(XJHeartRateContext context);

// Styles: 0 the interval's dates, 2 to the minute, 3 to the day; the end is where the next interval starts (a day
// or week written as its own days).
std::string XJLastUpdatedIntervalText(const KQDate& start, const KQDate& end, XJTimeScope timeScope, const XJDateCache& dateCache,
                                      int64_t style);
