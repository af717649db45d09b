// The fitness model's day queries: the chart query's bins, stand hours and
// workouts from the store's samples, its scripted errors, late answers and
// stops; the daily total with its updates; the user's first name.

#include <gtest/gtest.h>

#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/fitnessinterface/KVUIActivityQueries.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/fitnessinterface/KVUITesting.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Fixture that resets the kit before each test and places samples by their offset from the start
// of one past day, which the queries then ask for.
class ActivityQueriesTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KVUITesting::reset();
        model = KVUIModel::initWithHealthStore(XJHealthStore::init());
        // Stepping back 86400 s before rounding down to the start of the day lands on the previous
        // day rather than on today, which may have only just begun.
        day = KQGregorianCalendar::currentCalendar()->startOfDayForDate(KQDate::now().dateByAddingTimeInterval(-86400));
    }
    // The offsets from and to are in seconds after the start of the day; a value above 86400 puts
    // the sample on the next day, which the tests use to check the day's upper bound.
    XJSampleRef quantity(const char* identifier, const char* unit, double value, double from, double to, XJSourceRef source = nullptr) {
        XJObject::Common common;
        common.source = std::move(source);
        return XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            XJQuantityType::quantityTypeForIdentifier(identifier), XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString(unit), value),
            day.dateByAddingTimeInterval(from), day.dateByAddingTimeInterval(to), common);
    }
    // Unlike quantity(), this takes its offset in hours, and the sample spans the full 3600 s from
    // there.
    XJSampleRef standHour(double hour, int64_t value) {
        return XJCategorySample::categorySampleWithTypeValueStartDateEndDate(
            XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierOrvaneStandHour), value,
            day.dateByAddingTimeInterval(hour * 3600), day.dateByAddingTimeInterval(hour * 3600 + 3600));
    }
    // What the handler last received. The counter tells no answer from one or several, and the
    // optionals tell a missing series from an empty one.
    struct Answer {
        size_t calls = 0;
        std::optional<KVUIQuantityInfoArray> move, exercise;
        std::optional<KVUIStandHourInfoArray> stand;
        std::optional<KVUIWorkoutInfoArray> workouts;
        KQErrorRef error;
    };
    // Builds the query without running it, so a test can keep the reference and stop it later.
    // Intervals of 900 s cut the 86400 s day into 96 bins. The handler captures the shared answer
    // by value, so a late call still writes to a live object.
    KVUIActivityChartQueryRef chartQuery(std::shared_ptr<Answer> answer) {
        return KVUIModel::activityChartQueryForStartDateEndDateMoveintervalSizeExerciseIntervalSizeHandler(
            day, day.dateByAddingTimeInterval(86400), 900, 900,
            [answer](const KVUIActivityChartQueryRef&, std::optional<KVUIQuantityInfoArray> move, std::optional<KVUIQuantityInfoArray> exercise,
                     std::optional<KVUIStandHourInfoArray> stand, std::optional<KVUIWorkoutInfoArray> workouts, KQErrorRef error) {
                ++answer->calls;
                answer->move = std::move(move);
                answer->exercise = std::move(exercise);
                answer->stand = std::move(stand);
                answer->workouts = std::move(workouts);
                answer->error = std::move(error);
            });
    }
    // The index is not checked, so the caller must first assert the number of bins.
    static double kcal(const KVUIQuantityInfoArray& bins, size_t index) {
        return bins[index]->quantityValue()->doubleValueForUnit(*XJUnit::kilocalorieUnit());
    }

    std::shared_ptr<KVUIModel> model;
    KQDate day;
};

TEST_F(ActivityQueriesTest, ChartQueryBinsTheDaysSamplesAndListsStandHoursAndWorkouts) {
    auto trainer = XJSource::initWithNameBundleIdentifierIsApplication("Trainer", "com.example.trainer", true);
    // Stand hour 14 goes in before hour 9, so the time order expected below cannot come from the
    // order of insertion.
    XJHealthStoreTesting::addObjects({
        quantity(XJQuantityTypeIdentifierActiveEnergyBurned, "kcal", 10, 0, 60),
        quantity(XJQuantityTypeIdentifierActiveEnergyBurned, "kcal", 30, 800, 1100),  // 100 s in bin 0, 200 s in bin 1
        quantity(XJQuantityTypeIdentifierActiveEnergyBurned, "kcal", 99, 86400 + 10, 86400 + 20),  // the next day
        quantity(XJQuantityTypeIdentifierOrvaneExerciseTime, "min", 4, 7200, 7440),
        standHour(14, 1), standHour(9, 0),
        XJWorkout::workoutWithActivityTypeStartDateEndDate(37, day.dateByAddingTimeInterval(3600), day.dateByAddingTimeInterval(5400), {}, {},
                                                            {nullptr, {}, trainer, std::nullopt}),
    });
    auto answer = std::make_shared<Answer>();
    model->executeQuery(chartQuery(answer));
    advance(1);
    ASSERT_EQ(answer->calls, 1u);
    EXPECT_EQ(answer->error, nullptr);
    // These must be assertions that end the test, since the lines below dereference all four
    // series.
    ASSERT_TRUE(answer->move && answer->exercise && answer->stand && answer->workouts);
    ASSERT_EQ(answer->move->size(), 96u);
    // A sample is shared out by time: the 30 kcal over 300 s put 100 s, or 10 kcal, before the 900
    // s boundary and 20 kcal after it. With the other sample's 10 kcal, bin 0 also comes to 20.
    EXPECT_DOUBLE_EQ(kcal(*answer->move, 0), 20);
    EXPECT_DOUBLE_EQ(kcal(*answer->move, 1), 20);
    EXPECT_DOUBLE_EQ(kcal(*answer->move, 95), 0) << "samples of the next day stay out";
    EXPECT_EQ(answer->move->front()->startDate(), day);
    EXPECT_EQ(answer->move->back()->endDate(), day.dateByAddingTimeInterval(86400));
    // The exercise sample starts at 7200 s, and 7200 / 900 = 8; its 240 s end well inside that
    // bin, so all 4 minutes stay together.
    EXPECT_DOUBLE_EQ((*answer->exercise)[8]->quantityValue()->doubleValueForUnit(*XJUnit::minuteUnit()), 4);
    ASSERT_EQ(answer->stand->size(), 2u);
    EXPECT_EQ((*answer->stand)[0]->state(), 0) << "in time order";
    EXPECT_DOUBLE_EQ((*answer->stand)[1]->timeStamp(), day.dateByAddingTimeInterval(14 * 3600).timeIntervalSinceReferenceDate());
    ASSERT_EQ(answer->workouts->size(), 1u);
    EXPECT_EQ(answer->workouts->front()->sourceName(), "Trainer");
}

TEST_F(ActivityQueriesTest, ChartQueriesAnswerScriptedErrorsLateAndNeverAfterAStop) {
    // One scripted run: what the query is told to answer, whether it is stopped at once, how long
    // to wait, and what must have arrived by then.
    struct Case {
        KVUIActivityQueriesTesting::ChartAnswer script;
        bool stopFirst;
        double waitBeforeCheck;
        size_t calls;
        bool error;
    };
    // The second script value acts as a delay in seconds: with 5, nothing has come after 4 s and
    // one answer has come after 6 s. A first value of 1 makes the single run fail, and a false
    // flag means no answer even after 10 s.
    for (const auto& c : {Case{{1, 0, true}, false, 0.5, 1, true}, Case{{0, 5, true}, false, 4, 0, false},
                          Case{{0, 5, true}, false, 6, 1, false}, Case{{0, 5, true}, true, 10, 0, false},
                          Case{{0, 0, false}, false, 10, 0, false}}) {
        // Clears the script and the run counter of the previous case, so that no case depends on
        // the one before it.
        KVUIActivityQueriesTesting::reset();
        KVUIActivityQueriesTesting::setChartAnswer(c.script);
        auto answer = std::make_shared<Answer>();
        auto query = chartQuery(answer);
        model->executeQuery(query);
        // The stop falls inside the 5 s delay, and the 10 s wait outlasts it, so a count of 0
        // means the answer was dropped and not merely late.
        if (c.stopFirst) model->stopQuery(query);
        advance(c.waitBeforeCheck);
        EXPECT_EQ(answer->calls, c.calls) << c.waitBeforeCheck;
        EXPECT_EQ(answer->error != nullptr, c.error);
        if (c.error) {
            EXPECT_FALSE(answer->move) << "no series with an error";
        }
    }
    // Each case reset the counter before its one query, so this 1 belongs to the last case: a
    // query that never answers still counts as run.
    EXPECT_EQ(KVUIActivityQueriesTesting::chartQueryRunCount(), 1u);
    KVUIActivityQueriesTesting::setChartAnswer({2, 0, true});
    for (int run = 0; run < 3; ++run) model->executeQuery(chartQuery(std::make_shared<Answer>()));
    // There was no reset after the loop, so three more runs make 1 + 3 = 4, counted without moving
    // the clock.
    EXPECT_EQ(KVUIActivityQueriesTesting::chartQueryRunCount(), 4u);
}

TEST_F(ActivityQueriesTest, TheDailyTotalSumsOnlyItsDayAndSendsUpdates) {
    const char* basal = XJQuantityTypeIdentifierBasalEnergyBurned;
    XJHealthStoreTesting::addObjects({quantity(basal, "kcal", 600, 3600, 7200), quantity(basal, "kcal", 50, 86400 + 60, 86400 + 120)});
    std::vector<double> sums;
    // The date passed is noon, yet the sample from 3600 to 7200 s must count: the query covers the
    // whole day around the date. The handler holds sums by reference, so it must not be called
    // once this test has returned.
    auto query = KVUIModel::dailyTotalQueryForDateDataTypePredicateSendUpdatesHandler(
        day.dateByAddingTimeInterval(12 * 3600), XJQuantityType::quantityTypeForIdentifier(basal), std::nullopt, true,
        [&](XJStatisticsCollectionRef collection, KQErrorRef error) {
            ASSERT_EQ(error, nullptr);
            auto statistics = collection ? collection->statisticsForDate(day) : nullptr;
            // -1 marks a call without a sum, which could otherwise be mistaken for a total of 0.
            sums.push_back(statistics && statistics->sumQuantity() ? statistics->sumQuantity()->doubleValueForUnit(*XJUnit::kilocalorieUnit()) : -1);
        });
    model->executeQuery(std::static_pointer_cast<XJQuery>(query));
    advance(1);
    // Comparing the whole vector also proves that there was only one call so far, and that the
    // next day's 50 kcal stayed out.
    ASSERT_EQ(sums, (std::vector<double>{600}));
    model->healthStore()->saveObjectWithCompletion(quantity(basal, "kcal", 25, 9000, 9600), nullptr);
    advance(1);
    // Only the latest sum is checked, so the number of updates is left open: 600 + 25 = 625.
    EXPECT_EQ(sums.back(), 625);
    model->stopQuery(std::static_pointer_cast<XJQuery>(query));
    EXPECT_TRUE(query->isStopped());
}

TEST_F(ActivityQueriesTest, TheFirstNameComesFromTheUsersOwnCard) {
    EXPECT_EQ(KVUIUserFirstNameFromOwnContactCard(), std::nullopt);
    auto me = PCMutableContact::initWithIdentifier("me");
    me->setGivenName("Ada");
    PCContactStoreTesting::seedContacts({me});
    EXPECT_EQ(KVUIUserFirstNameFromOwnContactCard(), std::nullopt) << "a card that is not the user's";
    // The identifier must match the seeded card, since this call is what makes that card the
    // user's own.
    PCContactStoreTesting::setMeContact("me");
    EXPECT_EQ(KVUIUserFirstNameFromOwnContactCard(), "Ada");
}

}  // namespace
