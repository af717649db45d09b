#pragma once

// The store's activity statistics over a date range: move and exercise values
// in bins of the interval components asked for, and the stand hours, read from
// the stored samples. Run by XJHealthStore::executeQuery; it answers once, on
// a queue of its own, and never after stopQuery.

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/stores/health/XJActivityStatistics.h"
#include "platform/stores/health/XJQuery.h"

using XJActivityQuantityInfoArray = std::vector<std::shared_ptr<_XJActivityStatisticsQuantityInfo>>;
using XJActivityStandHourInfoArray = std::vector<std::shared_ptr<_XJActivityStatisticsStandHourInfo>>;

class _XJActivityStatisticsQuery : public XJQuery {
    KQ_CLASS(_XJActivityStatisticsQuery, XJQuery)

public:
    // The three lists are present exactly when there is no error.
    using Handler = std::function<void(const std::shared_ptr<_XJActivityStatisticsQuery>& query,
                                       std::optional<XJActivityQuantityInfoArray> move,
                                       std::optional<XJActivityQuantityInfoArray> exercise,
                                       std::optional<XJActivityStandHourInfoArray> stand, KQErrorRef error)>;
    // Components of days, hours, minutes and seconds; one without a positive
    // length answers an invalid-argument error.
    static std::shared_ptr<_XJActivityStatisticsQuery> initWithStartDateEndDateMoveIntervalComponentsExerciseIntervalComponentsInitialResultsHandler(
        KQDate startDate, KQDate endDate, KQDateComponents moveIntervalComponents, KQDateComponents exerciseIntervalComponents,
        Handler handler);

    const KQDate& startDate() const { return start_; }
    const KQDate& endDate() const { return end_; }
    const KQDateComponents& moveIntervalComponents() const { return moveInterval_; }
    const KQDateComponents& exerciseIntervalComponents() const { return exerciseInterval_; }

protected:
    _XJActivityStatisticsQuery() = default;
    friend class XJHealthStore;

    KQDate start_, end_;
    KQDateComponents moveInterval_, exerciseInterval_;
    Handler handler_;
};
using XJActivityStatisticsQueryRef = std::shared_ptr<_XJActivityStatisticsQuery>;

// The length of interval components in seconds (days count 86400); none unless positive.
std::optional<double> XJActivityIntervalSeconds(const KQDateComponents& components);
// Bins of `interval` seconds from `start` to `end` (the last one cut at the end),
// each holding the samples' values in `unit`, a sample's value spread evenly
// over its span; a bin without samples holds 0.
XJActivityQuantityInfoArray XJActivityBinnedQuantities(const std::vector<XJSampleRef>& samples, const KQDate& start, const KQDate& end,
                                                      double interval, const std::shared_ptr<const XJUnit>& unit);
// One stand hour per stand-hour category sample, by start date.
XJActivityStandHourInfoArray XJActivityStandHours(std::vector<XJSampleRef> samples);
