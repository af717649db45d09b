/*
 * Drives the table screen for one day: rings, three charts, awards, workouts, and steps and
 * distance. Creation builds the fixed cells and hooks up the observers, and loading the view fills
 * the cells first from caches and then from health queries whose answers are passed to the main
 * queue. The row order lives in two lists, one of row types and one of workout values, and every
 * index computation combines them, so both must be changed before the table is told. Callbacks
 * reach the screen through weak references, while query handlers hold the cells they fill
 * directly. A change in the summary cache or in wheelchair use applies the cached summary again.
 */
#include "fitness/history/ActivityDayViewController.h"

#include <algorithm>
#include <cmath>

#include "fitness/history/ActivityDayAwards.h"
#include "fitness/shell/FitnessActivitySummaryCache.h"
#include "fitness/shell/FitnessConstants.h"
#include "fitness/shell/FitnessTextHelpers.h"
#include "fitness/shell/QYNavigationTracker.h"
#include "fitness/workout-model/QYWorkoutFormattingManager.h"
#include "fitness/workout-model/QYWorkoutsListDataProvider.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/achievements/QAUIAchievements.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJAnchoredObjectQueryManager.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ActivityDayViewController)

namespace {

// Seconds per chart bin, used for both move and exercise. A day of 86400 seconds gives 86400 / 900
// = 96 bins.
constexpr double kChartBinWidth = 900;
// Seconds to wait before a failed chart query or a failed basal rate calculation is tried again.
constexpr double kRetryDelay = 0.15;
// Counts runs since the last success, the first one included: runs 1 to 10 are executed and the
// 11th gives up.
constexpr int64_t kMaximumChartQueryRuns = 10;
constexpr int64_t kMaximumBasalEnergyRuns = 10;
constexpr const char kWorkoutReuseIdentifier[] = "workout";

// One set for the process, built on first use. Until makers are installed its functions are empty,
// so callers test each one before calling it.
ActivityDayScreenMakers& makers() {
    static ActivityDayScreenMakers installed;
    return installed;
}

// Counts the hours marked idle. Null entries are skipped, so the result can be smaller than the
// array even when no hour was active.
int64_t idleHoursOf(const QYStandHourInfoArray& stand) {
    return std::count_if(stand.begin(), stand.end(),
                         [](const auto& entry) { return entry && entry->state() == _XJActivityStatisticsStandHourInfo::StateIdle; });
}

// The three chart cells and what they need to show a day's series; held by
// the chart handler instead of the screen, so an answer after the screen is
// gone still fills the shared cache.
struct ChartCells {
    // Strong references: a copy of this struct inside a handler keeps the cells alive until the
    // handler is released, with or without the screen.
    std::shared_ptr<MoveChartDetailCell> move;
    std::shared_ptr<ExerciseChartDetailCell> exercise;
    std::shared_ptr<StandChartDetailCell> stand;
    std::shared_ptr<KVUIFormattingManager> formatting;

    void show(const QYActivityChartData& data) const {
        // The conditional makes a temporary array in both cases, and the const reference keeps it
        // alive to the end of the function. A missing workout list thus counts as an empty one.
        const auto& workouts = data.workoutData() ? *data.workoutData() : QYWorkoutInfoArray{};
        if (move) move->setChartDataWorkouts(data.moveData().value_or(QYQuantityInfoArray{}), workouts);
        // The exercise chart takes the formatting manager by reference, so without one it is left
        // as it was, while the other two are still filled.
        if (exercise && formatting)
            exercise->setChartDataWorkoutsFormattingManager(data.exerciseData().value_or(QYQuantityInfoArray{}), workouts, *formatting);
        if (stand) {
            const auto standData = data.standData().value_or(QYStandHourInfoArray{});
            stand->setTotalIdleHoursChartData(static_cast<double>(idleHoursOf(standData)), standData);
        }
    }
};

// The record of the key, made when there is none; changed and stored back by the caller.
QYActivityChartDataRef chartDataFor(QYActivityChartDataCache& cache, const KQDateComponents& key) {
    auto data = cache.chartDataForDateComponents(key);
    return data ? data : QYActivityChartData::init();
}

// Asks the calendar because a day is not always 86400 seconds long. On a 23-hour day, when clocks
// go forward, adding 86400 to midnight would land at 01:00 of the next day and let an hour of
// foreign samples into the query. The fixed length is used only if the calendar gives no answer.
KQDate startOfNextDay(const KQDate& day) {
    auto calendar = KQGregorianCalendar::currentCalendar();
    return calendar->dateByAddingUnit(KQCalendarUnitDay, 1, day).value_or(day.dateByAddingTimeInterval(86400));
}

}  // namespace

// Replaces the whole set at once. A maker left empty turns its feature off: without an awards cell
// maker there is no awards row, and without a detail maker a tap pushes nothing.
void ActivityDaySetScreenMakers(ActivityDayScreenMakers screenMakers) { makers() = std::move(screenMakers); }
const ActivityDayScreenMakers& ActivityDayScreenMakersInUse() { return makers(); }

// ---- creation and teardown

std::shared_ptr<ActivityDayViewController>
ActivityDayViewController::initWithDateModelWorkoutsDataProviderChartDataCacheWorkoutFormattingManagerAchievementsDataProviderBadgeImageFactory(
    const KQDate& date, std::shared_ptr<KVUIModel> model, std::shared_ptr<QYWorkoutsListDataProvider> workoutsDataProvider,
    std::shared_ptr<QYActivityChartDataCache> chartDataCache, std::shared_ptr<QYWorkoutFormattingManager> workoutFormattingManager,
    std::shared_ptr<QYAchievementsDataProvider> achievementsDataProvider, std::shared_ptr<QAUIBadgeImageFactory> badgeImageFactory) {
    // The local subclass gives make_shared a public constructor to call. The object must be owned
    // by a shared_ptr before the weak references below are taken from it.
    struct Made : ActivityDayViewController {};
    auto screen = std::make_shared<Made>();
    screen->_initWithLayoutNameBundle(std::nullopt, nullptr);
    // Everything later relies on the date being the start of its day: it is the lower bound of the
    // sample predicate and the anchor of the active energy statistics.
    screen->date_ = KQGregorianCalendar::currentCalendar()->startOfDayForDate(date);
    screen->model_ = std::move(model);
    screen->workoutsDataProvider_ = std::move(workoutsDataProvider);
    screen->chartDataCache_ = std::move(chartDataCache);
    screen->workoutFormattingManager_ = std::move(workoutFormattingManager);
    screen->achievementsDataProvider_ = std::move(achievementsDataProvider);
    screen->badgeImageFactory_ = std::move(badgeImageFactory);

    if (screen->model_ && screen->model_->healthStore()) {
        screen->wheelchairUseCharacteristicCache_ = XJWheelchairUseCharacteristicCache::initWithHealthStore(screen->model_->healthStore());
        // Read before the cells are made, because the stand cell takes the value at creation.
        // Later changes go through _setWheelchairUser.
        screen->isWheelchairUser_ = screen->wheelchairUseCharacteristicCache_->isWheelchairUser();
        screen->wheelchairUseCharacteristicCache_->addObserver(screen);
    }
    if (screen->workoutsDataProvider_) {
        // The provider keeps this handler, so it holds the screen weakly. Once the screen is gone
        // the handler does nothing, and the teardown has no need to take it back.
        auto reload = [weak = kq::weakSelf(screen.get())] {
            if (auto self = weak.lock()) self->_reloadWorkouts();
        };
        screen->workoutsDataProvider_->addUpdateHandler(reload);
        screen->workoutsDataProvider_->addAnimatedUpdateHandler(reload);
    }
    auto& center = KQNotificationCenter::defaultCenter();
    screen->summaryObserver_ = center.addObserver<ActivityDayViewController>(
        kq::weakSelf(screen.get()), FitnessActivitySummaryCacheChangedNotification, nullptr, nullptr,
        [](ActivityDayViewController& self, const KQNotification& n) { self._dayViewActivitySummaryCacheUpdated(n); });
    screen->foregroundObserver_ = center.addObserver<ActivityDayViewController>(
        kq::weakSelf(screen.get()), UXApplicationWillEnterForegroundNotification, nullptr, nullptr,
        [](ActivityDayViewController& self, const KQNotification& n) { self._applicationWillEnterForeground(n); });

    const auto& formatting = screen->fitnessFormattingManager();
    screen->threeRingCell_ = ActivityThreeRingCell::initWithDate(screen->date_);
    screen->moveCell_ = MoveChartDetailCell::initWithDateFormattingManager(screen->date_, formatting);
    screen->exerciseCell_ = ExerciseChartDetailCell::initWithDateFormattingManager(screen->date_, formatting);
    screen->standCell_ = StandChartDetailCell::initWithDateWheelchairUserFormattingManager(screen->date_, screen->isWheelchairUser_, formatting);
    screen->stepsDistanceCell_ = StepsDistanceCell::initWithDate(screen->date_);

    using T = ActivityRowType;
    // The base order. The awards row is later inserted right after Stand and the workouts title
    // right before StepsDistance. StepsDistance has to stay last, since the row lookup places the
    // workouts between the rest of the list and it.
    screen->rowTypes_ = {T::ThreeRing, T::Move, T::Exercise, T::Stand, T::StepsDistance};
    // The key for reading this day's summary from the shared cache and for matching change
    // notifications. It is derived once, as the date does not change afterwards.
    screen->cacheIndex_ = ActivityCacheIndexForDate(screen->date_);
    KQLogDefault(XJLogActivity(), "[ADVC] Init with date: %{public}@ (%{public}lld)", date, screen->cacheIndex_);
    return screen;
}

// Stops the queries as well as the observers. The basal and active energy queries deliver updates
// after their first result, and their handlers own the cells, so dropping our pointers alone is
// not relied on to end them.
ActivityDayViewController::~ActivityDayViewController() {
    KQLogDefault(XJLogActivity(), "[ADVC] Deallocating day view controller for date: %{public}@", date_);
    auto& center = KQNotificationCenter::defaultCenter();
    center.removeObserver(summaryObserver_);
    center.removeObserver(foregroundObserver_);
    if (model_) {
        model_->stopQuery(chartQuery_);
        model_->stopQuery(std::static_pointer_cast<XJQuery>(activeTimeEnergyQuery_));
        model_->stopQuery(std::static_pointer_cast<XJQuery>(basalEnergyQuery_));
    }
    chartQuery_.reset();
    activeTimeEnergyQuery_.reset();
    basalEnergyQuery_.reset();
    if (wheelchairUseCharacteristicCache_) wheelchairUseCharacteristicCache_->removeObserver(this);
}

const std::shared_ptr<KVUIFormattingManager>& ActivityDayViewController::fitnessFormattingManager() const {
    // The function returns a reference, so the case without a workout formatting manager needs a
    // null pointer that outlives the call.
    static const std::shared_ptr<KVUIFormattingManager> none;
    return workoutFormattingManager_ ? workoutFormattingManager_->trevanelFormattingManager() : none;
}

const std::shared_ptr<KQGregorianCalendar>& ActivityDayViewController::_gregorianCalendar() {
    // Shared by all screens and used for matching awards to the day. The other day computations
    // here ask for the current calendar each time instead.
    static const std::shared_ptr<KQGregorianCalendar> calendar = KQGregorianCalendar::gregorianCalendar();
    return calendar;
}

void ActivityDayViewController::setIsFlightsClimbedEnabled(bool enabled) {
    // The flag follows the argument both ways, but the cell keeps its flights once they were
    // turned on, so after a later false the two can differ.
    isFlightsClimbedEnabled_ = enabled;
    stepsDistanceCell_->setIsFlightsClimbedEnabled(enabled);
}

void ActivityDayViewController::animateRings() {
    threeRingCell_->setRingsToCurrentValuesAnimated(true);
    // There is no table before loadView, and the rings can be asked to animate earlier than that.
    if (tableView_) tableView_->flashScrollIndicators();
}

void ActivityDayViewController::setRingsToZero() { threeRingCell_->setRingsToZero(); }

// ---- view

void ActivityDayViewController::loadView() {
    // The table itself becomes the screen's view. It refers back to the screen weakly, as the
    // screen owns the table.
    tableView_ = UXTableView::initWithFrameStyle(UXScreen::mainScreen()->bounds(), UXTableViewStyle::Plain);
    tableView_->setDataSource(kq::weakSelf(this));
    tableView_->setDelegate(kq::weakSelf(this));
    setView(tableView_);
}

void ActivityDayViewController::viewDidLoad() {
    view()->setBackgroundColor(UXColor::blackColor());
    tableView_->metrics().separatorStyle = 0;  // the cells draw their own dividers
    tableView_->setIndicatorStyle(UXScrollViewIndicatorStyle::White);
    tableView_->flashScrollIndicators();
    _initialLoadAllActivityData();
    // Wheelchair use was read at creation, which may be well before the view loads, so it is read
    // again. When nothing changed this costs one comparison.
    _updateWheelchairUse();
}

// Order matters for what is seen first: the cached summary and the known workouts, then the cached
// charts, and last the queries that replace them. Without a chart cache the method stops after the
// workouts, so no query is started and no awards are loaded.
void ActivityDayViewController::_initialLoadAllActivityData() {
    KQLogDefault(XJLogActivity(), "[ADVC] Load all activity data for initial view.");
    _setActivitySummaryFromCache();
    _reloadWorkouts();
    if (!chartDataCache_) return;
    // The key is built once here and captured by the handler, so the answer is stored under the
    // day that was asked for, without needing the screen.
    const KQDateComponents key = chartDataCache_->dateComponentsForDate(date_);
    ChartCells cells{moveCell_, exerciseCell_, standCell_, fitnessFormattingManager()};
    if (auto cached = chartDataCache_->chartDataForDateComponents(key)) cells.show(*cached);

    auto calendar = KQGregorianCalendar::currentCalendar();
    const KQDate start = calendar->startOfDayForDate(date_);
    // The handler captures the cache weakly and the cells strongly, and not the screen. It is
    // called on the main queue and only for a successful answer, which is why it ignores its error
    // argument.
    _executeChartQueryForStartDateEndDateBinWidthHandler(
        start, startOfNextDay(start), kChartBinWidth,
        [weakCache = std::weak_ptr<QYActivityChartDataCache>(chartDataCache_), cells, start, key](
            const KVUIActivityChartQueryRef&, std::optional<QYQuantityInfoArray> move, std::optional<QYQuantityInfoArray> exercise,
            std::optional<QYStandHourInfoArray> stand, std::optional<QYWorkoutInfoArray> workouts, KQErrorRef) {
            KQLogDefault(XJLogActivity(), "[ADVC] Activity chart query finished for date: %{public}@", start);
            QYWorkoutInfoArray ownWorkouts;
            // Null entries and workouts from a paired watch are dropped before storing, so a later
            // showing from the cache has the same workouts as this one.
            for (const auto& workout : workouts.value_or(QYWorkoutInfoArray{}))
                if (workout && !workout->isFromPairedWatch()) ownWorkouts.push_back(workout);
            auto received = QYActivityChartData::init();
            // Starts from the stored record where there is one, so the active minutes that the
            // other query wrote into it survive. Both writers read, change and store on the main
            // queue, so neither can overwrite the other halfway. If the cache is gone, a fresh
            // record still feeds the cells.
            if (auto cache = weakCache.lock()) received = chartDataFor(*cache, key);
            received->setMoveData(std::move(move));
            received->setExerciseData(std::move(exercise));
            received->setStandData(std::move(stand));
            received->setWorkoutData(std::move(ownWorkouts));
            if (auto cache = weakCache.lock()) cache->cacheChartDataForDateComponents(received, key);
            cells.show(*received);
        });
    _basalMetabolicRateCalculationsForMoveCell(moveCell_);
    _activeTimeCalculationsForExerciseCell(exerciseCell_);
    _reloadAchievements();
}

// ---- charts

void ActivityDayViewController::_executeChartQueryForStartDateEndDateBinWidthHandler(KQDate start, KQDate end, double binWidthSeconds,
                                                                                    ChartHandler handler) {
    // Counted before anything can return, so each call uses up a run, including one that finds no
    // model. A success sets the count back through _resetChartRetryCounter.
    ++nChartQueryRetries_;
    // At most one chart query is current. The old one is stopped before the limit is checked, so
    // giving up also leaves no query behind.
    if (chartQuery_) {
        if (model_) model_->stopQuery(chartQuery_);
        chartQuery_.reset();
    }
    // With every run failing, runs 1 to 10 each wait 0.15 seconds before calling again, and the
    // 11th call ends here after about 1.5 seconds of waiting. The handler is not called in that
    // case, so the charts keep what the cache gave them.
    if (nChartQueryRetries_ > kMaximumChartQueryRuns) {
        KQLogDefault(XJLogActivity(), "Maximum number of query retries reached for %{public}@. Giving up.", start);
        return;
    }
    if (!model_) return;
    auto weak = kq::weakSelf(this);
    chartQuery_ = KVUIModel::activityChartQueryForStartDateEndDateMoveintervalSizeExerciseIntervalSizeHandler(
        start, end, binWidthSeconds, binWidthSeconds,
        [weak, start, end, binWidthSeconds, handler](const KVUIActivityChartQueryRef& query, std::optional<QYQuantityInfoArray> move,
                                                     std::optional<QYQuantityInfoArray> exercise,
                                                     std::optional<QYStandHourInfoArray> stand,
                                                     std::optional<QYWorkoutInfoArray> workouts, KQErrorRef error) {
            if (error) {
                KQLogError(XJLogActivity(), "Error executing day view chart query: %{public}@; Retrying in 0.15 seconds...",
                           error->description());
                // The retry goes through the main queue because it changes the counter and
                // chartQuery_. It holds the screen weakly, so closing the screen ends the chain of
                // retries.
                KQQueue::main()->after(kRetryDelay, [weak, start, end, binWidthSeconds, handler] {
                    if (auto self = weak.lock()) self->_executeChartQueryForStartDateEndDateBinWidthHandler(start, end, binWidthSeconds, handler);
                });
                return;
            }
            // Moves the arrays to the main queue instead of copying them; the lambda is mutable so
            // that they can be moved on once more into the handler.
            KQQueue::main()->async([weak, handler, query, move = std::move(move), exercise = std::move(exercise),
                                    stand = std::move(stand), workouts = std::move(workouts)]() mutable {
                // Only the counter needs the screen. The handler runs either way, so an answer
                // that arrives late still reaches the cache.
                if (auto self = weak.lock()) self->_resetChartRetryCounter();
                if (handler) handler(query, std::move(move), std::move(exercise), std::move(stand), std::move(workouts), nullptr);
            });
        });
    KQLogDefault(XJLogActivity(), "Executing day view chart query for date: %{public}@", start);
    // The query is stored in chartQuery_ before it is started, so a following run or the teardown
    // can stop it.
    model_->executeQuery(chartQuery_);
}

// ---- active minutes and basal energy

void ActivityDayViewController::_activeTimeCalculationsForExerciseCell(const std::shared_ptr<ExerciseChartDetailCell>& cell) {
    // The cache is needed for the day's key and the model for the source predicate, so without
    // either the cell's active minutes stay untouched.
    if (!chartDataCache_ || !model_) return;
    const KQDateComponents key = chartDataCache_->dateComponentsForDate(date_);
    // Shows the count of an earlier visit until the query answers.
    if (auto cached = chartDataCache_->chartDataForDateComponents(key)) cell->setActiveMinutes(cached->numberOfActiveMinutes());

    // Limits the samples to this day and to the sources the model accepts.
    auto predicate = XJUIPredicateMatchingPredicates(
        XJQuery::predicateForSamplesWithStartDateEndDateOptions(date_, startOfNextDay(date_), 0), model_->sourcesPredicate());
    activeTimeEnergyQuery_ = XJStatisticsCollectionQuery::initWithQuantityTypeQuantitySamplePredicateOptionsAnchorDateIntervalComponents(
        XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierActiveEnergyBurned), predicate,
        XJStatisticsOptionCumulativeSum, date_, XJDateInterval{0, 60});
    // Serves the first result and every update alike. Each time the full collection is counted
    // anew, so an update replaces the number and does not add to it. The minutes are the number of
    // statistics in the collection, not a sum of energy: 42 entries set 42 minutes. A null
    // collection, as after an error, leaves the last number standing.
    auto apply = [cell, weakCache = std::weak_ptr<QYActivityChartDataCache>(chartDataCache_), key](XJStatisticsCollectionRef collection) {
        if (!collection) return;
        KQQueue::main()->async([cell, weakCache, key, collection] {
            const auto count = static_cast<int64_t>(collection->statistics().size());
            cell->setActiveMinutes(count);
            if (auto cache = weakCache.lock()) {
                // Reads the record again at this moment instead of capturing it earlier, because
                // the chart query may have stored its series in the meantime.
                auto data = chartDataFor(*cache, key);
                data->setNumberOfActiveMinutes(count);
                cache->cacheChartDataForDateComponents(data, key);
            }
        });
    };
    activeTimeEnergyQuery_->setInitialResultsHandler(
        [apply](const std::shared_ptr<XJStatisticsCollectionQuery>&, XJStatisticsCollectionRef collection, KQErrorRef) { apply(collection); });
    activeTimeEnergyQuery_->setStatisticsUpdateHandler(
        [apply](const std::shared_ptr<XJStatisticsCollectionQuery>&, XJStatisticsRef, XJStatisticsCollectionRef collection, KQErrorRef) {
            apply(collection);
        });
    model_->executeQuery(std::static_pointer_cast<XJQuery>(activeTimeEnergyQuery_));
}

// Prefers the day's measured basal total. When that is missing it asks the store for a calculated
// rate, and when that fails too it starts over after 0.15 seconds. The cell is passed along
// through every step, while the screen is held weakly and is needed only for starting over.
void ActivityDayViewController::_basalMetabolicRateCalculationsForMoveCell(const std::shared_ptr<MoveChartDetailCell>& cell) {
    // Never reset: a screen asks at most ten times in its life.
    if (nBasalEnergyRetries_++ >= kMaximumBasalEnergyRuns) {
        KQLogDefault(XJLogActivity(), "Max number of basal energy retries reached. Giving up.");
        return;
    }
    if (!model_ || !model_->healthStore()) return;
    // A replaced query would keep sending updates into the same cell.
    if (basalEnergyQuery_) model_->stopQuery(std::static_pointer_cast<XJQuery>(basalEnergyQuery_));
    const KQDate day = date_;
    auto weak = kq::weakSelf(this);
    // Held weakly so that a long-lived query handler does not keep the store alive.
    std::weak_ptr<XJHealthStore> weakStore = model_->healthStore();
    basalEnergyQuery_ = KVUIModel::dailyTotalQueryForDateDataTypePredicateSendUpdatesHandler(
        day, XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierBasalEnergyBurned), model_->sourcesPredicate(), true,
        [weak, weakStore, cell, day](XJStatisticsCollectionRef collection, KQErrorRef error) {
            // An error, a missing collection, a day without statistics and statistics without a
            // sum all end in the same null or error test below and lead to the calculated rate.
            auto statistics = collection ? collection->statisticsForDate(day) : nullptr;
            XJQuantityRef sum = statistics ? statistics->sumQuantity() : nullptr;
            if (!error && sum) {
                // Cells are main-thread objects; the store answers on its own queue.
                KQQueue::main()->async([cell, sum] {
                    // A measured total takes over from the calculated rate, so the cell's timer is
                    // ended before the total is set.
                    cell->invalidateBMRTimer();
                    cell->setBasalEnergy(sum);
                });
                return;
            }
            auto store = weakStore.lock();
            if (!store) return;
            store->_calculateBMRForDateUseEndOfDayCompletion(day, true, [weak, cell](std::optional<double> rate, KQErrorRef rateError) {
                KQQueue::main()->async([weak, cell, rate, rateError] {
                    // Success is judged by the error alone. The rate is optional and is handed to
                    // the cell even when it has no value.
                    if (!rateError) {
                        cell->setBmrkCalPerSecond(rate);
                        return;
                    }
                    // Starts the whole attempt again, the measured total included, and uses up one
                    // of the ten runs.
                    KQQueue::main()->after(kRetryDelay, [weak, cell] {
                        if (auto self = weak.lock()) self->_basalMetabolicRateCalculationsForMoveCell(cell);
                    });
                });
            });
        });
    model_->healthStore()->executeQuery(basalEnergyQuery_);
}

// ---- summary, workouts and awards

void ActivityDayViewController::_setActivitySummaryFromCache() {
    auto summary = FitnessActivitySummaryCache::sharedInstance()->activitySummaryForCacheIndex(cacheIndex_);
    // With nothing cached for the day the cells keep their present values; a later cache
    // notification brings the method back here.
    if (!summary) return;
    threeRingCell_->setActivitySummaryDataWithDelay(summary, delayBeforeRingAnimation_);
    // The delay applies to the first summary only. Zero makes every later one fill the rings at
    // once.
    delayBeforeRingAnimation_ = 0;
    const auto& v = summary->values();
    moveCell_->setActiveEnergyGoalEnergyPercent(v.activeEnergyBurned, v.activeEnergyBurnedGoal, summary->_activeEnergyCompletionPercentage());
    exerciseCell_->setBriskMinutesGoalPercent(v.orvaneExerciseTime, v.orvaneExerciseTimeGoal, summary->_exerciseTimeCompletionPercentage());
    standCell_->setActiveGoalPercent(v.orvaneStandHours, v.orvaneStandHoursGoal, summary->_standHoursCompletionPercentage());
    // The steps cell shows either pushes alone or steps with distance, so only the matching values
    // are set. This is why a change of wheelchair use has to run this method again.
    if (isWheelchairUser_) {
        stepsDistanceCell_->setPushCount(v.pushCount);
    } else {
        stepsDistanceCell_->setStepCount(v.stepCount);
        if (const auto& formatting = fitnessFormattingManager())
            stepsDistanceCell_->setDistanceFormattingManager(v.distanceWalkingRunning, *formatting);
        stepsDistanceCell_->setFlightsClimbed(v.flightsClimbed);
    }
    activitySummary_ = summary;
    // The summary is health data; the day is not.
    KQLogDefault(XJLogActivity(), "[ADVC] Set activity summary %{private}@ for date: %{public}@", summary, date_);
}

void ActivityDayViewController::_dayViewActivitySummaryCacheUpdated(const KQNotification& notification) {
    // The range to match runs from cacheIndex_ to cacheIndex_, a single day, so changes to other
    // days do not touch the cells.
    if (ActivitySummaryChangeMatchesRange(notification.userInfo.objectForKey(std::string(kNotificationKeyActivitySummaryRange)),
                                          cacheIndex_, cacheIndex_, "ADVC"))
        _setActivitySummaryFromCache();
}

// Rebuilds the workout part of the table from the provider. Title row and values are changed
// together, then the table is reloaded: a title exists exactly when there are workouts, and the
// row lookups depend on that.
void ActivityDayViewController::_reloadWorkouts() {
    std::vector<XJWorkoutRef> workouts;
    if (workoutsDataProvider_) {
        auto byDay = workoutsDataProvider_->workoutsByDay();
        auto day = _XJActivityCacheDateComponentsFromDate(date_, *KQGregorianCalendar::currentCalendar());
        if (byDay) {
            auto found = byDay->find(day);
            if (found != byDay->end()) workouts = found->second;
        }
    }
    using T = ActivityRowType;
    auto title = std::find(rowTypes_.begin(), rowTypes_.end(), T::WorkoutTitle);
    if (!workouts.empty()) {
        if (title == rowTypes_.end()) {
            // Insertion before StepsDistance keeps that row last. It may invalidate the iterator
            // `title`, which is not used again after this.
            rowTypes_.insert(std::find(rowTypes_.begin(), rowTypes_.end(), T::StepsDistance), T::WorkoutTitle);
            if (!workoutTitleCell_) workoutTitleCell_ = WorkoutTitleCell::init();
        }
    } else if (title != rowTypes_.end()) {
        rowTypes_.erase(title);
    }
    workoutValues_.clear();
    // Walks the provider's list backwards, so its last workout becomes the first row. The values
    // are made anew each time, since each computes its text once when made.
    for (auto workout = workouts.rbegin(); workout != workouts.rend(); ++workout)
        workoutValues_.push_back(WorkoutDetailRowValues::initWithWorkoutFormattingManager(*workout, workoutFormattingManager_));
    if (tableView_) tableView_->reloadData();
}

void ActivityDayViewController::_reloadAchievements() {
    if (!achievementsDataProvider_) return;
    _updateAchievements(ActivityDayAchievementsForDate(*achievementsDataProvider_, date_, *_gregorianCalendar()));
}

void ActivityDayViewController::_updateAchievements(ActivityDayAchievementList achievements) {
    if (achievementsCell_) {
        // An existing cell only gets the new list; the rows are not changed here.
        achievementsCell_->setAchievements(achievements);
        return;
    }
    const auto& make = makers().awardsCell;
    if (!make) return;
    // The cell comes from an installed maker and reports taps back to this screen through a weak
    // reference.
    achievementsCell_ = make(badgeImageFactory_, kq::weakSelf(this));
    if (!achievementsCell_) return;
    achievementsCell_->setAchievements(achievements);
    if (!achievementsCell_->hasVisibleAchievements()) return;
    auto stand = std::find(rowTypes_.begin(), rowTypes_.end(), ActivityRowType::Stand);
    // The row number is taken before the insertion, which may invalidate `stand`. With the base
    // order Stand is at index 3, so the awards go to row 4.
    const auto row = static_cast<int64_t>(stand - rowTypes_.begin()) + 1;
    // The list has to grow before the table hears of it, because the table asks for the number of
    // rows during the insertion and expects one more than before.
    rowTypes_.insert(stand + 1, ActivityRowType::Achievements);
    if (tableView_) tableView_->insertRowsAtIndexPathsWithRowAnimation({UXIndexPath{0, row}}, UXTableViewRowAnimation::Automatic);
}

// ---- rows

ActivityRowType ActivityDayViewController::_activityRowTypeForIndexPath(UXIndexPath path) const {
    // Maps a table row to its type although rowTypes_ holds no entries for single workouts; they
    // sit between the title and the final StepsDistance. With two workouts and no awards the list
    // has 6 entries: rows 0 to 4 are read from it, rows 5 and 6 are workouts, and row 2 + 6 - 1 =
    // 7 is StepsDistance.
    const auto workouts = static_cast<int64_t>(workoutValues_.size());
    const auto listed = static_cast<int64_t>(rowTypes_.size());
    if (workouts > 0 && path.row >= listed - 1)
        return path.row == workouts + listed - 1 ? ActivityRowType::StepsDistance : ActivityRowType::Workout;
    if (path.row < 0 || path.row >= listed) return ActivityRowType::StepsDistance;
    return rowTypes_[static_cast<size_t>(path.row)];
}

WorkoutDetailRowValuesRef ActivityDayViewController::_workoutValueForIndexPath(UXIndexPath path) const {
    // Counts from the title row, so the awards row above it needs no special case. With the title
    // at row 4, row 5 gives d = 1 and the first value. The title itself, rows above it and rows
    // past the last workout give null, which the selection code uses to tell workouts from other
    // rows.
    auto title = std::find(rowTypes_.begin(), rowTypes_.end(), ActivityRowType::WorkoutTitle);
    if (title == rowTypes_.end()) return nullptr;
    const int64_t d = path.row - static_cast<int64_t>(title - rowTypes_.begin());
    if (d < 1 || d - 1 >= static_cast<int64_t>(workoutValues_.size())) return nullptr;
    return workoutValues_[static_cast<size_t>(d - 1)];
}

std::shared_ptr<UXTableViewCell> ActivityDayViewController::_cellForRowAtIndexPath(UXIndexPath path) {
    using T = ActivityRowType;
    // Every type but Workout has one lasting cell, handed out again on each call, so its state
    // survives scrolling. Only workout cells are taken from the table's reuse pool.
    switch (_activityRowTypeForIndexPath(path)) {
        case T::ThreeRing: return threeRingCell_;
        case T::Move: return moveCell_;
        case T::Exercise: return exerciseCell_;
        case T::Stand: return standCell_;
        case T::Achievements: return achievementsCell_ ? achievementsCell_->tableViewCell() : nullptr;
        case T::WorkoutTitle: return workoutTitleCell_;
        case T::StepsDistance: return stepsDistanceCell_;
        case T::Workout: break;
    }
    std::shared_ptr<WorkoutDetailRowCell> cell;
    if (tableView_) cell = std::dynamic_pointer_cast<WorkoutDetailRowCell>(tableView_->dequeueReusableCellWithIdentifier(kWorkoutReuseIdentifier));
    if (!cell) cell = WorkoutDetailRowCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, kWorkoutReuseIdentifier);
    // The row just above StepsDistance. With two workouts and a list of 6 that is 2 + 6 - 2 = 6.
    const auto lastWorkoutRow = static_cast<int64_t>(workoutValues_.size() + rowTypes_.size()) - 2;
    // Set for both outcomes, because a reused cell may still carry the hidden border of the row it
    // served before.
    if (cell->bottomBorder()) cell->bottomBorder()->setHidden(path.row == lastWorkoutRow);
    cell->setData(_workoutValueForIndexPath(path));
    return cell;
}

int64_t ActivityDayViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t) {
    return static_cast<int64_t>(rowTypes_.size() + workoutValues_.size());
}

std::shared_ptr<UXTableViewCell> ActivityDayViewController::tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    return _cellForRowAtIndexPath(path);
}

std::optional<double> ActivityDayViewController::tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    // Measures the very cell the row would show, with its data set, so a workout's height follows
    // its text. A row without a cell gets height 0.
    auto cell = _cellForRowAtIndexPath(path);
    return cell ? cell->sizeThatFits(view()->bounds().size).height : 0;
}

void ActivityDayViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto value = _workoutValueForIndexPath(path);
    // Only workout rows react to a tap.
    if (!value) return;
    table.deselectRowAtIndexPathAnimated(path, true);
    const auto& workout = value->workout();
    const auto& make = makers().workoutDetail;
    // The maker may be absent or return nothing; the row is still deselected and the tap logged,
    // but nothing is pushed.
    auto detail = make ? make(workout, model_ ? model_->healthStore() : nullptr, model_, workoutFormattingManager_) : nullptr;
    KQLogDefault(XJLogActivity(), "[ADVC] Selected workout: %{public}@, %{public}@ %{public}@", workout->startDate(),
                 KVUILocalizedNameForIndoorAgnosticActivityType(static_cast<uint64_t>(workout->workoutActivityType())),
                 workout->UUID().UUIDString());
    if (auto navigation = navigationController(); navigation && detail) navigation->pushViewControllerAnimated(detail, true);
}

void ActivityDayViewController::scrollViewDidScroll(UXTableView& table) {
    const double height = table.bounds().size.height;
    // Reports a scroll once the offset passes a tenth of the visible height: at a height of 800,
    // 80 is ignored and 81 is reported. The absolute value makes pulling down past the top count
    // too. A height of zero, before layout, would let any movement through and is excluded.
    if (height > 0 && std::fabs(table.contentOffset().y) > height / 10)
        if (auto tracker = QYNavigationTracker::sharedNavigationTracker()) tracker->viewControllerDidScroll(*this);
}

// ---- awards and transitions

void ActivityDayViewController::achievementsCellDidTapAchievementSubCellFrameInQYHorizontalScrollingAchievementsTableViewCellCoordinates(
    ActivityDayAwardsCell& cell, const JEHAchievementRef& achievement, const std::shared_ptr<UXView>& subCell, GRRect frame) {
    const auto& make = makers().awardDetail;
    if (!make || !achievement) return;
    const auto& formatting = fitnessFormattingManager();
    ActivityDayAwardDetailRequest request;
    request.localizationProvider = QAUIAchievementLocalizationProvider::initWithUnitManagerFirstNameWheelchairUser(
        formatting ? formatting->unitManager() : nullptr, KVUIUserFirstNameFromOwnContactCard(), isWheelchairUser_);
    request.achievement = ActivityDayAchievementEarnedOnDate(achievement, date_);
    auto parent = parentViewController();
    request.presentingViewController = parent ? parent->parentViewController() : nullptr;
    request.badgeFrame = frame;
    request.conversionView = cell.tableViewCell();
    // The caller of this completion can hide the tapped badge and show it again. The view is held
    // weakly, so the call does nothing if the badge has gone by then.
    request.completion = [weakBadge = std::weak_ptr<UXView>(subCell)](bool hidden) {
        if (auto badge = weakBadge.lock()) badge->setHidden(hidden);
    };
    auto made = make(request);
    // Stored before the push, because the navigation controller asks for the animator in response
    // to it and gets this member as the answer.
    transitionAnimator_ = made.transitionAnimator;
    if (auto navigation = navigationController(); navigation && made.detail) navigation->pushViewControllerAnimated(made.detail, true);
}

std::shared_ptr<UXViewControllerAnimatedTransitioning>
ActivityDayViewController::navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
    UXNavigationController&, UXNavigationControllerOperation, const std::shared_ptr<UXViewController>& from,
    const std::shared_ptr<UXViewController>& to) {
    const char* award = "QYAchievementDetailViewController";
    // Checks both ends, so the same animator serves going to the award detail and coming back. For
    // any other pair null is returned, which means the standard transition.
    if (qy::detail::isKindOfClassNamed(from.get(), award) || qy::detail::isKindOfClassNamed(to.get(), award)) return transitionAnimator_;
    return nullptr;
}

// ---- wheelchair use

void ActivityDayViewController::wheelchairUseCharacteristicCacheWheelchairUsageDidChange(XJWheelchairUseCharacteristicCache&,
                                                                                        bool wheelchairUser) {
    // The cells are main-thread objects, whatever thread tells us.
    KQQueue::main()->async([weak = kq::weakSelf(this), wheelchairUser] {
        if (auto self = weak.lock()) self->_setWheelchairUser(wheelchairUser);
    });
}

void ActivityDayViewController::_updateWheelchairUse() {
    if (wheelchairUseCharacteristicCache_) _setWheelchairUser(wheelchairUseCharacteristicCache_->isWheelchairUser());
}

void ActivityDayViewController::_setWheelchairUser(bool wheelchairUser) {
    // Makes repeated reports of the same value harmless, as this is reached from the view load,
    // the return to the foreground and the change callback.
    if (wheelchairUser == isWheelchairUser_) return;
    isWheelchairUser_ = wheelchairUser;
    standCell_->setWheelchairUser(wheelchairUser);
    stepsDistanceCell_->setIsWheelchairUser(wheelchairUser);
    // Comes after the cells have switched, so the cached summary is applied again with the values
    // the new mode shows.
    _setActivitySummaryFromCache();
}

// Wheelchair use may have been changed elsewhere while the app was in the background.
void ActivityDayViewController::_applicationWillEnterForeground(const KQNotification&) { _updateWheelchairUse(); }
