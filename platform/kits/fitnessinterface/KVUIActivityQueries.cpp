/*
 * Builds the chart and daily total queries and runs or stops them through the model. A chart run
 * reads four sample types from the health store one after another, turns them into series and
 * calls the query's handler, at most once per query. Stopping and answering meet at the query's
 * own mutex, so whichever takes it first decides. One process-wide state, behind a separate mutex,
 * holds the scripted answer and the run and stop counters. Daily totals are ordinary store queries
 * that the caller still has to execute.
 */
#include "platform/kits/fitnessinterface/KVUIActivityQueries.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/stores/health/XJActivityStatisticsQuery.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJObjectType.h"

KQ_REGISTER_CLASS(KVUIActivityChartQuery)

namespace {

// The mutex guards the fields below it. A run copies the answer once at its start, so a later
// change reaches only runs that start afterwards.
struct ChartState {
    std::mutex mutex;
    KVUIActivityQueriesTesting::ChartAnswer answer;
    size_t runs = 0;
    size_t stops = 0;
};

ChartState& chartState() {
    static ChartState state;
    return state;
}

using Samples = std::vector<XJSampleRef>;

}  // namespace

// One run of a chart query: reads the four kinds of sample in turn, then
// answers (or fails, as scripted) unless the query was stopped.
struct KVUIActivityChartRun {
    static void start(const std::shared_ptr<XJHealthStore>& store, const KQOptionalPredicate& sources,
                      const KVUIActivityChartQueryRef& query) {
        KVUIActivityQueriesTesting::ChartAnswer answer;
        {
            auto& s = chartState();
            std::lock_guard lock(s.mutex);
            ++s.runs;
            // The copy is taken before the decrement, so this run still sees its own failure: with
            // failures at 2, the first run sees 2, the second sees 1, and the third sees 0 and
            // reads the store.
            answer = s.answer;
            if (s.answer.failures > 0) --s.answer.failures;
        }
        auto queue = KQQueue::serial("com.kq.fitness-interface.chart-query");
        // This check comes after the counting, so a silent run still counts and still uses up a
        // scripted failure.
        if (!answer.answers) return;
        if (answer.failures > 0) {
            queue->after(answer.delaySeconds, [query] {
                finish(query, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       KQError::make("com.kq.fitness-interface", 1, {}));
            });
            return;
        }
        // answerWith picks results by position, so this order must match its indexes: 0 energy, 1
        // exercise, 2 stand hours, 3 workouts.
        const std::vector<XJSampleTypeRef> types = {
            XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierActiveEnergyBurned),
            XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierOrvaneExerciseTime),
            XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierOrvaneStandHour), XJWorkoutType::workoutType()};
        auto predicate = XJUIPredicateMatchingPredicates(
            XJQuery::predicateForSamplesWithStartDateEndDateOptions(query->start_, query->end_, 0), sources);
        auto found = std::make_shared<std::vector<Samples>>();
        read(store, types, predicate, found, [query, found, queue, delay = answer.delaySeconds](KQErrorRef error) {
            // The delay begins once the last read has ended or one has failed, not when the run
            // starts.
            queue->after(delay, [query, found, error] {
                if (error) return finish(query, std::nullopt, std::nullopt, std::nullopt, std::nullopt, error);
                answerWith(query, *found);
            });
        });
    }

private:
    // Reads one type per call and calls itself from the result handler, so the types are read
    // strictly in turn. The size of `found` doubles as the position: with two results stored,
    // types[2] is next, and with four the reading is done. The first failure ends the chain and
    // later types are not read.
    static void read(const std::shared_ptr<XJHealthStore>& store, std::vector<XJSampleTypeRef> types, KQOptionalPredicate predicate,
                     std::shared_ptr<std::vector<Samples>> found, std::function<void(KQErrorRef)> done) {
        if (found->size() == types.size()) return done(nullptr);
        auto type = types[found->size()];
        auto sampleQuery = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
            type, predicate, XJObjectQueryNoLimit, {},
            [store, types, predicate, found, done](const std::shared_ptr<XJSampleQuery>&, std::optional<Samples> results,
                                                   KQErrorRef error) {
                // Absent results without an error are turned into an error, so the handler is not
                // left with neither.
                if (error || !results) return done(error ? error : KQError::make("com.kq.fitness-interface", 1, {}));
                found->push_back(std::move(*results));
                read(store, types, predicate, found, done);
            });
        store->executeQuery(sampleQuery);
    }

    static void answerWith(const KVUIActivityChartQueryRef& query, const std::vector<Samples>& found) {
        auto move = XJActivityBinnedQuantities(found[0], query->start_, query->end_, query->moveInterval_, XJUnit::kilocalorieUnit());
        auto exercise = XJActivityBinnedQuantities(found[1], query->start_, query->end_, query->exerciseInterval_, XJUnit::minuteUnit());
        auto stand = XJActivityStandHours(found[2]);
        Samples workoutSamples = found[3];
        // The sample query asks for no sort order, so the workouts are ordered by start here. The
        // stable sort leaves workouts with the same start in the order the store gave them.
        std::stable_sort(workoutSamples.begin(), workoutSamples.end(),
                         [](const XJSampleRef& a, const XJSampleRef& b) { return a->startDate() < b->startDate(); });
        KVUIWorkoutInfoArray workouts;
        for (const auto& sample : workoutSamples)
            workouts.push_back(
                _XJActivityStatisticsWorkoutInfo::initWithStartDateEndDateSource(sample->startDate(), sample->endDate(), sample->source()));
        finish(query, std::move(move), std::move(exercise), std::move(stand), std::move(workouts), nullptr);
    }

    // Both outcomes of a run end here. A stop does not cancel the store reads; their result is
    // dropped at the check below.
    static void finish(const KVUIActivityChartQueryRef& query, std::optional<KVUIQuantityInfoArray> move,
                       std::optional<KVUIQuantityInfoArray> exercise, std::optional<KVUIStandHourInfoArray> stand,
                       std::optional<KVUIWorkoutInfoArray> workouts, KQErrorRef error) {
        KVUIActivityChartQuery::Handler handler;
        {
            std::lock_guard lock(query->mutex_);
            if (query->stopped_) return;
            query->stopped_ = true;  // one answer per run
            handler = query->handler_;
        }
        // Called after the lock is released, so the handler may call isStopped or stopQuery on
        // this query; a std::mutex cannot be locked twice by one thread.
        if (handler) handler(query, std::move(move), std::move(exercise), std::move(stand), std::move(workouts), std::move(error));
    }
};

// Also true once the query has answered, since finish sets the same flag. A query is therefore
// good for one answer: executing it again reads the samples but calls no handler.
bool KVUIActivityChartQuery::isStopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

std::shared_ptr<KVUIActivityChartQuery>
KVUIModel::activityChartQueryForStartDateEndDateMoveintervalSizeExerciseIntervalSizeHandler(KQDate start, KQDate end,
                                                                                          double moveIntervalSeconds,
                                                                                          double exerciseIntervalSeconds,
                                                                                          KVUIActivityChartQuery::Handler handler) {
    auto query = std::shared_ptr<KVUIActivityChartQuery>(new KVUIActivityChartQuery());
    query->start_ = start;
    query->end_ = end;
    query->moveInterval_ = moveIntervalSeconds;
    query->exerciseInterval_ = exerciseIntervalSeconds;
    query->handler_ = std::move(handler);
    return query;
}

std::shared_ptr<XJStatisticsCollectionQuery> KVUIModel::dailyTotalQueryForDateDataTypePredicateSendUpdatesHandler(
    KQDate date, std::shared_ptr<const XJQuantityType> type, KQOptionalPredicate predicate, bool sendUpdates,
    std::function<void(XJStatisticsCollectionRef collection, KQErrorRef error)> handler) {
    auto calendar = KQGregorianCalendar::currentCalendar();
    KQDate start = calendar->startOfDayForDate(date);
    // The day ends where the calendar puts the next day, so a day with a clock change can last 23
    // or 25 hours; 86400 seconds is only the fallback when the calendar gives no date.
    KQDate end = calendar->dateByAddingUnit(KQCalendarUnitDay, 1, start).value_or(start.dateByAddingTimeInterval(86400));
    auto dayPredicate = XJUIPredicateMatchingPredicates(XJQuery::predicateForSamplesWithStartDateEndDateOptions(start, end, 0),
                                                        predicate);
    auto query = XJStatisticsCollectionQuery::initWithQuantityTypeQuantitySamplePredicateOptionsAnchorDateIntervalComponents(
        std::move(type), dayPredicate, XJStatisticsOptionCumulativeSum, start, XJDateInterval{1, 0});
    // Initial results and updates share one copy of the handler, so state inside it carries over
    // from one call to the next.
    auto shared = std::make_shared<decltype(handler)>(std::move(handler));
    query->setInitialResultsHandler(
        [shared](const std::shared_ptr<XJStatisticsCollectionQuery>&, XJStatisticsCollectionRef collection, KQErrorRef error) {
            if (*shared) (*shared)(std::move(collection), std::move(error));
        });
    if (sendUpdates)
        query->setStatisticsUpdateHandler([shared](const std::shared_ptr<XJStatisticsCollectionQuery>&, XJStatisticsRef,
                                                   XJStatisticsCollectionRef collection, KQErrorRef error) {
            if (*shared) (*shared)(std::move(collection), std::move(error));
        });
    return query;
}

void KVUIModel::executeQuery(const std::shared_ptr<KVUIActivityChartQuery>& query) {
    if (query) KVUIActivityChartRun::start(store_, sourcesPredicate_, query);
}

// The two locks are taken one after the other, not together, so no lock order has to be kept. The
// counter goes up on each call with a query, even one that has already answered or was stopped
// before.
void KVUIModel::stopQuery(const std::shared_ptr<KVUIActivityChartQuery>& query) {
    if (!query) return;
    {
        std::lock_guard lock(query->mutex_);
        query->stopped_ = true;
    }
    auto& s = chartState();
    std::lock_guard lock(s.mutex);
    ++s.stops;
}

void KVUIModel::executeQuery(const std::shared_ptr<XJQuery>& query) {
    if (query && store_) store_->executeQuery(query);
}

void KVUIModel::stopQuery(const std::shared_ptr<XJQuery>& query) {
    if (query && store_) store_->stopQuery(query);
}

namespace KVUIActivityQueriesTesting {

void setChartAnswer(ChartAnswer answer) {
    auto& s = chartState();
    std::lock_guard lock(s.mutex);
    s.answer = answer;
}

size_t chartQueryRunCount() {
    auto& s = chartState();
    std::lock_guard lock(s.mutex);
    return s.runs;
}

size_t chartQueryStopCount() {
    auto& s = chartState();
    std::lock_guard lock(s.mutex);
    return s.stops;
}

// Runs already under way keep the answer they copied, so they can still call their handlers after
// a reset.
void reset() {
    auto& s = chartState();
    std::lock_guard lock(s.mutex);
    s.answer = {};
    s.runs = 0;
    s.stops = 0;
}

}  // namespace KVUIActivityQueriesTesting
