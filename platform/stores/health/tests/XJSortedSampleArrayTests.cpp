// The sorted sample array, the scripted anchored batches of the test face,
// the private deletion's options, source revisions and activity-cache days.

#include <gtest/gtest.h>

#include "platform/intl/KQIntlTesting.h"
#include "platform/stores/health/XJAnchoredObjectQueryManager.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJSortedSampleArray.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Fixture of workouts that last 60 seconds and are told apart by their end, in seconds since the
// reference date. The tests on sorting compare those ends as plain numbers.
class XJSortedSamplesTest : public KQTestEnvironment {
protected:
    static XJSampleRef at(double end) {
        return XJWorkout::workoutWithActivityTypeStartDateEndDate(37, KQDate(end - 60), KQDate(end));
    }
    static std::vector<double> ends(const XJSortedSampleArray& array) {
        std::vector<double> out;
        for (const auto& s : array.allSamples()) out.push_back(s->endDate().timeIntervalSinceReferenceDate());
        return out;
    }
};

TEST_F(XJSortedSamplesTest, InsertsMergeInOrderAndIgnoreHeldUUIDs) {
    auto array = XJSortedSampleArray::init();
    array->setSortDescriptor({XJSampleSortIdentifierEndDate, false});
    auto a = at(100), b = at(300), c = at(200);
    EXPECT_TRUE(array->insertSamples({a, b}));
    // One new sample is enough for true: c goes in between b and a, while a is passed over because
    // its UUID is held.
    EXPECT_TRUE(array->insertSamples({c, a}));
    EXPECT_FALSE(array->insertSamples({b}));
    EXPECT_EQ(ends(*array), (std::vector<double>{300, 200, 100}));
    std::vector<double> reversed;
    // The last argument walks the array from its end, so the descending array reads 100, 200, 300.
    array->enumerateSamplesUsingBlock([&](const XJSampleRef& s, size_t, bool&) { reversed.push_back(s->endDate().timeIntervalSinceReferenceDate()); },
                                      true);
    EXPECT_EQ(reversed, (std::vector<double>{100, 200, 300}));

    // One held UUID is enough for true and the unknown one is ignored. The second call finds c
    // already gone and answers false.
    EXPECT_TRUE(array->removeSamplesWithUUIDs({c->UUID(), KQUUID::random()}));
    EXPECT_FALSE(array->removeSamplesWithUUIDs({c->UUID()}));
    // With c gone the array is 300, 100, so index 0 is b and 100 remains.
    array->removeSampleAtIndex(0);
    EXPECT_EQ(ends(*array), std::vector<double>{100});
    // A removed UUID may come back.
    EXPECT_TRUE(array->insertSamples({b}));
    array->setSortDescriptor({XJSampleSortIdentifierEndDate, true});
    EXPECT_EQ(ends(*array), (std::vector<double>{100, 300}));
    array->removeAllSamples();
    EXPECT_EQ(array->count(), 0u);
    // a goes in again, which shows that clearing the array also forgets the UUIDs it held.
    EXPECT_TRUE(array->insertSamples({a}));
}

TEST_F(XJSortedSamplesTest, ScriptedBatchesReachRunningQueriesOnlyOnTheirQueue) {
    auto store = XJHealthStore::init();
    // The store is told never to answer queries itself, so what reaches the handler comes from the
    // scripted batches.
    XJHealthStoreTesting::setCallAnswer(XJStoreCall::Query, XJCallAnswer::Never);
    std::vector<size_t> seen;
    // Starts as true so that the later check fails if the handler never ran.
    bool onMain = true;
    auto query = XJAnchoredObjectQuery::initWithTypePredicateAnchorLimitResultsHandler(
        XJWorkoutType::workoutType(), std::nullopt, std::nullopt, 0,
        [&](const auto&, std::optional<std::vector<XJSampleRef>> samples, auto, auto, KQErrorRef) {
            // 99 stands for absent samples, which sets a failure apart from an empty batch of size
            // 0.
            seen.push_back(samples ? samples->size() : 99);
            onMain = KQQueue::main()->isCurrent();
        });
    auto manager = _XJAnchoredObjectQueryManager::initWithHealthStore(store);
    manager->executeQuery(query);
    EXPECT_EQ(manager->runningQueryCount(), 1u);
    XJHealthStoreTesting::deliverAnchoredBatch(query, {at(1), at(2)}, {}, nullptr);
    // Delivery is asynchronous: nothing arrives until the queues run.
    EXPECT_TRUE(seen.empty());
    runUntilIdle();
    EXPECT_EQ(seen, std::vector<size_t>{2});
    EXPECT_FALSE(onMain);
    // This batch is sent while the query still runs, but the stop comes before the queues do. Had
    // it been delivered, 99 would follow the 2 in the list.
    XJHealthStoreTesting::deliverAnchoredBatch(query, {}, {}, KQError::make("com.kq.test", 1));
    manager->stopQuery(query);
    XJHealthStoreTesting::deliverAnchoredBatch(query, {at(3)}, {}, nullptr);
    runUntilIdle();
    EXPECT_EQ(seen, std::vector<size_t>{2});
    EXPECT_EQ(manager->runningQueryCount(), 0u);
}

TEST_F(XJSortedSamplesTest, ThePrivateDeletionJournalsItsOptions) {
    auto store = XJHealthStore::init();
    auto workout = at(50);
    XJHealthStoreTesting::addObjects({workout});
    bool ok = false;
    // The completion writes to a local, so the queues are run before the value is read.
    store->_deleteObjectsOptionsCompletion({workout}, 1, [&](bool success, KQErrorRef) { ok = success; });
    runUntilIdle();
    EXPECT_TRUE(ok);
    ASSERT_EQ(XJHealthStoreTesting::deletions().size(), 1u);
    EXPECT_EQ(XJHealthStoreTesting::deletions()[0].options, 1u);
    EXPECT_EQ(XJHealthStoreTesting::objectCount(), 0u);
}

TEST_F(XJSortedSamplesTest, RevisionsCarryTheProductTypeAndWorkoutsTheirWatchFlag) {
    auto source = XJSource::initWithNameBundleIdentifierIsApplication("Watch", "com.orvane.health", true);
    // The type is set on the source, and the workout's revision below reports it together with
    // that source.
    source->_setProductType("VeskaWatch2,1");
    auto workout = XJWorkout::workoutWithActivityTypeStartDateEndDate(37, KQDate(0), KQDate(60), {}, {}, {nullptr, {}, source, std::nullopt});
    EXPECT_EQ(workout->sourceRevision().productType, "VeskaWatch2,1");
    EXPECT_EQ(workout->sourceRevision().source, source);
    // The watch product type of the source does not raise the flag; it has to be set on the
    // workout.
    EXPECT_FALSE(workout->_isWatchWorkout());
    workout->_setIsWatchWorkout(true);
    EXPECT_TRUE(workout->_isWatchWorkout());
}

TEST_F(XJSortedSamplesTest, ActivityCacheDaysAreTheCalendarDayOfTheDate) {
    // The zone is set before the calendar is taken, so that the day is worked out in New York
    // time.
    KQIntlTesting::setSystemTimeZoneName("America/New_York");
    auto calendar = KQGregorianCalendar::currentCalendar();
    // 2026-01-01 03:00 UTC is still 31 December in New York.
    auto day = _XJActivityCacheDateComponentsFromDate(KQDate::now().dateByAddingTimeInterval(3 * 3600), *calendar);
    // New York is five hours behind UTC in January, so 03:00 on 1 January is 22:00 on 31 December
    // 2025: year, month and day all differ from the UTC ones.
    EXPECT_EQ(day.year, 2025);
    EXPECT_EQ(day.month, 12);
    EXPECT_EQ(day.day, 31);
    // The components stop at the day; the hour is left unset.
    EXPECT_FALSE(day.hour);
}

}  // namespace
