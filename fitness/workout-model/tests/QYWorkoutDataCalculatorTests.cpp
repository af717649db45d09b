// The workout data calculator on a seeded store under the virtual clock: the
// cache contract, heart rate and recovery, basal energy, the activity tables,
// series expansion, active time, distance splits and marker segments.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "fitness/workout-model/QYWorkoutDataCalculator.h"
#include "platform/dispatch/KQClock.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/kits/fitnessinterface/KVUITesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/stores/health/XJWorkoutQueries.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using Type = XJWorkoutEventType;

// Each test gets a new store, unit manager and calculator, and lays out its workouts and samples
// in seconds from `start`. The usual pattern is to seed, ask, check that nothing has answered yet,
// run the queue until idle and then check the answer.
class WorkoutDataCalculatorTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        store = XJHealthStore::init();
        units = KVUIUnitManager::initWithHealthStore(store);
        // Fixed units make split lengths independent of the machine's locale: kilometres for
        // running and cycling, metres for swimming.
        units->setUserDistanceUnitForDistanceType(XJUnit::meterUnitWithMetricPrefixKilo(), KVUIDistanceType::WalkingRunning);
        units->setUserDistanceUnitForDistanceType(XJUnit::meterUnitWithMetricPrefixKilo(), KVUIDistanceType::Cycling);
        units->setUserDistanceUnitForDistanceType(XJUnit::meterUnit(), KVUIDistanceType::Swimming);
        calculator = QYWorkoutDataCalculator::initWithHealthStoreUnitManager(store, units);
        // Two hours back leaves room for the workouts used here, and for recovery samples after
        // them, to lie in the past of the virtual clock.
        start = KQDate::now().dateByAddingTimeInterval(-7200);
    }

    // Reads `start` at each call, so a test that moves `start` moves everything it creates
    // afterwards.
    KQDate at(double seconds) const { return start.dateByAddingTimeInterval(seconds); }

    static XJWorkoutEventRef event(Type type, KQDate date, KQDictionary metadata = {}) {
        return XJWorkoutEvent::workoutEventWithTypeStartEnd(type, date, date, std::move(metadata));
    }

    // The workout is stored at once but has no samples linked to it; addToWorkout does that.
    XJWorkoutRef workout(int64_t type, double seconds, std::vector<XJWorkoutEventRef> events = {}, XJWorkout::Totals totals = {},
                         KQDictionary metadata = {}) {
        auto made = XJWorkout::workoutWithActivityTypeStartDateEndDate(type, start, at(seconds), std::move(events), totals,
                                                                       {nullptr, std::move(metadata), nullptr, std::nullopt});
        XJHealthStoreTesting::addObjects({made});
        return made;
    }

    // A `count` above 1 makes a series sample, one that stands for several readings and can be
    // expanded.
    static XJQuantitySampleRef quantity(const char* type, const char* unit, double value, KQDate from, KQDate to, int64_t count = 1) {
        return XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDateCount(
            XJQuantityType::quantityTypeForIdentifier(type), XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString(unit), value),
            from, to, count);
    }
    XJQuantitySampleRef heartRate(double bpm, double from, double to) {
        return quantity(XJQuantityTypeIdentifierHeartRate, "count/min", bpm, at(from), at(to));
    }
    XJQuantitySampleRef meters(const char* type, double value, double from, double to, int64_t count = 1) {
        return quantity(type, "m", value, at(from), at(to), count);
    }

    // Puts samples in the store without tying them to a workout. They can be found by time but do
    // not belong to a workout, which is the difference several tests rely on.
    void seed(std::vector<XJSampleRef> samples) {
        std::vector<XJObjectRef> objects(samples.begin(), samples.end());
        XJHealthStoreTesting::addObjects(objects);
    }
    // Links the samples to the workout and lets the queue finish, so the link is in place before
    // the calculator reads.
    void addToWorkout(const XJWorkoutRef& w, std::vector<XJSampleRef> samples) {
        store->addSamplesToWorkoutCompletion(std::move(samples), w, [](bool, KQErrorRef) {});
        runUntilIdle();
    }

    static KQErrorRef failure() { return KQError::make("test", 9, KQDictionary{{KQLocalizedDescriptionKey, std::string("boom")}}); }
    static double uptime() { return KQClock::now(KQClockKind::Uptime); }
    // Counts the queries run so far. Comparing it before and after a call shows whether the cache
    // answered.
    static size_t queries() { return XJHealthStoreTesting::queriesRun().size(); }

    // The optionals keep two results apart: unset means the read failed or there is no value,
    // while an empty list means the read worked and found nothing.
    struct HeartRate {
        int calls = 0;
        bool onMain = false;
        std::optional<QYSampleList> samples, recovery;
        std::optional<double> average;
        KQErrorRef error;
    };
    // Holds the target by reference, so the HeartRate must stay alive until the queue has run.
    QYWorkoutDataCalculator::HeartRateCompletion record(HeartRate& into) {
        return [&into](std::optional<QYSampleList> s, std::optional<QYSampleList> r, std::optional<double> a, KQErrorRef e) {
            ++into.calls;
            into.onMain = KQQueue::main()->isCurrent();
            into.samples = std::move(s);
            into.recovery = std::move(r);
            into.average = a;
            into.error = e;
        };
    }

    std::shared_ptr<XJHealthStore> store;
    std::shared_ptr<KVUIUnitManager> units;
    std::shared_ptr<QYWorkoutDataCalculator> calculator;
    KQDate start;
};

// Two reads feed one answer: samples in active time, and recovery samples from after the end. The
// second request has to be answered from the cache without a query.
TEST_F(WorkoutDataCalculatorTest, HeartRateReadsActiveTimeAndRecoveryThenAnswersFromCache) {
    // Paused from 600 to 660 s: the sample that starts there does not count.
    auto w = workout(37, 1200, {event(Type::Pause, at(600)), event(Type::Resume, at(660))});
    // One sample before the pause, one inside it, one from the resume on, and one 30 s after the
    // end that counts as recovery.
    seed({heartRate(100, 0, 600), heartRate(200, 610, 620), heartRate(140, 660, 1200), heartRate(90, 1230, 1231)});
    HeartRate first;
    calculator->heartRateDataForWorkoutCompletion(w, record(first));
    EXPECT_EQ(first.calls, 0) << "a miss answers later, on the main queue";
    runUntilIdle();
    ASSERT_EQ(first.calls, 1);
    EXPECT_TRUE(first.onMain);
    ASSERT_TRUE(first.samples);
    ASSERT_EQ(first.samples->size(), 2u);
    // Samples weigh by their length: 100 for 600 s and 140 for 540 s give about 118.9, where a
    // plain mean would give 120.
    EXPECT_NEAR(*first.average, (100 * 600 + 140 * 540) / 1140.0, 1e-9);
    ASSERT_TRUE(first.recovery);
    ASSERT_EQ(first.recovery->size(), 1u);
    EXPECT_EQ(XJHealthStoreTesting::queriesStopped(), std::vector<std::string>{"XJSampleQuery"}) << "stop went to the recovery read";

    size_t before = queries();
    HeartRate second;
    // No run of the queue follows, so a single call here proves that the answer came before the
    // return.
    calculator->heartRateDataForWorkoutCompletion(w, record(second));
    ASSERT_EQ(second.calls, 1) << "a hit answers at once";
    EXPECT_EQ(second.samples->size(), 2u);
    EXPECT_EQ(second.recovery->size(), 1u);
    EXPECT_EQ(second.average, first.average);
    EXPECT_EQ(second.error, nullptr);
    EXPECT_EQ(queries(), before);
}

// Having no samples is a valid result and is cached like any other; otherwise a workout without
// heart rate would be read again on each request.
TEST_F(WorkoutDataCalculatorTest, HeartRateWithoutSamplesCachesTheEmptyListAndZeroAverageStaysUnset) {
    auto none = workout(37, 600);
    HeartRate empty;
    calculator->heartRateDataForWorkoutCompletion(none, record(empty));
    runUntilIdle();
    ASSERT_TRUE(empty.samples);
    EXPECT_TRUE(empty.samples->empty());
    EXPECT_FALSE(empty.average);
    size_t before = queries();
    calculator->heartRateDataForWorkoutCompletion(none, record(empty));
    // The same record is used again, so its count goes from 1 to 2.
    EXPECT_EQ(empty.calls, 2);
    EXPECT_EQ(queries(), before);

    // Same times as the first workout, yet it is read afresh: cached results belong to a workout,
    // not to a time span. The sample is added only now, after the first workout has been read.
    auto zero = workout(37, 600);
    seed({heartRate(0, 10, 20)});
    HeartRate z;
    calculator->heartRateDataForWorkoutCompletion(zero, record(z));
    runUntilIdle();
    ASSERT_TRUE(z.samples);
    EXPECT_EQ(z.samples->size(), 1u);
    // The sample is listed, but an average of 0 is reported as no average.
    EXPECT_FALSE(z.average);
}

// The two reads fail separately. A failed heart-rate read leaves its own cache slot unset and
// keeps the recovery samples, and the request still gets one answer holding both the error and
// what was found.
TEST_F(WorkoutDataCalculatorTest, FailedHeartRateReadKeepsRecoveryAndReadsAgainNextTime) {
    auto w = workout(37, 600);
    seed({heartRate(120, 10, 20), heartRate(95, 620, 621)});
    XJHealthStoreTesting::failNext(XJStoreCall::Query, failure());  // the heart-rate read starts first
    HeartRate failed;
    calculator->heartRateDataForWorkoutCompletion(w, record(failed));
    runUntilIdle();
    ASSERT_EQ(failed.calls, 1);
    EXPECT_FALSE(failed.samples);
    EXPECT_FALSE(failed.average);
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code(), 9);
    ASSERT_TRUE(failed.recovery);
    EXPECT_EQ(failed.recovery->size(), 1u);
    EXPECT_TRUE(log().contains("Error getting heart rate for workout: "));
    auto container = calculator->cacheContainerForWorkout(*w);
    // The unset slot is what makes the next request read again; an empty list here would look like
    // a finished read.
    EXPECT_FALSE(container->heartRateSamples());
    EXPECT_TRUE(container->recoveryHeartRateSamples());

    HeartRate again;
    size_t before = queries();
    calculator->heartRateDataForWorkoutCompletion(w, record(again));
    EXPECT_EQ(again.calls, 0);
    runUntilIdle();
    // The recovery samples are in the cache, but a hit needs both parts, so both are read again.
    EXPECT_EQ(queries(), before + 2) << "both reads run again";
    ASSERT_TRUE(again.samples);
    EXPECT_EQ(again.samples->size(), 1u);
}

// Stored basal samples win over an estimate. The estimate is the rate per second times the
// workout's length, rounded to whole kilocalories, and an error comes out only when neither source
// gives a value.
TEST_F(WorkoutDataCalculatorTest, BasalEnergyPrefersStoredSamplesThenEstimates) {
    struct Answer {
        int calls = 0;
        XJQuantityRef energy;
        KQErrorRef error;
    };
    // Runs the queue before returning, so callers can read the result straight away.
    auto ask = [&](const XJWorkoutRef& w) {
        auto answer = std::make_shared<Answer>();
        calculator->basalEnergyBurnForWorkoutCompletion(w, [answer](XJQuantityRef q, KQErrorRef e) {
            ++answer->calls;
            answer->energy = q;
            answer->error = e;
        });
        runUntilIdle();
        return answer;
    };
    auto kcal = [](const XJQuantityRef& q) { return q->doubleValueForUnit(*XJUnit::kilocalorieUnit()); };
    XJHealthStoreTesting::setBasalRateAnswer(XJBasalRateAnswer{0.0201, nullptr});

    auto stored = workout(37, 600);
    // 4 and 5 kcal fall within the 600 s and add up to 9; the 50 kcal sample starts after the end
    // and is left out.
    seed({quantity(XJQuantityTypeIdentifierBasalEnergyBurned, "kcal", 4, at(10), at(70)),
          quantity(XJQuantityTypeIdentifierBasalEnergyBurned, "kcal", 5, at(100), at(160)),
          quantity(XJQuantityTypeIdentifierBasalEnergyBurned, "kcal", 50, at(700), at(760))});
    auto fromStore = ask(stored);
    ASSERT_TRUE(fromStore->energy);
    EXPECT_DOUBLE_EQ(kcal(fromStore->energy), 9);
    // With stored energy found, the rate is not asked for.
    EXPECT_TRUE(XJHealthStoreTesting::basalRateRequests().empty());
    calculator->basalEnergyBurnForWorkoutCompletion(stored, [](XJQuantityRef q, KQErrorRef) { EXPECT_TRUE(q); });

    // 0.0201 kcal/s for 1800 s is 36.18, rounded to 36; half rounds away from zero.
    start = at(-4000);  // clear of the stored samples
    auto estimated = workout(13, 1800);
    auto estimate = ask(estimated);
    EXPECT_DOUBLE_EQ(kcal(estimate->energy), 36);
    ASSERT_EQ(XJHealthStoreTesting::basalRateRequests().size(), 1u);
    EXPECT_EQ(XJHealthStoreTesting::basalRateRequests()[0], std::make_pair(estimated->endDate(), true));
    XJHealthStoreTesting::setBasalRateAnswer(XJBasalRateAnswer{0.25, nullptr});
    // 0.25 × 10 s = 2.5, which becomes 3.
    EXPECT_DOUBLE_EQ(kcal(ask(workout(13, 10))->energy), 3);

    // Shorter than a second: the stored read refuses, the estimate gives 0 kcal.
    auto brief = XJWorkout::workoutWithActivityTypeStartDateEndDate(37, start, at(0.6));
    auto runsBefore = XJHealthStoreTesting::queriesRun();
    // Counts just this kind of query, since other queries may still run for the brief workout.
    size_t statisticsReads = size_t(std::count(runsBefore.begin(), runsBefore.end(), "XJStatisticsCollectionQuery"));
    auto zero = ask(brief);
    auto runs = XJHealthStoreTesting::queriesRun();
    EXPECT_EQ(size_t(std::count(runs.begin(), runs.end(), "XJStatisticsCollectionQuery")), statisticsReads) << "nothing stored is read";
    ASSERT_TRUE(zero->energy);
    EXPECT_DOUBLE_EQ(kcal(zero->energy), 0);
    // Zero is kept as a real value, distinct from the unset slot of a workout that has not been
    // worked out.
    EXPECT_TRUE(calculator->cacheContainerForWorkout(*brief)->basalEnergy());

    // Neither source has anything now: no samples lie in this workout's time and the rate fails,
    // so its error is passed on.
    XJHealthStoreTesting::setBasalRateAnswer(XJBasalRateAnswer{std::nullopt, failure()});
    auto neither = ask(workout(13, 900));
    EXPECT_FALSE(neither->energy);
    ASSERT_TRUE(neither->error);
    EXPECT_EQ(neither->error->code(), 9);
}

// Pins two choices made from the activity type: which distance type to read, and whether distance
// and pace are supported at all.
TEST_F(WorkoutDataCalculatorTest, ActivityTables) {
    struct Row {
        int64_t type;
        std::string distance;
    } rows[] = {{37, XJQuantityTypeIdentifierDistanceWalkingRunning}, {24, XJQuantityTypeIdentifierDistanceWalkingRunning},
                {46, XJQuantityTypeIdentifierDistanceSwimming},       {71, XJQuantityTypeIdentifierDistanceWheelchair},
                {70, XJQuantityTypeIdentifierDistanceWheelchair},     {35, XJQuantityTypeIdentifierDistanceCycling},
                {13, XJQuantityTypeIdentifierDistanceCycling}};
    for (const auto& row : rows) EXPECT_EQ(QYWorkoutDataCalculator::_distanceTypeIdentifierForActivityType(row.type), row.distance) << row.type;

    XJWorkout::Totals distance;
    distance.totalDistance = XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnit(), 5000);
    // Type 13 qualifies with a total distance when it is not indoors. It fails if indoor or
    // without a distance, while type 71 needs no distance and type 63 fails even with one.
    EXPECT_TRUE(QYWorkoutDataCalculator::_workoutSupportsDistanceAndPace(*workout(13, 60, {}, distance)));
    EXPECT_FALSE(QYWorkoutDataCalculator::_workoutSupportsDistanceAndPace(
        *workout(13, 60, {}, distance, KQDictionary{{std::string(XJMetadataKeyIndoorWorkout), true}})));
    EXPECT_FALSE(QYWorkoutDataCalculator::_workoutSupportsDistanceAndPace(*workout(13, 60)));
    EXPECT_TRUE(QYWorkoutDataCalculator::_workoutSupportsDistanceAndPace(*workout(71, 60)));
    EXPECT_FALSE(QYWorkoutDataCalculator::_workoutSupportsDistanceAndPace(*workout(63, 60, {}, distance)));
}

// Membership decides, not time. The stray sample has the right type and lies within the workout
// but is not linked to it; the cycling sample is linked but has the wrong type. Neither may be
// counted.
TEST_F(WorkoutDataCalculatorTest, DistanceReadTakesOnlyTheWorkoutsOwnSamplesOfItsType) {
    auto run = workout(37, 600);
    auto own = meters(XJQuantityTypeIdentifierDistanceWalkingRunning, 100, 60, 120);
    auto cycling = meters(XJQuantityTypeIdentifierDistanceCycling, 100, 10, 20);
    auto stray = meters(XJQuantityTypeIdentifierDistanceWalkingRunning, 100, 30, 40);
    // The sample from 0 to 60 s is passed last, so finding `own` in second place shows that the
    // result is sorted.
    addToWorkout(run, {own, cycling, meters(XJQuantityTypeIdentifierDistanceWalkingRunning, 50, 0, 60)});
    seed({stray});
    std::optional<QYSampleList> got;
    calculator->distanceSamplesForWorkoutCompletion(run, [&](std::optional<QYSampleList> s, KQErrorRef) { got = s; });
    runUntilIdle();
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), 2u);
    EXPECT_EQ((*got)[1]->UUID(), own->UUID()) << "oldest first";

    auto other = workout(37, 600);
    XJHealthStoreTesting::failNext(XJStoreCall::Query, failure());
    KQErrorRef error;
    calculator->strokeSamplesForWorkoutCompletion(other, [&](std::optional<QYSampleList> s, KQErrorRef e) {
        got = s;
        error = e;
    });
    runUntilIdle();
    // `got` held two samples from the read above, so this shows that the failure really passed an
    // unset list.
    EXPECT_FALSE(got);
    EXPECT_TRUE(error);
    // A failed read is not cached; the next request can try again.
    EXPECT_FALSE(calculator->cacheContainerForWorkout(*other)->strokeSamples());
}

// Pauses cut the workout into active intervals. The predicate admits samples by them, and the
// elapsed time adds up the parts of them that lie between two dates.
TEST_F(WorkoutDataCalculatorTest, ActiveTimePredicateAndElapsedTime) {
    auto paused = workout(37, 600, {event(Type::Pause, at(120)), event(Type::Resume, at(180))});
    auto predicate = calculator->_predicateForActiveTimeIntervalsForWorkout(*paused);
    struct Case {
        double startsAt;
        // The sample's start decides. At 179 s it is still in the pause, though the sample ends at
        // 180; at 180 the resume has begun a new interval.
        bool matches;
    } cases[] = {{0, true}, {119, true}, {130, false}, {179, false}, {180, true}, {599, true}};
    for (const auto& c : cases) EXPECT_EQ(predicate.evaluateWithObject(*heartRate(100, c.startsAt, c.startsAt + 1)), c.matches) << c.startsAt;
    // 60 to 240 s is 180 s, less the 60 s pause.
    EXPECT_DOUBLE_EQ(calculator->_activeWorkoutElapsedTimeFromDateToDateForWorkout(at(60), at(240), *paused), 120);

    // Paused from the first second and never resumed, so there are no active intervals. The
    // predicate must then match nothing; an empty condition that let everything through would
    // count the whole pause.
    auto neverActive = workout(37, 600, {event(Type::Pause, at(0))});
    EXPECT_FALSE(calculator->_predicateForActiveTimeIntervalsForWorkout(*neverActive).evaluateWithObject(*heartRate(100, 10, 11)));
}

// Expansion replaces each series sample with its readings and keeps plain samples as they are. It
// blocks until each series is done or has waited its limit, so one that never finishes costs time
// but not the rest of the result.
TEST_F(WorkoutDataCalculatorTest, SeriesExpansionChainsDatesAndTimesOutPerSeries) {
    auto type = XJQuantityTypeIdentifierDistanceWalkingRunning;
    auto meter = XJUnit::meterUnit();
    auto q = [&](double v) { return XJQuantity::quantityWithUnitDoubleValue(meter, v); };
    // Passed first and expected last, which shows that the output is ordered by time.
    auto plainLate = meters(type, 7, 500, 510);
    auto plainEarly = meters(type, 3, 0, 5);
    auto chained = meters(type, 30, 100, 130, 3);
    auto stuck = meters(type, 20, 200, 220, 2);
    auto stuckToo = meters(type, 20, 300, 320, 2);
    // Scripts one series: its readings, the delay before they arrive, and whether the end is ever
    // signalled.
    auto answer = [](std::vector<std::pair<XJQuantityRef, KQDate>> quantities, double delay, bool done) {
        XJQuantitySeriesAnswer made;
        made.quantities = std::move(quantities);
        made.delaySeconds = delay;
        made.sendsDone = done;
        return made;
    };
    // A reading brings only its end date. Its start is the end of the one before, or the sample's
    // start for the first: 100–105, 105–115 and 115–130.
    XJHealthStoreTesting::setQuantitySeriesAnswer(chained->UUID(), answer({{q(5), at(105)}, {q(10), at(115)}, {q(15), at(130)}}, 0, true));
    // One that never says done, and one that answers after the time-out.
    XJHealthStoreTesting::setQuantitySeriesAnswer(stuck->UUID(), answer({{q(8), at(210)}}, 0, false));
    // Twelve seconds is past the 10 s limit, so the reading at 310 comes too late to be used.
    XJHealthStoreTesting::setQuantitySeriesAnswer(stuckToo->UUID(), answer({{q(9), at(310)}}, 12, true));

    double before = uptime();
    auto out = calculator->_extractAllSamplesFromSeriesInSamplesHealthStore({plainLate, chained, stuck, stuckToo, plainEarly}, store);
    // Two series run into the limit one after the other: 2 × 10 s. The finished series adds
    // nothing.
    EXPECT_NEAR(uptime() - before, 20, 0.01) << "each series waits at most its own 10 s";
    EXPECT_EQ(log().count("[DataCalculator] XJQuantitySeriesSampleQuery timed out"), 2u);
    auto lines = log().linesAtLevel(KQLogLevel::Error);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].category, "default");

    std::vector<std::pair<double, double>> spans;
    std::vector<double> values;
    for (const auto& s : out) {
        spans.emplace_back(s->startDate().timeIntervalSinceDate(start), s->endDate().timeIntervalSinceDate(start));
        values.push_back(s->quantity()->doubleValueForUnit(*meter));
    }
    // The 200–210 reading is kept although its series never said it was done: readings that arrive
    // before the limit count. The late series leaves no entry at all, not even its unexpanded
    // sample.
    EXPECT_EQ(spans, (std::vector<std::pair<double, double>>{{0, 5}, {100, 105}, {105, 115}, {115, 130}, {200, 210}, {500, 510}}));
    EXPECT_EQ(values, (std::vector<double>{3, 5, 10, 15, 8, 7}));
    // The late callback runs long after the expansion has returned, so it must not touch that
    // call's results.
    advance(30);  // the late one delivers now and is dropped
    // It reaches no later expansion either.
    auto again = calculator->_extractAllSamplesFromSeriesInSamplesHealthStore({plainLate, chained, plainEarly}, store);
    values.clear();
    for (const auto& s : again) values.push_back(s->quantity()->doubleValueForUnit(*meter));
    EXPECT_EQ(values, (std::vector<double>{3, 5, 10, 15, 7}));
}

// Splits are cut at whole lengths of the user's unit and cached for that unit. Series are expanded
// for runs but not for swims, which the number and kind of queries show.
TEST_F(WorkoutDataCalculatorTest, SplitsFollowTheUnitAndExpandSeriesOnlyForRunningWalkingAndCycling) {
    auto run = workout(37, 1200);
    // 2,500 m in 1,000 s is 2.5 m/s, so a kilometre takes 400 s and the last split holds the
    // remaining 500 m.
    addToWorkout(run, {meters(XJQuantityTypeIdentifierDistanceWalkingRunning, 2500, 0, 1000, 5)});
    std::optional<QYSplitList> splits;
    int calls = 0;
    auto ask = [&](const XJWorkoutRef& w) {
        calculator->splitsForWorkoutCompletion(w, [&](std::optional<QYSplitList> s, KQErrorRef) {
            ++calls;
            splits = s;
        });
    };
    ask(run);
    runUntilIdle();
    ASSERT_TRUE(splits);
    ASSERT_EQ(splits->size(), 3u);
    EXPECT_DOUBLE_EQ((*splits)[0]->distanceInMeters(), 1000);
    EXPECT_NEAR((*splits)[0]->duration(), 400, 1e-6);
    EXPECT_NEAR((*splits)[2]->distanceInMeters(), 500, 1e-6);
    EXPECT_EQ(XJHealthStoreTesting::queriesRun().back(), "XJQuantitySeriesSampleQuery");

    ask(run);
    EXPECT_EQ(calls, 2) << "same unit: cached";
    // The cached splits were cut by kilometres. With the unit changed they no longer fit, so this
    // request is a miss and answers later.
    units->setUserDistanceUnitForDistanceType(XJUnit::mileUnit(), KVUIDistanceType::WalkingRunning);
    ask(run);
    EXPECT_EQ(calls, 2);
    runUntilIdle();
    EXPECT_EQ(calls, 3);
    EXPECT_NEAR((*splits)[0]->distanceInMeters(), 1609.344, 1e-6);
    // 2,500 m is about 1.55 miles: one full split and a part.
    EXPECT_EQ(splits->size(), 2u);

    auto swim = workout(46, 600);
    // Also a series of five readings, yet one query is enough. Splits of 100 m give 100, 100 and
    // 50.
    addToWorkout(swim, {meters(XJQuantityTypeIdentifierDistanceSwimming, 250, 0, 250, 5)});
    size_t before = queries();
    ask(swim);
    runUntilIdle();
    EXPECT_EQ(queries(), before + 1) << "swims do not expand series";
    ASSERT_EQ(splits->size(), 3u);
    EXPECT_DOUBLE_EQ((*splits)[0]->distanceInMeters(), 100);

    auto failed = workout(37, 600);
    XJHealthStoreTesting::failNext(XJStoreCall::Query, failure());
    ask(failed);
    runUntilIdle();
    EXPECT_FALSE(splits);
    // As with the other reads, an error leaves the slot unset.
    EXPECT_FALSE(calculator->cacheContainerForWorkout(*failed)->splits());
}

// User markers cut a workout into segments. A marker counts only if it lies at least half a second
// after the previous cut or the start and falls before the end. With no valid marker there are no
// segments, not one that spans the whole workout.
TEST_F(WorkoutDataCalculatorTest, SegmentsCutAtUserMarkersByTheHalfSecondRule) {
    // Subtype 2 does not cut; subtype 1 does, and so does a marker with no subtype.
    KQDictionary lap{{std::string(KVUIPrivateMetadataKeyMarkerEventSubtype), int64_t(2)}};
    KQDictionary user{{std::string(KVUIPrivateMetadataKeyMarkerEventSubtype), int64_t(1)}};
    struct Case {
        const char* name;
        std::vector<XJWorkoutEventRef> events;
        size_t segments;
    } cases[] = {
        {"no markers", {}, 0},
        {"at the start", {event(Type::Marker, at(0.4))}, 0},
        {"0.4 s apart", {event(Type::Marker, at(300)), event(Type::Marker, at(300.4))}, 2},
        {"0.5 s apart", {event(Type::Marker, at(300)), event(Type::Marker, at(300.5))}, 3},
        {"other subtype and type", {event(Type::Marker, at(200), lap), event(Type::Lap, at(250)), event(Type::Marker, at(300), user)}, 2},
        {"after the end", {event(Type::Marker, at(300)), event(Type::Marker, at(900))}, 2},
    };
    for (const auto& c : cases) {
        auto w = workout(63, 600, c.events);
        std::optional<QYSegmentList> got;
        int calls = 0;
        calculator->segmentsForWorkoutCompletion(w, [&](std::optional<QYSegmentList> s, KQErrorRef) {
            ++calls;
            got = s;
        });
        if (c.events.empty()) {
            EXPECT_EQ(calls, 1) << "no markers answers at once";
        }
        runUntilIdle();
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(got->size(), c.segments) << c.name;
        for (const auto& s : *got) EXPECT_FALSE(s->endDate() < s->startDate()) << c.name;
        // Checked for the cases without segments too: an empty result is also cached.
        EXPECT_TRUE(calculator->cacheContainerForWorkout(*w)->segments()) << c.name;
    }
}

// Activities without distance support get active energy per segment and those with it get
// distance; the other value stays unset. Only samples linked to the workout count.
TEST_F(WorkoutDataCalculatorTest, SegmentValuesEnergyWithoutDistanceSupportDistanceWithIt) {
    auto interval = workout(63, 600, {event(Type::Marker, at(300)), event(Type::Pause, at(400)), event(Type::Resume, at(460))});
    addToWorkout(interval, {quantity(XJQuantityTypeIdentifierActiveEnergyBurned, "kcal", 10, at(10), at(20)),
                            quantity(XJQuantityTypeIdentifierActiveEnergyBurned, "kcal", 6, at(350), at(360))});
    // Lies in the first segment's time but is not linked, so its 99 kcal must not appear.
    seed({quantity(XJQuantityTypeIdentifierActiveEnergyBurned, "kcal", 99, at(30), at(40))});
    std::optional<QYSegmentList> got;
    calculator->segmentsForWorkoutCompletion(interval, [&](std::optional<QYSegmentList> s, KQErrorRef) { got = s; });
    runUntilIdle();
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), 2u);
    EXPECT_DOUBLE_EQ((*got)[0]->activeEnergy()->doubleValueForUnit(*XJUnit::kilocalorieUnit()), 10);
    EXPECT_DOUBLE_EQ((*got)[1]->activeEnergy()->doubleValueForUnit(*XJUnit::kilocalorieUnit()), 6);
    EXPECT_FALSE((*got)[0]->distance());
    // The second segment runs from 300 to 600 s and contains the pause from 400 to 460: 300 − 60 =
    // 240.
    EXPECT_DOUBLE_EQ((*got)[1]->elapsedTime(), 240) << "the pause does not count";

    auto run = workout(37, 600, {event(Type::Marker, at(200))});
    // One sample covers both segments and is shared out by time: 200 of 600 s gives 200 m, the
    // other 400 s give 400 m.
    addToWorkout(run, {meters(XJQuantityTypeIdentifierDistanceWalkingRunning, 600, 0, 600)});
    calculator->segmentsForWorkoutCompletion(run, [&](std::optional<QYSegmentList> s, KQErrorRef) { got = s; });
    runUntilIdle();
    ASSERT_EQ(got->size(), 2u);
    EXPECT_NEAR((*got)[0]->distance()->doubleValueForUnit(*XJUnit::meterUnit()), 200, 1e-9);
    EXPECT_NEAR((*got)[1]->distance()->doubleValueForUnit(*XJUnit::meterUnit()), 400, 1e-9);
    EXPECT_FALSE((*got)[0]->activeEnergy());
}

// Segments are worth showing without their values. They are handed out when the value read takes
// too long or fails, the failure comes along as an error, and values that arrive after the answer
// are ignored.
TEST_F(WorkoutDataCalculatorTest, SegmentReadErrorComesWithTheSegmentsAndLateValuesAreDropped) {
    auto run = workout(37, 600, {event(Type::Marker, at(200))});
    // Keeps the read open so that the wait runs out.
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Query, XJCallAnswer::Hold);
    std::optional<QYSegmentList> got;
    int calls = 0;
    calculator->segmentsForWorkoutCompletion(run, [&](std::optional<QYSegmentList> s, KQErrorRef) {
        ++calls;
        got = s;
    });
    advance(21);
    runUntilIdle();
    ASSERT_EQ(calls, 1) << "answers after the 20 s wait";
    ASSERT_EQ(got->size(), 2u);
    // The read finishes only now. The caller already holds these segments, so filling in a
    // distance would change them behind its back.
    XJHealthStoreTesting::releaseHeld(XJStoreCall::Query);
    runUntilIdle();
    EXPECT_FALSE((*got)[0]->distance());

    auto other = workout(37, 600, {event(Type::Marker, at(200))});
    // Ends the hold; otherwise the next read would also run into the wait rather than fail.
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Query, XJCallAnswer::AtOnce);
    XJHealthStoreTesting::failNext(XJStoreCall::Query, failure());
    KQErrorRef error;
    calculator->segmentsForWorkoutCompletion(other, [&](std::optional<QYSegmentList> s, KQErrorRef e) {
        got = s;
        error = e;
    });
    runUntilIdle();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->size(), 2u);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 9);
    // Unlike splits, segments are cached even when their values could not be read.
    EXPECT_TRUE(calculator->cacheContainerForWorkout(*other)->segments());
}

TEST_F(WorkoutDataCalculatorTest, SegmentFormattedValuesAndFakeMarkers) {
    auto segment = QYWorkoutSegment::init();
    struct Case {
        // At most two decimals and no trailing zeros: 1.23456 becomes 1.23 and 2 stays 2.
        double kilometres;
        std::string text;
    } cases[] = {{1.23456, "1.23"}, {2, "2"}};
    for (const auto& c : cases) {
        segment->setDistance(XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnitWithMetricPrefixKilo(), c.kilometres));
        EXPECT_EQ(segment->formattedDistanceValueForUnit(*XJUnit::meterUnitWithMetricPrefixKilo()), c.text);
    }
    // A segment without a distance formats as zero rather than failing on the null quantity.
    EXPECT_EQ(QYWorkoutSegment::init()->formattedDistanceValueForUnit(*XJUnit::meterUnit()), "0");

    auto w = workout(63, 900);
    // Test markers divide a workout into thirds: 900 s gives cuts at 300 and 600.
    auto markers = calculator->_testMarkersForWorkout(*w);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0]->startDate(), at(300));
    EXPECT_EQ(markers[1]->startDate(), at(600));
    // Set before the request, as the workout has no markers of its own and a result without
    // segments would be cached.
    calculator->setShouldUseFakeSegmentMarkers(true);
    std::optional<QYSegmentList> got;
    calculator->segmentsForWorkoutCompletion(w, [&](std::optional<QYSegmentList> s, KQErrorRef) { got = s; });
    runUntilIdle();
    EXPECT_EQ(got->size(), 3u);
}

// Pace format 0 is the cycling speed; a segment wholly inside a pause is timed by its span.
TEST_F(WorkoutDataCalculatorTest, SegmentPaceGoesThroughTheLocalisedPaceWithItsDuration) {
    auto manager = KVUIFormattingManager::initWithUnitManager(units);
    auto segment = QYWorkoutSegment::init();
    segment->setStartDate(at(0));
    segment->setEndDate(at(1800));
    segment->setDistance(XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnitWithMetricPrefixKilo(), 10));
    struct Case {
        double elapsed;
        int64_t paceFormat;
        double duration;
    } cases[] = {{1200, 0, 1200}, {1200, 1, 1200}, {0, 0, 1800}, {1e-17, 1, 1800}};
    for (const auto& c : cases) {
        segment->setElapsedTime(c.elapsed);
        // Makes a journal entry of its own, so it has to run before the count is taken.
        const auto expected = manager->localizedPaceStringWithDistanceOverDurationPaceFormat(segment->distance(), c.duration, c.paceFormat);
        const size_t before = KVUITesting::formattingCalls().size();
        EXPECT_EQ(segment->formattedPaceUsingFormatTypeFormattingManager(c.paceFormat, *manager), expected) << c.paceFormat;
        auto calls = KVUITesting::formattingCalls();
        // Guards the index used on the next line.
        ASSERT_GT(calls.size(), before);
        EXPECT_EQ(calls[before].name, "localizedPaceStringWithDistance:overDuration:paceFormat:");
    }
    segment->setElapsedTime(1200);
    // 10 km in 1,200 s is 30 km/h.
    EXPECT_EQ(segment->formattedPaceUsingFormatTypeFormattingManager(0, *manager), "30.0");
}

// Two limits of the cache. It holds a hundred workouts and lets the oldest go, and a read that
// ends after its calculator has been destroyed still answers but does not bring an evicted entry
// back.
TEST_F(WorkoutDataCalculatorTest, CacheEvictsBeyondAHundredAndAnswersAfterTheCalculatorIsGoneAreNotCached) {
    EXPECT_FALSE(calculator->cache()->evictsObjectsWithDiscardedContent());
    std::vector<XJWorkoutRef> workouts;
    for (int i = 0; i < 101; ++i) {
        // Not added to the store: asking for a container needs only the workout itself.
        workouts.push_back(XJWorkout::workoutWithActivityTypeStartDateEndDate(37, start, at(60)));
        calculator->cacheContainerForWorkout(*workouts.back());
    }
    EXPECT_EQ(calculator->cache()->count(), 100u);
    EXPECT_FALSE(calculator->cache()->contains(workouts[0]->UUID()));

    auto w = workout(37, 600);
    auto cache = calculator->cache();
    // Kept here so that the container can still be inspected once the cache has let it go.
    auto container = calculator->cacheContainerForWorkout(*w);
    std::optional<QYSampleList> got;
    calculator->distanceSamplesForWorkoutCompletion(w, [&](std::optional<QYSampleList> s, KQErrorRef) { got = s; });
    // Destroyed with the read under way; the completion must not depend on the calculator still
    // being there.
    calculator.reset();
    cache->removeObjectForKey(w->UUID());  // evicted meanwhile
    runUntilIdle();
    ASSERT_TRUE(got);
    EXPECT_TRUE(container->distanceSamples()) << "written to the container";
    EXPECT_FALSE(cache->contains(w->UUID())) << "but not saved";
}

// ---- swims

class SwimmingCalculatorTest : public WorkoutDataCalculatorTest {
protected:
    static KQDictionary styled(int64_t style) { return KQDictionary{{std::string(XJMetadataKeySwimmingStrokeStyle), style}}; }
    // Without a style the sample carries no style key at all, which differs from a style of 0.
    XJQuantitySampleRef strokes(double count, double from, double to, std::optional<int64_t> style) {
        return XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierSwimmingStrokeCount),
            XJQuantity::quantityWithUnitDoubleValue(XJUnit::countUnit(), count), at(from), at(to),
            {nullptr, style ? styled(*style) : KQDictionary{}, nullptr, std::nullopt});
    }
    XJQuantitySampleRef swum(double m, double from, double to) { return meters(XJQuantityTypeIdentifierDistanceSwimming, m, from, to); }
    static KQDictionary pool(double lapMeters) {
        return KQDictionary{{std::string(XJMetadataKeyLapLength), XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnit(), lapMeters)},
                            {std::string(XJMetadataKeySwimmingLocationType), int64_t(1)}};
    }
    static KQDictionary openWater() { return KQDictionary{{std::string(XJMetadataKeySwimmingLocationType), int64_t(2)}}; }
    // Quantities are held by pointer, so they are turned into plain metres to be compared by
    // value.
    static std::map<int64_t, double> inMeters(const QYDistanceByStrokeStyle& distances) {
        std::map<int64_t, double> out;
        for (const auto& [style, q] : distances) out[style] = q->doubleValueForUnit(*XJUnit::meterUnit());
        return out;
    }
    // Takes a pointer to any of the calculator's requests with this completion shape, runs it to
    // the end and returns its result. It expects no error, so it does not suit requests meant to
    // fail.
    template <class T>
    std::optional<T> answer(void (QYWorkoutDataCalculator::*op)(const XJWorkoutRef&, std::function<void(std::optional<T>, KQErrorRef)>),
                            const XJWorkoutRef& w, int* synchronous = nullptr) {
        std::optional<T> got;
        bool called = false;
        ((*calculator).*op)(w, [&](std::optional<T> r, KQErrorRef e) {
            EXPECT_EQ(e, nullptr);
            got = std::move(r);
            called = true;
        });
        // Read before the queue runs, so it is 1 only if the completion was called inside the
        // request.
        if (synchronous) *synchronous = called;
        runUntilIdle();
        EXPECT_TRUE(called);
        return got;
    }
};

// In a pool each lap event is worth one lap length, credited to the event's style. The pool and
// open-water requests share one cache slot, so whichever runs first fixes what the other returns
// for that workout.
TEST_F(SwimmingCalculatorTest, PoolDistancePerStyleFromLapsAndOneSlotForPoolAndOpenWater) {
    std::vector<XJWorkoutEventRef> laps;
    for (int i = 0; i < 8; ++i) laps.push_back(event(Type::Lap, at(30 * i), styled(i < 6 ? 2 : 4)));
    laps.push_back(event(Type::Lap, at(300)));  // no style
    auto swim = workout(46, 600, laps, {}, pool(25));
    auto distances = answer(&QYWorkoutDataCalculator::swimDistanceByStrokeStyleForWorkoutCompletion, swim);
    ASSERT_TRUE(distances);
    // Six laps of style 2 and two of style 4 at 25 m each; the ninth has no style and is credited
    // to none.
    EXPECT_EQ(inMeters(*distances), (std::map<int64_t, double>{{2, 150}, {4, 50}}));
    int synchronous = 0;
    auto shared = answer(&QYWorkoutDataCalculator::openWaterSwimDistanceByStrokeStyleForWorkoutCompletion, swim, &synchronous);
    EXPECT_TRUE(synchronous);
    EXPECT_EQ(inMeters(*shared), inMeters(*distances));

    auto noLength = workout(46, 600, laps, {}, KQDictionary{});
    // With no lap length a distance cannot be worked out, and the answer is an empty map rather
    // than an unset one.
    EXPECT_TRUE(answer(&QYWorkoutDataCalculator::swimDistanceByStrokeStyleForWorkoutCompletion, noLength)->empty());
}

// In open water the n-th stroke sample gives its style to the n-th distance sample.
TEST_F(SwimmingCalculatorTest, OpenWaterPairsByIndexAndStopsAtTheFirstUnstyledStroke) {
    auto threeStrokes = workout(46, 600, {}, {}, openWater());
    // Three stroke samples but two distances: the third has no partner and adds nothing.
    addToWorkout(threeStrokes, {strokes(10, 0, 60, 2), strokes(10, 60, 120, 3), strokes(10, 120, 180, 2), swum(100, 0, 60), swum(80, 60, 120)});
    EXPECT_EQ(inMeters(*answer(&QYWorkoutDataCalculator::openWaterSwimDistanceByStrokeStyleForWorkoutCompletion, threeStrokes)),
              (std::map<int64_t, double>{{2, 100}, {3, 80}}));
    EXPECT_TRUE(log().contains("Stroke samples: "));

    auto unstyled = workout(46, 600, {}, {}, openWater());
    // Pairing ends at the second stroke sample, which has no style. Skipping just that pair would
    // have added the third one's 70 m and given 170 for style 2.
    addToWorkout(unstyled, {strokes(10, 0, 60, 2), strokes(10, 60, 120, std::nullopt), strokes(10, 120, 180, 2), swum(100, 0, 60),
                            swum(80, 60, 120), swum(70, 120, 180)});
    EXPECT_EQ(inMeters(*answer(&QYWorkoutDataCalculator::openWaterSwimDistanceByStrokeStyleForWorkoutCompletion, unstyled)),
              (std::map<int64_t, double>{{2, 100}}));
}

// Segment events bound the sets, and the gap up to the next set counts as rest. A sample goes to
// the first set it overlaps and is then used up, so strokes that span a rest are not counted
// twice.
TEST_F(SwimmingCalculatorTest, SetsFromSegmentEventsWithRestsAndEachSampleCountedOnce) {
    KQDictionary notASet{{std::string(KVUIPrivateMetadataKeySegmentEventSubtype), int64_t(1)}};
    auto swim = workout(46, 600, {XJWorkoutEvent::workoutEventWithTypeStartEnd(Type::Segment, at(0), at(100)),
                                  XJWorkoutEvent::workoutEventWithTypeStartEnd(Type::Segment, at(50), at(60), notASet),
                                  XJWorkoutEvent::workoutEventWithTypeStartEnd(Type::Segment, at(130), at(200))},
                        {}, pool(25));
    // The 90-140 stroke sample overlaps both sets; the one ending at 130 only touches the second.
    addToWorkout(swim, {strokes(10.4, 0, 50, 2), strokes(10.2, 90, 140, 2), strokes(7, 120, 130, 5), strokes(20, 150, 200, 3),
                        swum(50, 0, 50), swum(25, 150, 175)});
    auto sets = answer(&QYWorkoutDataCalculator::swimmingSetsForWorkoutCompletion, swim);
    ASSERT_TRUE(sets);
    ASSERT_EQ(sets->size(), 2u);
    const auto& first = *(*sets)[0];
    // Rounding comes after the sum: 20.6 gives 21, while rounding each sample first would give 20.
    EXPECT_EQ(first.strokeCount(), 21) << "10.4 + 10.2, rounded";
    EXPECT_DOUBLE_EQ(first.distance()->doubleValueForUnit(*XJUnit::meterUnit()), 50);
    // From the first set's end at 100 to the next one's start at 130; the last set has no next one
    // and so no rest.
    EXPECT_DOUBLE_EQ(first._restingDuration(), 30);
    EXPECT_EQ(first.dominantStrokeStyle(), 2);
    const auto& last = *(*sets)[1];
    EXPECT_EQ(last.strokeCount(), 20);
    EXPECT_DOUBLE_EQ(last._activeDuration(), 70);
    EXPECT_DOUBLE_EQ(last._restingDuration(), 0);
    EXPECT_EQ(last.dominantStrokeStyle(), 3);

    EXPECT_TRUE(answer(&QYWorkoutDataCalculator::swimmingSetsForWorkoutCompletion, workout(46, 60))->empty());
}

// The style is decided by the number of samples, not by strokes. One sample of another style is
// outvoted at 3 to 1, but two of them change the result to 1 even at 18 to 2, as does a tie of one
// each.
TEST_F(SwimmingCalculatorTest, DominantStrokeStyle) {
    struct Case {
        int freestyle, other;
        int64_t style;
    } cases[] = {{0, 0, 0}, {4, 0, 2}, {3, 1, 2}, {4, 1, 2}, {1, 1, 1}, {12, 2, 1}, {10, 1, 2}, {18, 2, 1}, {19, 1, 2}};
    for (const auto& c : cases) {
        // Each list opens with an unstyled sample. The first case shows that it alone gives 0; in
        // the others it does not stop a style from being chosen.
        QYSampleList samples{strokes(5, 0, 1, std::nullopt)};
        for (int i = 0; i < c.freestyle; ++i) samples.push_back(strokes(5, 0, 1, 2));
        for (int i = 0; i < c.other; ++i) samples.push_back(strokes(5, 0, 1, 5));
        EXPECT_EQ(QYWorkoutDataCalculator::_queue_strokeStyleForStrokeSamples(samples), c.style) << c.freestyle << " / " << c.other;
    }
}

// Each call continues the last split until it is full, then opens new ones, sharing time and
// strokes in proportion to distance. The list is therefore both input and output, and pieces must
// be added in the order they were swum.
TEST_F(SwimmingCalculatorTest, SplitUpdateSharesDistanceTimeAndStrokes) {
    auto fields = [](const QYSwimmingSplitList& splits) {
        std::vector<std::tuple<double, double, int64_t>> out;
        for (const auto& s : splits) out.emplace_back(s->distanceInUserUnit(), s->duration(), s->strokeCount());
        return out;
    };
    QYSwimmingSplitList splits;
    QYWorkoutDataCalculator::_updateSplitsWithDistanceDurationStrokeCountSplitDelimiterInUserUnit(splits, 250, 250, 100, 100);
    // 100 of 250 m takes 100 of the 250 s and 40 of the 100 strokes; the last 50 m get 50 s and 20
    // strokes.
    EXPECT_EQ(fields(splits), (std::vector<std::tuple<double, double, int64_t>>{{100, 100, 40}, {100, 100, 40}, {50, 50, 20}}));
    // Scaled up as if the half split went on to 100 m: 20 strokes become 40 and 50 s become 100.
    EXPECT_EQ(splits.back()->strokeCountScaledToFillSplit(), 40);
    EXPECT_DOUBLE_EQ(splits.back()->durationScaledToFillSplit(), 100);

    // Ending on a boundary leaves no remainder split; the rest after it joins the full split.
    QYSwimmingSplitList exact;
    QYWorkoutDataCalculator::_updateSplitsWithDistanceDurationStrokeCountSplitDelimiterInUserUnit(exact, 200, 200, 80, 100);
    // No distance, just 30 s of rest. It lengthens the full split to 130 s instead of opening an
    // empty one.
    QYWorkoutDataCalculator::_updateSplitsWithDistanceDurationStrokeCountSplitDelimiterInUserUnit(exact, 0, 30, 0, 100);
    EXPECT_EQ(fields(exact), (std::vector<std::tuple<double, double, int64_t>>{{100, 100, 40}, {100, 130, 40}}));

    QYSwimmingSplitList pieces;
    for (int i = 0; i < 3; ++i) QYWorkoutDataCalculator::_updateSplitsWithDistanceDurationStrokeCountSplitDelimiterInUserUnit(pieces, 40, 40, 15, 100);
    // The third piece is cut in half at 100 m and its 15 strokes as 7 and 8: 15 + 15 + 7 = 37,
    // then 8. All 45 strokes are kept.
    EXPECT_EQ(fields(pieces), (std::vector<std::tuple<double, double, int64_t>>{{100, 100, 37}, {20, 20, 8}}));

    // A split with no distance has no scale factor, so the scaled values are 0 and the pace is a
    // dash rather than a division by zero.
    auto empty = QYWorkoutSwimmingSplit::initWithSplitDelimiterDistanceDistanceInUserUnitStrokeCountDuration(100, 0, 12, 30);
    EXPECT_EQ(empty->strokeCountScaledToFillSplit(), 0);
    EXPECT_EQ(empty->durationScaledToFillSplit(), 0);
    EXPECT_EQ(empty->formattedPaceWithFormattingManager(*KVUIFormattingManager::initWithUnitManager(units)), "--");
}

// Swims are split at several lengths at once, and the result is keyed by split length. Distance
// and stroke samples must pair up one to one: a pool swim that breaks this gets no splits, while
// open water has its strokes rebuilt to fit.
TEST_F(SwimmingCalculatorTest, SplitsPerLengthSkipPausesAndHandleCountMismatches) {
    // Two 50 m lengths with a two-minute pause between them, 20 s lead-in.
    auto swim = workout(46, 300, {event(Type::Pause, at(80)), event(Type::Resume, at(200))}, {}, pool(50));
    addToWorkout(swim, {swum(50, 20, 80), swum(50, 200, 260), strokes(30, 20, 80, 2), strokes(34, 200, 260, 2)});
    auto splits = answer(&QYWorkoutDataCalculator::swimmingSplitsForWorkoutCompletion, swim);
    ASSERT_TRUE(splits);
    ASSERT_EQ(splits->size(), 3u);
    const auto& hundreds = splits->at(100);
    ASSERT_EQ(hundreds.size(), 1u);
    // Time outside the samples belongs to the swim too, so the 20 s before the first length and
    // the 40 s after the last are counted.
    EXPECT_DOUBLE_EQ(hundreds[0]->duration(), 180) << "20 lead-in + 60 + 60 + 40 tail, the pause left out";
    EXPECT_EQ(hundreds[0]->strokeCount(), 64);
    // The same 100 m, cut at 25.
    EXPECT_EQ(splits->at(25).size(), 4u);

    auto mismatched = workout(46, 300, {}, {}, pool(50));
    // Two lengths but one stroke sample: there is no telling which length the strokes belong to.
    addToWorkout(mismatched, {swum(50, 20, 80), swum(50, 100, 160), strokes(30, 20, 80, 2)});
    EXPECT_TRUE(answer(&QYWorkoutDataCalculator::swimmingSplitsForWorkoutCompletion, mismatched)->empty());
    EXPECT_TRUE(log().containsLine("Differing count of distance and stroke count samples found! Bailing out of splits calculation."));

    auto open = workout(46, 300, {}, {}, openWater());
    // The strokes end at 58 s and the first distance at 60, so matching does not need equal times.
    addToWorkout(open, {swum(50, 0, 60), swum(50, 60, 120), strokes(30, 0, 58, 2)});
    auto rebuilt = answer(&QYWorkoutDataCalculator::swimmingSplitsForWorkoutCompletion, open);
    ASSERT_EQ(rebuilt->at(50).size(), 2u);
    EXPECT_EQ(rebuilt->at(50)[0]->strokeCount(), 30);
    EXPECT_EQ(rebuilt->at(50)[1]->strokeCount(), 0) << "an empty stroke sample stands in";

    // No samples at all also gives an empty map, not an unset one.
    EXPECT_TRUE(answer(&QYWorkoutDataCalculator::swimmingSplitsForWorkoutCompletion, workout(46, 300, {}, {}, pool(50)))->empty());
}

}  // namespace
