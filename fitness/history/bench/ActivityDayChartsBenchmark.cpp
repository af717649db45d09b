// A day's charts: regenerating the move chart from 96 samples with three
// workouts, a day screen's three charts filled again from the shared chart
// data cache (the key, the read and the three updates), and a whole day
// screen made again and loaded, its charts from the cache while its chart
// query has not answered.

#include <benchmark/benchmark.h>

#include "fitness/history/ActivityCharts.h"
#include "fitness/history/ActivityDayViewController.h"
#include "fitness/history/QYActivityChartDataCache.h"
#include "fitness/workout-model/QYWorkoutFormattingManager.h"
#include "platform/kits/fitnessinterface/KVUIActivityQueries.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/stores/health/XJHealthStore.h"

namespace {

// One made-up day for the benchmarks. Each series is placed relative to `start`, so the day can be
// keyed, charted and looked up by that one date.
struct Day {
    KQDate start;
    QYQuantityInfoArray samples;
    QYQuantityInfoArray minutes;
    QYStandHourInfoArray stand;
    QYWorkoutInfoArray workouts;
};

// Anchors the day at the start of the current calendar day, so the data moves with the date of the
// run while its shape stays the same.
Day makeDay() {
    Day day;
    day.start = KQGregorianCalendar::currentCalendar()->startOfDayForDate(KQDate::now());
    // 96 steps of 900 seconds make 86,400 seconds, with each sample ending where the next begins.
    // The quantities repeat 0 to 12 kilocalories, so samples 0, 13 and 26 are zero and the chart
    // gets empty as well as filled bins.
    for (int i = 0; i < 96; ++i) {
        KQDate from = day.start.dateByAddingTimeInterval(900.0 * i);
        day.samples.push_back(_XJActivityStatisticsQuantityInfo::initWithStartDateEndDateQuantity(
            from, from.dateByAddingTimeInterval(900), XJQuantity::quantityWithUnitDoubleValue(XJUnit::kilocalorieUnit(), i % 13)));
        day.minutes.push_back(_XJActivityStatisticsQuantityInfo::initWithStartDateEndDateQuantity(
            from, from.dateByAddingTimeInterval(900), XJQuantity::quantityWithUnitDoubleValue(XJUnit::minuteUnit(), i % 7)));
    }
    // Stand hours carry plain seconds since the reference date, not a date object. Hours 0, 3, 6
    // up to 21 get state 1 and the other sixteen get state 0, the state the active-hours chart
    // draws as a bar.
    for (int h = 0; h < 24; ++h)
        day.stand.push_back(_XJActivityStatisticsStandHourInfo::initWithTimeStampState(
            day.start.timeIntervalSinceReferenceDate() + 3600.0 * h, h % 3 == 0 ? 1 : 0));
    // Three 45-minute workouts start at 07:00, 12:30 and 18:00. The name uses the whole hour, so
    // 12.5 gives "App 12". The three names differ, which makes the source change from one workout
    // to the next.
    for (double hour : {7.0, 12.5, 18.0}) {
        auto source = XJSource::initWithNameBundleIdentifierIsApplication("App " + std::to_string(int(hour)), "com.example.app", true);
        KQDate from = day.start.dateByAddingTimeInterval(hour * 3600);
        day.workouts.push_back(
            _XJActivityStatisticsWorkoutInfo::initWithStartDateEndDateSource(from, from.dateByAddingTimeInterval(2700), source));
    }
    return day;
}

// The day and the chart are made before the loop, so only the regeneration is timed. Handing the
// returned maximum to DoNotOptimize keeps the call from being dropped as unused.
void BM_RegenerateDayChart(benchmark::State& state) {
    Day day = makeDay();
    auto chart = ActivityQuantityChart::initWithStartDateColorsPreferredUnit(day.start, KVUIMetricColors::energyColors(),
                                                                           XJUnit::kilocalorieUnit());
    for (auto _ : state) benchmark::DoNotOptimize(chart->updateGraphDataWorkouts(day.samples, day.workouts));
    // A sample's bin is found by a scan from the first bin.
    double scanned = 0;
    // An index of 5 means six bins were looked at, hence the + 1. With one sample in each of 96
    // bins the average is (1 + 2 + ... + 96) / 96 = 48.5.
    for (const auto& sample : day.samples) scanned += double(chart->_binIndexForDate(sample->startDate()) + 1);
    state.counters["bin_lookups_per_sample"] = scanned / double(day.samples.size());
}
BENCHMARK(BM_RegenerateDayChart);

// Storing the record and making the charts stay outside the timed loop. All four series must be
// set here, because the loop dereferences each optional without a check.
void BM_DayChartsFromCache(benchmark::State& state) {
    Day day = makeDay();
    auto cache = QYActivityChartDataCache::init();
    auto record = QYActivityChartData::init();
    record->setMoveData(day.samples);
    record->setExerciseData(day.samples);
    record->setStandData(day.stand);
    record->setWorkoutData(day.workouts);
    record->setNumberOfActiveMinutes(42);
    cache->cacheChartDataForDateComponents(record, cache->dateComponentsForDate(day.start));
    auto move = ActivityQuantityChart::initWithStartDateColorsPreferredUnit(day.start, KVUIMetricColors::energyColors(),
                                                                          XJUnit::kilocalorieUnit());
    auto exercise = ActivityQuantityChart::initWithStartDateColorsPreferredUnit(day.start, KVUIMetricColors::briskColors(),
                                                                              XJUnit::kilocalorieUnit());
    auto stand = ActivityActiveHoursChart::initWithStartDate(day.start);
    for (auto _ : state) {
        // The key is built from 01:00 while the record was stored from the day's start. Both
        // reduce to the same year, month and day, so the read finds the record. Building the key
        // is part of the measured time.
        auto cached = cache->chartDataForDateComponents(cache->dateComponentsForDate(day.start.dateByAddingTimeInterval(3600)));
        benchmark::DoNotOptimize(move->updateGraphDataWorkouts(*cached->moveData(), *cached->workoutData()));
        benchmark::DoNotOptimize(exercise->updateGraphDataWorkouts(*cached->exerciseData(), *cached->workoutData()));
        stand->updateWithActiveHours(*cached->standData());
    }
}
BENCHMARK(BM_DayChartsFromCache);

// Times a screen's whole life: each pass makes a controller, loads its view, reads the move chart
// and destroys the controller. The cache, store and formatting objects are shared by the passes,
// so their setup is not counted.
void BM_DayScreenMadeAgainFromCache(benchmark::State& state) {
    Day day = makeDay();
    auto cache = QYActivityChartDataCache::init();
    auto record = QYActivityChartData::init();
    record->setMoveData(day.samples);
    record->setExerciseData(day.minutes);
    record->setStandData(day.stand);
    record->setWorkoutData(day.workouts);
    record->setNumberOfActiveMinutes(42);
    // The same date keys the record and opens the screen. The two therefore agree on the day even
    // where a clock change makes 86,400 seconds differ from one calendar day.
    const KQDate past = day.start.dateByAddingTimeInterval(-86400);
    cache->cacheChartDataForDateComponents(record, cache->dateComponentsForDate(past));
    auto store = XJHealthStore::init();
    auto model = KVUIModel::initWithHealthStore(store);
    auto formatting = QYWorkoutFormattingManager::initWithTrevanelFormattingManagerHealthStore(
        KVUIFormattingManager::initWithUnitManager(KVUIUnitManager::initWithHealthStore(store)), store);
    // Set before the first screen is made, since loading a screen may start its queries. The
    // setting belongs to the class and not to a screen, so it is reset after the loop to keep it
    // from reaching a later benchmark.
    KVUIActivityQueriesTesting::setChartAnswer({0, 0, false});
    for (auto _ : state) {
        auto screen = ActivityDayViewController::
            initWithDateModelWorkoutsDataProviderChartDataCacheWorkoutFormattingManagerAchievementsDataProviderBadgeImageFactory(
                past, model, nullptr, cache, formatting, nullptr, nullptr);
        screen->loadViewIfNeeded();
        benchmark::DoNotOptimize(screen->moveCell()->quantityChart()->dataPoints());
    }
    KVUIActivityQueriesTesting::reset();
}
BENCHMARK(BM_DayScreenMadeAgainFromCache);

}  // namespace

