/*
 * Asks a heart-rate query handler for the points of each context, reduces them to a lowest and
 * highest value, and delivers the results together. The requests go out from the utility's serial
 * queue, the answers meet in a shared Run under its mutex, and the last one posts the results
 * handler back to that queue. Context colours and the text of a date interval are worked out here
 * too, independently of the query.
 */
#include "platform/kits/healthinterface/XJHeartRateQueryUtility.h"

#include <limits>
#include <mutex>

#include "platform/kits/healthinterface/XJHealthContextColors.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartSupport.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/stores/health/XJHealthApp.h"

KQ_REGISTER_CLASS(XJHeartRateContextStatistics)
KQ_REGISTER_CLASS(XJHeartRateDisplayTypeContextResult)
KQ_REGISTER_CLASS(XJHeartRateQueryUtility)

std::shared_ptr<XJHeartRateContextStatistics> XJHeartRateContextStatistics::initWithMinimumMaximumStartDate(XJQuantityRef minimum,
                                                                                                           XJQuantityRef maximum,
                                                                                                           KQDate startDate) {
    auto statistics = std::shared_ptr<XJHeartRateContextStatistics>(new XJHeartRateContextStatistics());
    statistics->min_ = std::move(minimum);
    statistics->max_ = std::move(maximum);
    statistics->start_ = startDate;
    return statistics;
}

std::shared_ptr<XJHeartRateDisplayTypeContextResult> XJHeartRateDisplayTypeContextResult::initWithContextStatistics(
    XJHeartRateContext context, XJHeartRateContextStatisticsRef statistics) {
    auto result = std::shared_ptr<XJHeartRateDisplayTypeContextResult>(new XJHeartRateDisplayTypeContextResult());
    result->context_ = context;
    result->statistics_ = std::move(statistics);
    return result;
}

// Runs the block synchronously in ascending order, which _start relies on when its block captures
// local variables by reference.
void XJHeartRateQueryUtility::enumerateDisplayTypeContextsWithBlock(const std::function<void(XJHeartRateContext)>& block) {
    for (XJHeartRateContext context = 0; context < XJHeartRateContextCount; ++context) block(context);
}

// What one query collects until every context answered.
struct XJHeartRateQueryUtility::Run {
    std::mutex mutex;
    // One null slot per context from the start, so answers can arrive in any order and still land
    // at their context's index.
    std::vector<XJHeartRateDisplayTypeContextResultRef> results = std::vector<XJHeartRateDisplayTypeContextResultRef>(XJHeartRateContextCount);
    // Counts the answers still due. Each context has to answer exactly once: while one is
    // outstanding, the results handler is not called.
    int64_t pending = XJHeartRateContextCount;
    ResultsHandler handler;
};

std::shared_ptr<XJHeartRateQueryUtility> XJHeartRateQueryUtility::initWithQueryHandlerDateIntervalTimeScopeResultsHandler(
    const std::shared_ptr<XJHeartRateQueryHandler>& handler, KQDate start, KQDate end, XJTimeScope timeScope,
    ResultsHandler resultsHandler) {
    auto utility = std::shared_ptr<XJHeartRateQueryUtility>(new XJHeartRateQueryUtility());
    utility->start_ = start;
    utility->end_ = end;
    utility->timeScope_ = timeScope;
    // The dates, scope and queue must be in place before _start, which copies them into the block
    // it posts.
    utility->queue_ = XJCreateSerialDispatchQueue(utility.get(), "queries");
    utility->_start(handler, std::move(resultsHandler));
    return utility;
}

void XJHeartRateQueryUtility::_start(const std::shared_ptr<XJHeartRateQueryHandler>& handler, ResultsHandler resultsHandler) {
    auto run = std::make_shared<Run>();
    run->handler = std::move(resultsHandler);
    std::weak_ptr<XJHeartRateQueryHandler> weakHandler = handler;
    // The block captures copies and the run, not the utility, so the query goes on even if the
    // caller lets the utility go. The query handler is held weakly, so a waiting block does not
    // keep it alive.
    queue_->async([run, weakHandler, start = start_, end = end_, scope = timeScope_, queue = queue_] {
        auto handler = weakHandler.lock();
        // If the query handler is gone before the block runs, the caller gets no results and an
        // error, and no context is asked.
        if (!handler) return run->handler(std::nullopt, KQError::errorWithDomain(XJErrorDomain, 3));
        enumerateDisplayTypeContextsWithBlock([&](XJHeartRateContext context) {
            handler->dataForHeartRateContextDateIntervalTimeScopeResultsHandler(
                context, start, end, scope, [run, context, start, queue](std::vector<XJChartPointRef> points, bool success, KQErrorRef) {
                    XJHeartRateContextStatisticsRef statistics;
                    // On failure the statistics stay null, but the result is still stored and
                    // counted, so one failed context does not hold back the others. The context's
                    // error is dropped; the final call passes a null error.
                    if (success) {
                        // Starting from opposite infinities lets the first point replace both.
                        // Points spanning 62 to 75 and 58 to 70 give a low of 58 and a high of 75.
                        double low = std::numeric_limits<double>::infinity(), high = -low;
                        for (const auto& point : points) {
                            low = std::min(low, point->minYValue().doubleValue());
                            high = std::max(high, point->maxYValue().doubleValue());
                        }
                        const auto unit = XJUnit::countPerMinuteUnit();
                        // With no points the bounds are still infinite, so null quantities are
                        // stored instead. Success without data thus gives statistics with neither
                        // end, while failure gives no statistics at all.
                        statistics = XJHeartRateContextStatistics::initWithMinimumMaximumStartDate(
                            points.empty() ? nullptr : XJQuantity::quantityWithUnitDoubleValue(unit, low),
                            points.empty() ? nullptr : XJQuantity::quantityWithUnitDoubleValue(unit, high), start);
                    }
                    // Answers may come on different threads; the lock covers both the slot and the
                    // countdown, so exactly one answer sees the count reach zero.
                    std::lock_guard lock(run->mutex);
                    run->results[size_t(context)] = XJHeartRateDisplayTypeContextResult::initWithContextStatistics(context, statistics);
                    // Posted instead of called here, so the caller's handler does not run under
                    // the lock. No slot is written after the last answer, so the block reads the
                    // results without locking.
                    if (--run->pending == 0) queue->async([run] { run->handler(run->results, nullptr); });
                });
        });
    });
}

XJUIMetricColorsRef XJMetricColorsForHeartRateContext(XJHeartRateContext context) {
    using C = XJUIMetricColors;
    // The colour sets are built on the first call and shared afterwards.
    static const auto workout = C::metricColorsWithGradientTopColorBottomColor(XJWorkoutGradientTopColor(), XJWorkoutGradientBottomColor());
    static const auto mindfulness =
        C::metricColorsWithGradientTopColorBottomColor(XJMindfulnessGradientTopColor(), XJMindfulnessGradientBottomColor());
    static const auto resting = C::metricColorsWithGradientTopColorBottomColor(UXColor::colorWithRedGreenBlueAlpha(1.0, 0.584, 0.0, 1),
                                                                              UXColor::colorWithRedGreenBlueAlpha(1.0, 0.455, 0.0, 1));
    static const auto walking = C::metricColorsWithGradientTopColorBottomColor(UXColor::colorWithRedGreenBlueAlpha(0.353, 0.784, 0.980, 1),
                                                                              UXColor::colorWithRedGreenBlueAlpha(0.0, 0.478, 1.0, 1));
    static const auto vitals = C::metricColorsWithGradientTopColorBottomColor(XJVitalsGradientTopColor(), XJVitalsGradientBottomColor());
    switch (context) {
    case 3: return workout;
    case 4: return mindfulness;
    case 1: return resting;
    case 2: return walking;
    // Contexts 0, 5 and 6 have no case of their own and take the vitals colours, as does any value
    // out of range.
    default: return vitals;
    }
}

std::string XJLastUpdatedIntervalText(const KQDate& start, const KQDate& end, XJTimeScope timeScope, const XJDateCache& dateCache,
                                      int64_t style) {
    // This style gets the end as given, without the one-second step back used for whole days.
    if (style == 2) return XJHourPrecisionDateIntervalString(start, end);
    // A chart's interval ends where the next starts: a week of days is its first to its seventh day, not the next one's.
    const KQDate lastDay = end.timeIntervalSinceDate(start) > 1 ? end.dateByAddingTimeInterval(-1) : end;
    // For Monday 00:00 to the next Monday 00:00, lastDay is Sunday 23:59:59, so the text ends on
    // Sunday. An interval of one second or less keeps its end, since stepping back would reach or
    // pass the start.
    if (style == 3) return XJDayPrecisionDateIntervalString(start, lastDay);
    // The interval's dates as the chart writes its visible interval at that scope.
    return XJLastUpdatedIntervalText(XJChartDateInterval{start, end}, timeScope, dateCache, true);
}
