/*
 * Turns heart-rate samples into one minimum-to-maximum point per time bar, and draws such points
 * as vertical strokes. A fetch narrows the requested span to the source's own dates and queries
 * the heart rates; a style with a bounding type then runs a second query from inside the first
 * one's handler. Both routes end in _finish, which sorts the samples into bars and passes the
 * points to the completion. The series shares no state with the source and works from the points'
 * values alone.
 */
#include "platform/kits/healthinterface/charts/XJHeartRateCharts.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/kits/healthinterface/XJValueRange.h"
#include "platform/stores/health/XJQuantity.h"
#include "platform/stores/health/XJQuery.h"

KQ_REGISTER_CLASS(XJHeartRateRangePoint)
KQ_REGISTER_CLASS(XJInteractiveChartRangePointData)

std::shared_ptr<XJInteractiveChartRangePointData> XJInteractiveChartRangePointData::initRange() {
    // The constructor is protected, so std::make_shared could not reach it; the factories here
    // call new themselves.
    return std::shared_ptr<XJInteractiveChartRangePointData>(new XJInteractiveChartRangePointData());
}
KQ_REGISTER_CLASS(XJHeartRateHistogramDataSource)
KQ_REGISTER_CLASS(XJHeartRateDistributionSeries)

std::shared_ptr<XJHeartRateRangePoint> XJHeartRateRangePoint::initWithXValueMinimumMaximum(KQDate x, double minimum, double maximum) {
    // The span end stays unset here, so the point's maximum x equals its x until setSpanEnd is
    // called.
    auto point = std::shared_ptr<XJHeartRateRangePoint>(new XJHeartRateRangePoint());
    point->x_ = x;
    point->min_ = minimum;
    point->max_ = maximum;
    return point;
}

std::shared_ptr<XJHeartRateHistogramDataSource>
XJHeartRateHistogramDataSource::initWithHealthStoreHeartRateContextStyleBaseDisplayTypeSpecificStartDateSpecificEndDateUserInfoCreationBlock(
    std::shared_ptr<XJHealthStore> store, int64_t style, std::shared_ptr<const XJDisplayType> baseDisplayType,
    std::optional<KQDate> specificStartDate, std::optional<KQDate> specificEndDate, UserInfoCreationBlock userInfoCreationBlock) {
    auto source = std::shared_ptr<XJHeartRateHistogramDataSource>(new XJHeartRateHistogramDataSource());
    source->store_ = std::move(store);
    source->style_ = style;
    source->baseDisplayType_ = std::move(baseDisplayType);
    source->start_ = specificStartDate;
    source->end_ = specificEndDate;
    source->userInfoBlock_ = std::move(userInfoCreationBlock);
    return source;
}

double XJHeartRateHistogramDataSource::barLengthForZoom(XJTimeScope zoom) {
    if (zoom == XJTimeScopeHour) return 60;
    if (zoom == XJTimeScopeDay) return 3600;
    return 86400;
}

// A null result tells the fetch to skip the second query. Any style outside 1 to 4 gets it, not
// just 0.
XJSampleTypeRef XJHeartRateHistogramDataSource::contextSampleTypeForStyle(int64_t style) {
    switch (style) {
    case 1: return XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierMindfulSession);
    case 2: return XJWorkoutType::workoutType();
    case 3: return XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierHighHeartRateEvent);
    case 4: return XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierLowHeartRateEvent);
    default: return nullptr;
    }
}

void XJHeartRateHistogramDataSource::fetchChartPointsFromXToXZoom(double minX, double maxX, XJTimeScope zoom, Completion completion) {
    // A missing own date becomes the distant past or future, which leaves the requested edge as it
    // was. With a request of 0 to 100 and an own start of 40, the fetch covers 40 to 100.
    const KQDate from = std::max(KQDate(minX), start_.value_or(KQDate::distantPast()));
    const KQDate to = std::min(KQDate(maxX), end_.value_or(KQDate::distantFuture()));
    // With no store, or no overlap between the request and the own dates, the completion runs
    // before this method returns, with no points and no error. A span of zero length (to equal to
    // from) is still queried.
    if (!store_ || to < from) {
        completion({}, nullptr);
        return;
    }
    const auto predicate = XJQuery::predicateForSamplesWithStartDateEndDateInclusiveEndDatesOptions(from, to, true, XJQueryOptionStrictStartDate);
    const auto sort = std::vector<KQSortDescriptor>{KQSortDescriptor{XJSampleSortIdentifierStartDate, true}};
    // shared_from_this needs the source to be owned by a shared_ptr already, which the factory
    // sees to. The handlers capture this pointer, so the source stays alive while a query still
    // holds its handler.
    auto self = std::static_pointer_cast<XJHeartRateHistogramDataSource>(shared_from_this());
    auto heartRates = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
        XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate), predicate, 0, sort,
        [self, zoom, completion, from, to](const auto&, std::optional<std::vector<XJSampleRef>> samples, KQErrorRef error) {
            // A failed query ends the fetch with no points and the error; the second query is then
            // not started.
            if (error) return completion({}, error);
            auto rates = samples.value_or(std::vector<XJSampleRef>{});
            const auto boundType = contextSampleTypeForStyle(self->style_);
            // std::nullopt means that nothing bounds the rates, so all of them count. An empty
            // vector would mean the opposite: no session was found and every rate is dropped.
            if (!boundType) return self->_finish(std::move(rates), std::nullopt, zoom, completion);
            // A session that started before the block still bounds heart rates inside it.
            const auto overlapping = XJQuery::predicateForSamplesWithStartDateEndDateInclusiveEndDatesOptions(
                from.dateByAddingTimeInterval(-86400), to, true, 0);
            // Started only once the heart rates have arrived, since its handler needs both lists.
            // No sort order is asked for because _finish tests a rate against the bounds in
            // whatever order they come.
            auto bounds = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
                boundType, overlapping, 0, {},
                [self, zoom, completion, rates](const auto&, std::optional<std::vector<XJSampleRef>> found, KQErrorRef error) {
                    if (error) return completion({}, error);
                    self->_finish(rates, found.value_or(std::vector<XJSampleRef>{}), zoom, completion);
                });
            self->store_->executeQuery(bounds);
        });
    store_->executeQuery(heartRates);
}

void XJHeartRateHistogramDataSource::_finish(std::vector<XJSampleRef> heartRates, std::optional<std::vector<XJSampleRef>> bounds,
                                             XJTimeScope zoom, const Completion& completion) const {
    const double bar = barLengthForZoom(zoom);
    const auto unit = XJUnit::countPerMinuteUnit();
    // Keyed by bar number, with the lowest and highest value so far. The map's ascending order
    // gives the points rising x without a sort, and a bar without samples has no entry and so no
    // point.
    std::map<int64_t, std::pair<double, double>> bars;
    for (const auto& sample : heartRates) {
        auto quantity = std::dynamic_pointer_cast<const XJQuantitySample>(sample);
        if (!quantity) continue;
        // A rate counts when its start lies in at least one bound, both ends included; its own end
        // is not looked at. Overlapping bounds do not count it twice.
        if (bounds && std::none_of(bounds->begin(), bounds->end(), [&](const XJSampleRef& b) {
                return b->startDate() <= sample->startDate() && sample->startDate() <= b->endDate();
            }))
            continue;
        const double value = quantity->quantity()->doubleValueForUnit(*unit);
        // Floor, not a plain cast, keeps dates before the reference date in their own bars: at
        // 3600 seconds a bar, -10 falls in bar -1, where a cast would put it in bar 0. A time of
        // 7250 falls in bar 2.
        const auto index = int64_t(std::floor(sample->startDate().timeIntervalSinceReferenceDate() / bar));
        // The first value in a bar is both its minimum and its maximum, and later ones widen the
        // pair: 72, 65, 80 gives (72, 72), (65, 72), (65, 80).
        auto [it, inserted] = bars.try_emplace(index, value, value);
        if (!inserted) it->second = {std::min(it->second.first, value), std::max(it->second.second, value)};
    }
    std::vector<XJChartPointRef> points;
    for (const auto& [index, range] : bars) {
        auto point = XJHeartRateRangePoint::initWithXValueMinimumMaximum(KQDate(double(index) * bar), range.first, range.second);
        // The span stops one second before the next bar starts, so neighbours do not share an
        // instant: hour bar 2 runs from 7200 to 10799.
        point->setSpanEnd(KQDate(double(index + 1) * bar - 1));
        // Called after the values and the span are set, so the block sees a complete point. The
        // test matters because calling an empty std::function throws.
        if (userInfoBlock_) point->setUserInfo(userInfoBlock_(*point));
        points.push_back(point);
    }
    completion(std::move(points), nullptr);
}

std::shared_ptr<XJHeartRateDistributionSeries> XJHeartRateDistributionSeries::init() {
    return std::shared_ptr<XJHeartRateDistributionSeries>(new XJHeartRateDistributionSeries());
}

void XJHeartRateDistributionSeries::drawWithBlockCoordinatesVisibleBarCountPointTransformContextAxisRect(
    const std::vector<XJGraphSeriesCoordinate>& coordinates, int64_t, const XJGraphViewXAxisTransform&, UXGraphicsContext& context,
    GRRect axisRect) const {
    if (!unselectedStrokeStyle || !unselectedStrokeStyle->color()) return;
    double low = 0, high = 0;
    // The axis range is used only when both its ends are numbers. Otherwise the scale runs from 0
    // to the highest maximum among the coordinates.
    if (const auto& range = yAxisRange(); range && range->minValue().isNumber() && range->maxValue().isNumber()) {
        low = range->minValue().doubleValue();
        high = range->maxValue().doubleValue();
    } else {
        for (const auto& c : coordinates) high = std::max(high, c.point->maxYValue().doubleValue());
    }
    // A span of 1 stands in when high is not above low, as with no coordinates and no range, so
    // the division below never has a zero divisor.
    const double span = high > low ? high - low : 1;
    // Screen y grows downwards, hence the 1 minus. With a range of 40 to 200 and a height of 160,
    // the value 80 is a quarter of the way up and lands 120 below the top.
    const auto screenY = [&](double y) { return axisRect.origin.y + axisRect.size.height * (1 - (y - low) / span); };
    context.setStrokeColor(unselectedStrokeStyle->color());
    context.setLineWidth(std::max(2.0, unselectedStrokeStyle->lineWidth()));
    for (const auto& c : coordinates) {
        const double x = c.screenPoint.x;
        context.strokeLineSegment({x, screenY(c.point->minYValue().doubleValue())}, {x, screenY(c.point->maxYValue().doubleValue())});
    }
}
