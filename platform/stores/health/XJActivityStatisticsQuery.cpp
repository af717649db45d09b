/*
 * Turns health samples into the chart entries of an activity day. The query object holds the date
 * range, the two bin intervals and the handler. The free functions do the arithmetic: one reduces
 * date components to seconds, one spreads quantity samples over equal bins, and one lists stand
 * states in time order.
 */
#include "platform/stores/health/XJActivityStatisticsQuery.h"

#include <algorithm>
#include <cmath>

KQ_REGISTER_CLASS(_XJActivityStatisticsQuery)

std::shared_ptr<_XJActivityStatisticsQuery>
_XJActivityStatisticsQuery::initWithStartDateEndDateMoveIntervalComponentsExerciseIntervalComponentsInitialResultsHandler(
    KQDate startDate, KQDate endDate, KQDateComponents moveIntervalComponents, KQDateComponents exerciseIntervalComponents,
    Handler handler) {
    struct Made : _XJActivityStatisticsQuery {};
    auto query = std::make_shared<Made>();
    query->start_ = startDate;
    query->end_ = endDate;
    query->moveInterval_ = std::move(moveIntervalComponents);
    query->exerciseInterval_ = std::move(exerciseIntervalComponents);
    query->handler_ = std::move(handler);
    return query;
}

// Counts a day as a fixed 86400 seconds and reads only day, hour, minute and second; 1 hour 30
// minutes gives 5400. A zero or negative total gives nullopt, so a returned value can serve as a
// bin width.
std::optional<double> XJActivityIntervalSeconds(const KQDateComponents& c) {
    const double seconds = double(c.day.value_or(0)) * 86400 + double(c.hour.value_or(0)) * 3600 + double(c.minute.value_or(0)) * 60 +
                           double(c.second.value_or(0));
    if (!(seconds > 0)) return std::nullopt;
    return seconds;
}

XJActivityQuantityInfoArray XJActivityBinnedQuantities(const std::vector<XJSampleRef>& samples, const KQDate& start, const KQDate& end,
                                                      double interval, const std::shared_ptr<const XJUnit>& unit) {
    XJActivityQuantityInfoArray bins;
    // The negated comparison also rejects a NaN interval, which would otherwise reach the division
    // below.
    if (!(interval > 0) || !(end > start)) return bins;
    // Rounds up so a remainder gets its own bin: 3600 seconds at 1000 per bin makes 4.
    const size_t count = static_cast<size_t>(std::ceil(end.timeIntervalSinceDate(start) / interval));
    std::vector<double> sums(count, 0);
    for (const auto& sample : samples) {
        auto quantity = std::dynamic_pointer_cast<const XJQuantitySample>(sample);
        // Skips null entries, samples of other kinds and units that cannot convert.
        if (!quantity || !quantity->quantity() || !quantity->quantity()->isCompatibleWithUnit(*unit)) continue;
        const double value = quantity->quantity()->doubleValueForUnit(*unit);
        const double from = sample->startDate().timeIntervalSinceDate(start);
        const double to = sample->endDate().timeIntervalSinceDate(start);
        const double span = to - from;
        for (size_t i = 0; i < count; ++i) {
            const double binStart = i * interval, binEnd = binStart + interval;
            // An instantaneous sample gives its whole value to the bin holding its start, and
            // never reaches the division by span. Bins are half-open, so one at exactly 1000 lands
            // in the second bin.
            if (span <= 0) {
                if (from >= binStart && from < binEnd) sums[i] += value;
                continue;
            }
            // Shares the value by time: 10 units from 500 to 1500 put 5 in each of the first two
            // 1000-second bins.
            const double overlap = std::min(to, binEnd) - std::max(from, binStart);
            if (overlap > 0) sums[i] += value * overlap / span;
        }
    }
    bins.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        KQDate binStart = start.dateByAddingTimeInterval(i * interval);
        // Cuts the last bin's end date to the range: 3000 to 3600 in the example of four bins.
        KQDate binEnd = std::min(end, binStart.dateByAddingTimeInterval(interval));
        bins.push_back(_XJActivityStatisticsQuantityInfo::initWithStartDateEndDateQuantity(
            binStart, binEnd, XJQuantity::quantityWithUnitDoubleValue(unit, sums[i])));
    }
    return bins;
}

XJActivityStandHourInfoArray XJActivityStandHours(std::vector<XJSampleRef> samples) {
    // The comparator dereferences the pointers, so the samples must be non-null. Equal start dates
    // keep their input order.
    std::stable_sort(samples.begin(), samples.end(), [](const XJSampleRef& a, const XJSampleRef& b) { return a->startDate() < b->startDate(); });
    XJActivityStandHourInfoArray stand;
    for (const auto& sample : samples)
        if (auto category = std::dynamic_pointer_cast<const XJCategorySample>(sample))
            stand.push_back(_XJActivityStatisticsStandHourInfo::initWithTimeStampState(category->startDate().timeIntervalSinceReferenceDate(),
                                                                                     category->value()));
    return stand;
}
