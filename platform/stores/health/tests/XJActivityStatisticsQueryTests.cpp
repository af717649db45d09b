// The store's activity statistics query: move and exercise bins and stand
// hours from the stored samples, and its single answer on bad intervals,
// store failures and a stop.

#include <gtest/gtest.h>

#include "platform/stores/health/XJActivityStatisticsQuery.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Each test saves samples, runs a query built by query(), and drains the queues with runUntilIdle
// before it reads the Answer that the handler filled. Times are hours counted from t0, so at(2.5)
// is 9000 seconds after the start.
class XJActivityStatisticsQueryTest : public KQTestEnvironment {
protected:
    static constexpr double kHour = 3600;
    const KQDate t0 = KQDate(kStartWallTime);
    KQDate at(double hours) const { return t0.dateByAddingTimeInterval(hours * kHour); }
    static KQDateComponents hours(int64_t count) {
        KQDateComponents c;
        c.hour = count;
        return c;
    }

    // The optionals keep "no list" apart from "an empty list", and calls shows both a missing
    // answer and a repeated one.
    struct Answer {
        int calls = 0;
        std::optional<XJActivityQuantityInfoArray> move, exercise;
        std::optional<XJActivityStandHourInfoArray> stand;
        KQErrorRef error;
    };
    // The same interval serves move and exercise. The handler shares ownership of the answer, so
    // it has somewhere to write however long the query keeps it.
    XJActivityStatisticsQueryRef query(double endHours, KQDateComponents interval, std::shared_ptr<Answer> answer) {
        return _XJActivityStatisticsQuery::initWithStartDateEndDateMoveIntervalComponentsExerciseIntervalComponentsInitialResultsHandler(
            t0, at(endHours), interval, interval, [answer](const auto&, auto move, auto exercise, auto stand, KQErrorRef error) {
                ++answer->calls;
                answer->move = std::move(move);
                answer->exercise = std::move(exercise);
                answer->stand = std::move(stand);
                answer->error = std::move(error);
            });
    }
    // Drains the queues before returning, so a query started next doesn't race with the save.
    void save(std::vector<XJObjectRef> objects) {
        store->saveObjectsWithCompletion(std::move(objects), [](bool, KQErrorRef) {});
        runUntilIdle();
    }
    XJObjectRef energy(double kcal, double fromHours, double toHours) const {
        return XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierActiveEnergyBurned),
            XJQuantity::quantityWithUnitDoubleValue(XJUnit::kilocalorieUnit(), kcal), at(fromHours), at(toHours));
    }
    // A stand sample covers one whole hour, starting at `hour`.
    XJObjectRef stood(int64_t state, double hour) const {
        return XJCategorySample::categorySampleWithTypeValueStartDateEndDate(
            XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierOrvaneStandHour), state, at(hour), at(hour + 1));
    }
    static std::vector<double> values(const XJActivityQuantityInfoArray& bins, const std::shared_ptr<const XJUnit>& unit) {
        std::vector<double> out;
        for (const auto& bin : bins) out.push_back(bin->quantityValue()->doubleValueForUnit(*unit));
        return out;
    }

    std::shared_ptr<XJHealthStore> store = XJHealthStore::init();
};

// With one-hour bins over 2.5 hours, the bins are 0 to 1, 1 to 2 and a short one from 2 to 2.5.
// The 30 kcal sample runs from 1.5 to 2.5, half in the second bin and half in the third, so each
// gets 15. The 99 kcal sample starts at hour 5, past the end, and must not show up.
TEST_F(XJActivityStatisticsQueryTest, BinsMoveAndExerciseOverTheRangeAndListsStandHoursInOrder) {
    // Hour 2 is saved before hour 0 on purpose for the order check: the stand list has to come
    // back by time, not in the order of saving.
    save({energy(10, 0, 0.5), energy(30, 1.5, 2.5), energy(99, 5, 6), stood(1, 2), stood(0, 0),
          XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
              XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierOrvaneExerciseTime),
              XJQuantity::quantityWithUnitDoubleValue(XJUnit::minuteUnit(), 7), at(2), at(2.25))});
    auto answer = std::make_shared<Answer>();
    store->executeQuery(query(2.5, hours(1), answer));
    runUntilIdle();
    ASSERT_EQ(answer->calls, 1);
    ASSERT_TRUE(answer->move && answer->exercise && answer->stand) << (answer->error ? answer->error->description() : "");
    EXPECT_EQ(values(*answer->move, XJUnit::kilocalorieUnit()), (std::vector<double>{10, 15, 15})) << "a sample split by its overlap";
    // Bins without samples are still listed, with 0, so positions in the list match the intervals.
    EXPECT_EQ(values(*answer->exercise, XJUnit::minuteUnit()), (std::vector<double>{0, 0, 7}));
    EXPECT_EQ(answer->move->front()->startDate(), t0);
    EXPECT_EQ(answer->move->back()->endDate(), at(2.5)) << "the last bin ends with the range";
    ASSERT_EQ(answer->stand->size(), 2u);
    EXPECT_EQ(answer->stand->at(0)->timeStamp(), t0.timeIntervalSinceReferenceDate());
    EXPECT_EQ(answer->stand->at(0)->state(), 0);
    EXPECT_EQ(answer->stand->at(1)->state(), 1);
}

// An error answer must leave all three lists unset, not empty. A stopped query is the one case
// where the handler must stay silent.
TEST_F(XJActivityStatisticsQueryTest, AnswersOnceWithAnErrorAndNoListsOrNotAtAllOnceStopped) {
    struct Case {
        const char* name;
        KQDateComponents interval;
        KQErrorRef storeFailure;
        bool stop;
        int calls;
        int64_t code;
    };
    const Case cases[] = {
        {"no interval", {}, nullptr, false, 1, XJErrorCodeInvalidArgument},
        {"a negative interval", hours(-1), nullptr, false, 1, XJErrorCodeInvalidArgument},
        {"the store fails", hours(1), XJHealthStoreTesting::databaseInaccessibleError(), false, 1, XJErrorCodeDatabaseInaccessible},
        {"stopped before it answers", hours(1), nullptr, true, 0, 0},
    };
    // Saved before any failure is scripted, and a valid query would have data to return, so the
    // missing lists below come from the case itself.
    save({energy(10, 0, 1)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be set before executeQuery, as it applies to the next query call.
        if (c.storeFailure) XJHealthStoreTesting::failNext(XJStoreCall::Query, c.storeFailure);
        auto answer = std::make_shared<Answer>();
        auto q = query(3, c.interval, answer);
        store->executeQuery(q);
        // Stopping comes before the queues are drained, while the answer is still pending; after
        // runUntilIdle there would be nothing left to hold back.
        if (c.stop) store->stopQuery(q);
        runUntilIdle();
        EXPECT_EQ(answer->calls, c.calls);
        // A silent case has no error to inspect, and the assertion on it would fail.
        if (!c.calls) continue;
        EXPECT_FALSE(answer->move || answer->exercise || answer->stand);
        ASSERT_TRUE(answer->error);
        EXPECT_EQ(answer->error->code(), c.code);
    }
}

}  // namespace
