#pragma once

// The fitness model's activity queries for one day: the chart query (move
// and exercise values in bins, stand hours and workouts, read from the
// store's samples) and the daily total of a quantity. Both run through the
// model (KVUIModel::executeQuery / stopQuery); a stopped query never answers.
// The chart query answers on a queue of its own; its errors and delays are
// scripted through KVUIActivityQueriesTesting.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQPredicate.h"
#include "platform/stores/health/XJActivityStatistics.h"
#include "platform/stores/health/XJQuery.h"

using KVUIQuantityInfoArray = std::vector<std::shared_ptr<_XJActivityStatisticsQuantityInfo>>;
using KVUIStandHourInfoArray = std::vector<std::shared_ptr<_XJActivityStatisticsStandHourInfo>>;
using KVUIWorkoutInfoArray = std::vector<std::shared_ptr<_XJActivityStatisticsWorkoutInfo>>;

class KVUIModel;

class KVUIActivityChartQuery : public KQObject {
    KQ_CLASS(KVUIActivityChartQuery, KQObject)

public:
    // Series are present exactly when there is no error.
    using Handler = std::function<void(const std::shared_ptr<KVUIActivityChartQuery>& query,
                                       std::optional<KVUIQuantityInfoArray> move, std::optional<KVUIQuantityInfoArray> exercise,
                                       std::optional<KVUIStandHourInfoArray> stand, std::optional<KVUIWorkoutInfoArray> workouts,
                                       KQErrorRef error)>;

    const KQDate& startDate() const { return start_; }
    const KQDate& endDate() const { return end_; }
    double moveIntervalSeconds() const { return moveInterval_; }
    double exerciseIntervalSeconds() const { return exerciseInterval_; }
    bool isStopped() const;

protected:
    KVUIActivityChartQuery() = default;
    friend class KVUIModel;
    friend struct KVUIActivityChartRun;

    KQDate start_, end_;
    double moveInterval_ = 900, exerciseInterval_ = 900;
    Handler handler_;
    mutable std::mutex mutex_;
    bool stopped_ = false;
};
using KVUIActivityChartQueryRef = std::shared_ptr<KVUIActivityChartQuery>;

namespace KVUIActivityQueriesTesting {
// How the next chart query runs answer: `failures` runs answer an error
// (domain "com.kq.fitness-interface", code 1), each answer comes `delaySeconds`
// later (virtual time), and with `answers` off no run answers at all.
struct ChartAnswer {
    size_t failures = 0;
    double delaySeconds = 0;
    bool answers = true;
};
void setChartAnswer(ChartAnswer answer);
// Chart query runs started since the last reset.
size_t chartQueryRunCount();
// Chart queries the model stopped since the last reset.
size_t chartQueryStopCount();
// Reset with KVUITesting::reset.
void reset();
}  // namespace KVUIActivityQueriesTesting
