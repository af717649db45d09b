// Block caches and fetches: a cache-backed source answers a block only once
// the operation manager has fetched it, tells its delegate once per arrival,
// never delivers a boundary point twice, and the manager runs fetches in order,
// a few at a time.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/charts/XJCacheBackedChartSeriesDataSource.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

constexpr double kHour = 3600, kDay = 86400;

// Answers the stored points in the asked inclusive range, from a global queue
// unless answers are held back.
struct PointStore : XJDateRangeDataSourceDelegate {
    // Tests fill points and read back asked, which logs the range of each fetch in the order the
    // fetches started.
    std::vector<XJChartPointRef> points;
    std::vector<std::pair<KQDate, KQDate>> asked;
    std::vector<std::function<void()>> held;
    bool holdAnswers = false;
    KQErrorRef error;
    void chartPointsFromDateToDateZoomCompletion(const KQDate& start, const KQDate& end, XJTimeScope, Completion completion) override {
        asked.emplace_back(start, end);
        std::vector<XJChartPointRef> found;
        for (const auto& p : points) {
            const KQDate x = p->xValueAsGenericType().dateValue();
            if (x >= start && x <= end) found.push_back(p);
        }
        // The points and the error are copied when the question comes, so a held answer still
        // delivers that moment's result after a test changes the store.
        auto answer = [found, completion, error = error] { completion(error ? std::vector<XJChartPointRef>{} : found, error); };
        // Held answers stay here in the order asked, so a test can let fetches finish late or out
        // of order by calling them itself.
        if (holdAnswers) held.push_back(answer);
        else KQQueue::global()->async(answer);
    }
};

struct Delegate : XJGraphSeriesDataSourceDelegate {
    int updates = 0;
    void dataSourceDidUpdateCache(XJGraphSeriesDataSource&) override { ++updates; }
};

class XJChartCacheTest : public KQTestEnvironment {
protected:
    // The cache gets its operation manager before a test asks for a block, as fetches run through
    // the manager. The fixture keeps the store, manager and delegate so that tests can inspect
    // them.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        store = std::make_shared<PointStore>();
        source = XJDateRangeDataSource::initWithDelegate(store);
        manager = XJOutstandingFetchOperationManager::init();
        source->chartCache()->setOperationManager(manager);
        delegate = std::make_shared<Delegate>();
        source->setDelegate(delegate);
    }
    // Seconds count from the reference date, the same scale as the x values passed to the source.
    void addPoint(double seconds, double y) {
        store->points.push_back(XJNumericChartPoint::initWithXValueYValueUserInfo(KQValue(KQDate(seconds)), KQValue(y)));
    }
    // Day-block k starts at k days after the reference date.
    static XJGraphSeriesBlockPath block(int64_t k) { return {k, 0}; }
    std::shared_ptr<PointStore> store;
    std::shared_ptr<XJDateRangeDataSource> source;
    XJOutstandingFetchOperationManagerRef manager;
    std::shared_ptr<Delegate> delegate;
};

TEST_F(XJChartCacheTest, BlocksAnswerOnlyOnceFetchedThenOneUpdateEach) {
    const int64_t k = 9000;
    addPoint(k * kDay + kHour, 5);
    EXPECT_FALSE(source->hasCachedDataForBlockPathZoom(block(k), XJTimeScopeDay));
    // Reading an uncached range returns nothing at once but asks for its blocks, which the next
    // check sees as pending. The range ends a second early because its end is inclusive: (k + 1) *
    // kDay would touch the next block too.
    EXPECT_TRUE(source->chartPointsFromXToXZoom(k * kDay, (k + 1) * kDay - 1, XJTimeScopeDay).empty());
    EXPECT_TRUE(source->hasPendingQueriesForStartBlockPathEndBlockPathZoom(block(k), block(k), XJTimeScopeDay));
    EXPECT_FALSE(source->hasCachedDataForBlockPathZoom(block(k), XJTimeScopeDay)) << "not before the manager ran";
    // Asks again while the first fetch is pending; the count of one in asked below shows the two
    // were merged.
    source->requestBlockPathZoom(block(k), XJTimeScopeDay);
    EXPECT_EQ(delegate->updates, 0);

    runUntilIdle();
    EXPECT_TRUE(source->hasCachedDataForBlockPathZoom(block(k), XJTimeScopeDay));
    EXPECT_FALSE(source->hasPendingQueriesForStartBlockPathEndBlockPathZoom(block(k), block(k), XJTimeScopeDay));
    EXPECT_EQ(delegate->updates, 1);
    EXPECT_EQ(store->asked.size(), 1u) << "a block on its way is not fetched twice";
    EXPECT_EQ(source->chartPointsFromXToXZoom(k * kDay, (k + 1) * kDay - 1, XJTimeScopeDay).size(), 1u);
    runUntilIdle();
    EXPECT_EQ(store->asked.size(), 1u) << "a cached block is not fetched again";

    // A second source on the same cache is told nothing of blocks it never asked for.
    auto other = XJCacheBackedChartSeriesDataSource::init();
    auto otherDelegate = std::make_shared<Delegate>();
    other->setDelegate(otherDelegate);
    other->setChartCache(source->chartCache());
    EXPECT_TRUE(other->hasCachedDataForBlockPathZoom(block(k), XJTimeScopeDay));
    // Block k + 1 holds no points, yet its arrival still counts as an update for the source that
    // asked.
    source->requestBlockPathZoom(block(k + 1), XJTimeScopeDay);
    runUntilIdle();
    EXPECT_EQ(delegate->updates, 2);
    EXPECT_EQ(otherDelegate->updates, 0);
}

// Thirteen points six hours apart run from midnight of day k to midnight of day k + 3, so the four
// blocks hold 4, 4, 4 and 1 points. Midnight points are the risk: the store answers inclusive
// ranges, and an end on the next midnight would deliver them in two blocks.
TEST_F(XJChartCacheTest, InclusiveBlockRangesNeverDeliverABoundaryPointTwice) {
    const int64_t k = 9000;
    for (int i = 0; i <= 12; ++i) addPoint(k * kDay + i * 6 * kHour, i);  // midnights included
    for (int64_t b = k; b < k + 4; ++b) source->requestBlockPathZoom(block(b), XJTimeScopeDay);
    runUntilIdle();
    for (const auto& [start, end] : store->asked) {
        // The end must fall strictly before the next block's start, and the start on a whole day.
        EXPECT_LT(end.timeIntervalSinceReferenceDate(), start.timeIntervalSinceReferenceDate() + kDay);
        EXPECT_EQ(std::fmod(start.timeIntervalSinceReferenceDate(), kDay), 0);
    }
    size_t total = 0;
    for (int64_t b = k; b < k + 4; ++b) total += source->cachedPointsForBlockPathZoom(block(b), XJTimeScopeDay).size();
    EXPECT_EQ(total, 13u);
    EXPECT_EQ(source->chartPointsFromXToXZoom(k * kDay, (k + 3) * kDay, XJTimeScopeDay).size(), 13u)
        << "both ends included, each point once";
    // Starting one second late leaves out the first midnight; 06:00, 12:00, 18:00 and the closing
    // midnight remain.
    EXPECT_EQ(source->chartPointsFromXToXZoom(k * kDay + 1, (k + 1) * kDay, XJTimeScopeDay).size(), 4u);
}

// Holding the answers back keeps the fetches running, which makes the limit of two at a time
// visible.
TEST_F(XJChartCacheTest, ManagerRunsFetchesInOrderAFewAtATime) {
    store->holdAnswers = true;
    for (int64_t b = 0; b < 4; ++b) source->requestBlockPathZoom(block(b), XJTimeScopeDay);
    runUntilIdle();
    ASSERT_EQ(store->asked.size(), 2u);
    EXPECT_EQ(manager->runningOperationCount(), 2);
    EXPECT_EQ(manager->waitingOperationCount(), 2);
    EXPECT_EQ(store->asked[0].first, KQDate(0.0));
    EXPECT_EQ(store->asked[1].first, KQDate(kDay));
    // Finishes the second fetch first: that frees one slot for block 2 and caches block 1, while
    // block 0 is still out.
    store->held[1]();
    runUntilIdle();
    ASSERT_EQ(store->asked.size(), 3u);
    EXPECT_EQ(store->asked[2].first, KQDate(2 * kDay)) << "first in, first out";
    EXPECT_TRUE(source->hasCachedDataForBlockPathZoom(block(1), XJTimeScopeDay));
    EXPECT_FALSE(source->hasCachedDataForBlockPathZoom(block(0), XJTimeScopeDay));
    // The fetch for block 3 starts only when a slot is free, so held[3] does not exist until the
    // queue has run after these two answers.
    for (size_t i : {size_t(0), size_t(2)}) store->held[i]();
    runUntilIdle();
    store->held[3]();
    runUntilIdle();
    EXPECT_EQ(manager->runningOperationCount(), 0);
    EXPECT_EQ(delegate->updates, 4);
}

// Two ways a fetch may end with nothing stored: the store reports an error, or the cache is
// invalidated while the answer is under way. In both cases the block can be asked for again.
TEST_F(XJChartCacheTest, FailuresAndInvalidationStoreNothing) {
    store->error = KQError::errorWithDomain("XJTest", 1);
    source->requestBlockPathZoom(block(3), XJTimeScopeDay);
    runUntilIdle();
    EXPECT_FALSE(source->hasCachedDataForBlockPathZoom(block(3), XJTimeScopeDay));
    // The failed block must leave the pending set, or the request below would be taken for one
    // already on its way.
    EXPECT_FALSE(source->hasPendingQueriesForStartBlockPathEndBlockPathZoom(block(3), block(3), XJTimeScopeDay));
    EXPECT_EQ(delegate->updates, 0);
    EXPECT_TRUE(log().contains("Chart cache fetch failed for zoom 3 block 3"));

    store->error = nullptr;
    store->holdAnswers = true;
    source->requestBlockPathZoom(block(3), XJTimeScopeDay);
    runUntilIdle();
    source->invalidateCache();
    // This answer belongs to the fetch started before invalidateCache, so it arrives with points
    // that may be out of date.
    store->held.back()();
    runUntilIdle();
    EXPECT_FALSE(source->hasCachedDataForBlockPathZoom(block(3), XJTimeScopeDay)) << "an answer from before is dropped";
    store->holdAnswers = false;
    // A fresh request must still go through, so dropping the old answer may not leave the block
    // marked as pending.
    source->requestBlockPathZoom(block(3), XJTimeScopeDay);
    runUntilIdle();
    EXPECT_TRUE(source->hasCachedDataForBlockPathZoom(block(3), XJTimeScopeDay));
}

}  // namespace
