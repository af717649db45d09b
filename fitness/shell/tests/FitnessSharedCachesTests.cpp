// The shared caches of the history screens on the seeded store: day
// indices, the overlap test, the summary cache's query, batches and errors,
// and the workout days.

#include <gtest/gtest.h>

#include "fitness/shell/DataQueryObject.h"
#include "fitness/shell/FitnessActivitySummaryCache.h"
#include "fitness/shell/FitnessConstants.h"
#include "fitness/shell/FitnessWorkoutsCache.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJAnchoredObjectQueryManager.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Runs the history caches against a test health store and checks what they hold and announce.
// Objects are added to the store, a cache or its provider starts a query, and runUntilIdle lets
// the results arrive before anything is checked. Announcements are collected by observers, whose
// tokens the fixture keeps and removes in TearDown. Days are addressed by an integer index, so
// expected values are built from year, month and day. The store given to the summary cache is
// static and has to be set before loading and cleared afterwards.
class SharedCachesTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // Dates are turned into days through the calendar, so a fixed zone keeps a given hour on
        // the same day on every machine.
        KQIntlTesting::setSystemTimeZoneName("UTC");
        store = XJHealthStore::init();
        FitnessActivitySummaryCache::setHealthStore(store);
    }
    void TearDown() override {
        // The observers write into vectors local to the test body, which are gone by now. They are
        // removed first so that no later notification reaches them.
        for (const auto& token : tokens) KQNotificationCenter::defaultCenter().removeObserver(token);
        FitnessActivitySummaryCache::setHealthStore(nullptr);
        KQTestEnvironment::TearDown();
    }

    static XJActivitySummaryRef summary(int64_t year, int64_t month, int64_t day) {
        XJActivitySummary::Values values;
        values.dateComponents = {year, month, day};
        return XJActivitySummary::activitySummaryWithValues(values);
    }
    static int64_t index(int64_t year, int64_t month, int64_t day) {
        KQDateComponents c;
        c.year = year;
        c.month = month;
        c.day = day;
        return _XJCacheIndexFromDateComponents(c);
    }
    // The vector is captured by reference and must live as long as notifications can arrive. The
    // callback also checks that the caches announce on the main queue.
    void observe(const char* name, std::vector<KQNotification>& into) {
        tokens.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
            name, nullptr, nullptr, [&into](const KQNotification& n) {
                EXPECT_TRUE(KQQueue::main()->isCurrent());
                into.push_back(n);
            }));
    }
    // The range travels in the user info as an array of day indices, lowest first and then
    // highest.
    static std::vector<int64_t> rangeOf(const KQNotification& n) {
        KQArray range = n.userInfo.objectForKey(std::string(kNotificationKeyActivitySummaryRange)).arrayValue();
        std::vector<int64_t> out;
        for (size_t i = 0; i < range.count(); ++i) out.push_back(range[i].integerValue());
        return out;
    }

    std::shared_ptr<XJHealthStore> store;
    std::vector<KQObserverToken> tokens;
};

TEST_F(SharedCachesTest, DayIndicesCountDaysAndRoundTrip) {
    // Index 0 is 1 January 2001, and earlier days are negative.
    EXPECT_EQ(index(2001, 1, 1), 0);
    EXPECT_EQ(index(2000, 12, 31), -1);
    EXPECT_EQ(index(2024, 3, 1) - index(2024, 2, 28), 2) << "a leap day between";
    // The values lie on both sides of day 0 and far from it. 59, for example, is 1 March 2001,
    // after 31 days of January and 28 of February.
    for (int64_t i : {-800000, -1, 0, 59, 9190, 400000}) {
        auto c = _XJDateComponentsFromCacheIndex(i);
        EXPECT_EQ(_XJCacheIndexFromDateComponents(c), i);
    }
    auto calendar = KQGregorianCalendar::currentCalendar();
    KQDateComponents noon;
    noon.year = 2026;
    noon.month = 1;
    noon.day = 1;
    // One hour before midnight still belongs to the same day: the time of day is dropped, not
    // rounded up.
    noon.hour = 23;
    EXPECT_EQ(ActivityCacheIndexForDate(*calendar->dateFromComponents(noon)), index(2026, 1, 1));
    EXPECT_EQ(summary(2026, 1, 1)->_activitySummaryIndex(), index(2026, 1, 1));
}

TEST_F(SharedCachesTest, OverlapTestMatchesBothOrdersAndLogsTheAskedRange) {
    // Both ends of a range are inclusive, so 0 to 10 touches 10 to 20. The changed range may come
    // reversed or with fractions. A nil range acts as day 0 alone: it matches 0 to 0 but not 1 to
    // 5.
    struct Case {
        KQValue range;
        int64_t low, high;
        bool matches;
    } cases[] = {
        {KQArray{KQValue(10), KQValue(20)}, 15, 15, true},   {KQArray{KQValue(10), KQValue(20)}, 21, 30, false},
        {KQArray{KQValue(10), KQValue(20)}, 0, 10, true},    {KQArray{KQValue(20), KQValue(10)}, 12, 14, true},
        {KQArray{KQValue(20.7), KQValue(10.2)}, 20, 25, true}, {KQValue(), 0, 0, true},
        {KQValue(), 1, 5, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ActivitySummaryChangeMatchesRange(c.range, c.low, c.high, "Test"), c.matches) << c.low;
    // When both asked bounds are equal, the log shows one number, 15, instead of a pair in
    // brackets.
    EXPECT_TRUE(log().containsLine("[Test] Activity summary updates in range (10-20), matching 15"));
    EXPECT_TRUE(log().containsLine("[Test] Activity summary updates in range (10-20), does not match (21-30)"));
    // A reversed range is logged as it was given, 20-10, even though the test itself accepts
    // either order.
    EXPECT_TRUE(log().containsLine("[Test] Activity summary updates in range (20-10), matching (12-14)"));
}

TEST_F(SharedCachesTest, SummaryCacheRunsOneQueryStoresAndAnnouncesEachBatch) {
    // The later day is added first, so the announced range has to be worked out from the indices
    // and not from arrival order.
    XJHealthStoreTesting::addObjects({summary(2026, 1, 3), summary(2026, 1, 1)});
    std::vector<KQNotification> changes;
    observe(FitnessActivitySummaryCacheChangedNotification, changes);
    auto cache = FitnessActivitySummaryCache::init();
    cache->loadDataIfNeeded();
    // A second load while a query is held must do nothing. The checks below for one query run and
    // one log line depend on it.
    cache->loadDataIfNeeded();
    ASSERT_TRUE(cache->query());
    EXPECT_TRUE(cache->query()->shouldIncludeActivitySummaryPrivateProperties());
    EXPECT_FALSE(cache->query()->shouldIncludeActivitySummaryStatistics());
    EXPECT_FALSE(cache->query()->predicate());
    runUntilIdle();
    EXPECT_EQ(XJHealthStoreTesting::queriesRun(), std::vector<std::string>{"XJActivitySummaryQuery"});
    EXPECT_EQ(log().count("[FASC] Initialize and run activity summary query"), 1u);
    EXPECT_TRUE(log().contains("[FASC] Fetched 2 activity summaries in "));
    ASSERT_EQ(changes.size(), 1u);
    // The sender is compared by address, which lets an observer tell one cache from another.
    EXPECT_EQ(changes[0].object, cache.get());
    // The range spans the lowest to the highest day of the batch and says nothing about the days
    // between: 2 January lies inside it but has no summary yet.
    EXPECT_EQ(rangeOf(changes[0]), (std::vector<int64_t>{index(2026, 1, 1), index(2026, 1, 3)}));
    EXPECT_TRUE(cache->activitySummaryForCacheIndex(index(2026, 1, 3)));
    EXPECT_FALSE(cache->activitySummaryForCacheIndex(index(2026, 1, 2)));

    // There is no new load here: the query left running delivers the later summary, which is
    // stored and announced as a batch of its own.
    XJHealthStoreTesting::addObjects({summary(2026, 1, 2)});
    runUntilIdle();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(cache->activitySummaryForCacheIndex(index(2026, 1, 2)));
    EXPECT_TRUE(log().contains("Updated summary: "));
}

TEST_F(SharedCachesTest, SummaryCacheAnnouncesNothingForAnEmptyBatchAndRestartsAfterAnError) {
    std::vector<KQNotification> changes;
    observe(FitnessActivitySummaryCacheChangedNotification, changes);
    auto cache = FitnessActivitySummaryCache::init();
    cache->loadDataIfNeeded();
    runUntilIdle();
    // An empty first batch has no lowest or highest day to announce, so observers hear nothing.
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(cache->query()) << "still running for updates";

    auto failing = FitnessActivitySummaryCache::init();
    // Stored by hand before the failing load, to show that an error drops the query but not the
    // summaries already held.
    failing->setObjectForCacheIndex(summary(2026, 1, 1), index(2026, 1, 1));
    // Armed after the first cache's query has run, so that the failure falls on the second cache's
    // query.
    XJHealthStoreTesting::failNext(XJStoreCall::Query, KQError::make("test", 1, KQDictionary{}));
    failing->loadDataIfNeeded();
    runUntilIdle();
    EXPECT_FALSE(failing->query());
    EXPECT_TRUE(log().contains("[FASC] An error occurred in initial fetch of activity cache summary query"));
    EXPECT_TRUE(failing->activitySummaryForCacheIndex(index(2026, 1, 1))) << "stored summaries stay";
    // The error cleared the held query, which is what lets this call start a new one. Nothing
    // restarts until someone asks.
    failing->loadDataIfNeeded();
    EXPECT_TRUE(failing->query());
}

TEST_F(SharedCachesTest, SharedInstanceIsMadeOnce) {
    auto first = FitnessActivitySummaryCache::sharedInstance();
    EXPECT_EQ(FitnessActivitySummaryCache::sharedInstance(), first);
}

TEST_F(SharedCachesTest, WorkoutDaysFollowTheProvider) {
    // Each workout ends at noon and lasts 30 minutes, so its start and end fall on the same day.
    auto workoutOn = [](int64_t day) {
        KQDateComponents c;
        c.year = 2026;
        c.month = 1;
        c.day = day;
        c.hour = 12;
        auto end = *KQGregorianCalendar::currentCalendar()->dateFromComponents(c);
        return XJWorkout::workoutWithActivityTypeStartDateEndDate(37, end.dateByAddingTimeInterval(-1800), end);
    };
    XJHealthStoreTesting::addObjects({workoutOn(1)});
    auto provider = QYWorkoutsListDataProvider::initWithHealthStoreQueryManager(store, _XJAnchoredObjectQueryManager::initWithHealthStore(store));
    std::vector<KQNotification> changes;
    observe(FitnessWorkoutsCacheChangedNotification, changes);
    // The cache is built before the provider fetches, so it begins empty and fills only from what
    // the provider reports.
    auto cache = FitnessWorkoutsCache::initWithDataProvider(provider);
    EXPECT_TRUE(cache->numberOfWorkoutsForCacheKey().empty());
    provider->startFetching();
    runUntilIdle();
    EXPECT_TRUE(cache->existsWorkoutOnCacheIndex(index(2026, 1, 1)));
    EXPECT_FALSE(cache->existsWorkoutOnCacheIndex(index(2026, 1, 2)));
    // The number of announcements is not fixed, so the test asks for at least one here and for
    // growth after the second workout.
    ASSERT_FALSE(changes.empty());

    size_t before = changes.size();
    auto second = workoutOn(2);
    XJHealthStoreTesting::addObjects({second});
    runUntilIdle();
    EXPECT_GT(changes.size(), before);
    EXPECT_TRUE(cache->existsWorkoutOnCacheIndex(index(2026, 1, 2)));

    // The day's only workout deleted: the day holds none again.
    bool deleted = false;
    // The completion writes to a local by reference, so the queue is drained before the flag is
    // read or goes out of scope.
    store->deleteObjectOptionsWithCompletion(second, 0, [&](bool ok, KQErrorRef) { deleted = ok; });
    runUntilIdle();
    ASSERT_TRUE(deleted);
    EXPECT_FALSE(cache->existsWorkoutOnCacheIndex(index(2026, 1, 2)));
    EXPECT_TRUE(cache->existsWorkoutOnCacheIndex(index(2026, 1, 1)));
    // A day stored with a count of 0 is treated like a day without an entry: the key alone does
    // not mean a workout exists.
    cache->setNumberOfWorkoutsForCacheKey({{index(2026, 1, 5), 0}});
    EXPECT_FALSE(cache->existsWorkoutOnCacheIndex(index(2026, 1, 5)));
}

TEST_F(SharedCachesTest, AQueryHolderStopsTheQueryItHeldWhenGivenAnotherAndWhenItGoes) {
    // The holder's store is static as well and must be set while holders are alive. It is cleared
    // only after the block below has destroyed the holder.
    DataQueryObject::setHealthStore(store);
    // Returns a query that is already executing, so a stop has something to act on.
    auto query = [&] {
        auto made = XJActivitySummaryQuery::initWithPredicateResultsHandler(std::nullopt, [](const auto&, auto, KQErrorRef) {});
        made->setUpdateHandler([](const auto&, auto, KQErrorRef) {});
        store->executeQuery(made);
        return made;
    };
    // Stops are counted from this baseline, so only those caused by the holder matter: none when
    // the same query is set again, one for replacing the first, and a second when the holder is
    // destroyed.
    const size_t stoppedBefore = XJHealthStoreTesting::queriesStopped().size();
    {
        auto holder = DataQueryObject::init();
        auto first = query(), second = query();
        holder->setQuery(first);
        holder->setQuery(first);
        EXPECT_EQ(XJHealthStoreTesting::queriesStopped().size(), stoppedBefore) << "the same query again stops nothing";
        holder->setQuery(second);
        EXPECT_EQ(XJHealthStoreTesting::queriesStopped().size(), stoppedBefore + 1);
        EXPECT_EQ(holder->query(), second);
        holder->setNumberOfErrors(2);
        EXPECT_EQ(holder->numberOfErrors(), 2);
    }
    EXPECT_EQ(XJHealthStoreTesting::queriesStopped().size(), stoppedBefore + 2) << "its end stops the held one";
    DataQueryObject::setHealthStore(nullptr);
}

}  // namespace
