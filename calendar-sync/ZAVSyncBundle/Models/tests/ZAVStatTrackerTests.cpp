/*
 * Pins down how the tracker turns past durations into the next timeout, and what it keeps between
 * instances. Successes feed a mean and a variance, from which the timeout is 120 + mean + 3 *
 * stddev; failures double the timeout until a success clears the failure value. The result is
 * clipped to the configured bounds. Trackers made by delta() share the environment's tiny store,
 * so what one saves, or a test writes under the "deltaSync." keys, is what the next one loads.
 */
#include <gtest/gtest.h>

#include <vector>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvironment.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVStatTracker.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVTinyStore.h"
#include "calendar-sync/ZAVSyncBundle/Models/tests/ZAVPairingTestSupport.h"

namespace {

class ZAVStatTrackerTest : public ZAVPairingTest {
protected:
    void SetUp() override {
        ZAVPairingTest::SetUp();
        environment = ZAVEnvironment::init();
        // Makes the store now and drains its queued setup, so that the tests start with a settled
        // store.
        environment->tinyStore();
        runUntilIdle();
    }
    void TearDown() override {
        // The environment is released before the base fixture takes down what its store was opened
        // on.
        environment.reset();
        ZAVPairingTest::TearDown();
    }
    // A "deltaSync" tracker with the controller's clip, loaded.
    std::shared_ptr<ZAVStatTracker> delta(bool* loaded = nullptr) {
        auto tracker =
            ZAVStatTracker::initWithEnvironmentNameDefaultMeanDefaultStddev(environment, "deltaSync", 300, 20);
        tracker->setMinTimeout(120);
        tracker->setMaxTimeout(14400);
        const bool found = tracker->load();
        if (loaded) *loaded = found;
        return tracker;
    }
    std::shared_ptr<ZAVTinyStore> store() { return environment->tinyStore(); }

    std::shared_ptr<ZAVEnvironment> environment;
};

TEST_F(ZAVStatTrackerTest, WorkedExampleFromDefaultsThroughFailuresAndBack) {
    bool loaded = true;
    auto tracker = delta(&loaded);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(tracker->firstTimeEver());
    // From the defaults: 120 + 300 + 3 * 20 = 480.
    EXPECT_DOUBLE_EQ(tracker->nextTimeout(), 480);

    // The first success does not blend with the defaults. The mean becomes the sample, and the
    // stddev 15% of it, so the timeout is 120 + 100 + 3 * 15 = 265.
    tracker->updateSuccess(100);
    EXPECT_FALSE(tracker->firstTimeEver());
    EXPECT_DOUBLE_EQ(tracker->mean(), 100);
    EXPECT_DOUBLE_EQ(tracker->stddev(), 15);
    EXPECT_DOUBLE_EQ(tracker->nextTimeout(), 265);

    // A failure doubles the timeout in force, not the mean: 265 becomes 530, then 1060. The
    // statistics stay as they were for the next success.
    tracker->updateFailure();
    EXPECT_DOUBLE_EQ(tracker->failTimeout(), 530);
    EXPECT_DOUBLE_EQ(tracker->nextTimeout(), 530);
    tracker->updateFailure();
    EXPECT_DOUBLE_EQ(tracker->failTimeout(), 1060);

    // Back to the statistics, now weighted: m' = 100 + 0.4 * (200 - 100).
    tracker->updateSuccess(200);
    EXPECT_DOUBLE_EQ(tracker->failTimeout(), 0);
    EXPECT_DOUBLE_EQ(tracker->mean(), 140);
    // The old deviation is 200 - 100 = 100 and the new one 200 - 140 = 60, so the variance is 225
    // + 0.4 * (6000 - 225) = 2535.
    EXPECT_DOUBLE_EQ(tracker->variance(), 225 + 0.4 * (100 * 60 - 225));
    EXPECT_DOUBLE_EQ(tracker->nextTimeout(), 120 + 140 + 3 * tracker->stddev());
}

TEST_F(ZAVStatTrackerTest, RunOfTimeOutFailuresDoublesUpToTheUpperClip) {
    auto tracker = delta();
    std::vector<double> timeouts;
    for (int i = 0; i < 7; ++i) {
        timeouts.push_back(tracker->nextTimeout());
        tracker->updateFailure();
    }
    // The sixth value would be 7680 * 2 = 15360 and is cut to 14400. Further failures stay there.
    EXPECT_EQ(timeouts, (std::vector<double>{480, 960, 1920, 3840, 7680, 14400, 14400}));
}

TEST_F(ZAVStatTrackerTest, ClipKeepsEveryTimeoutInsideTheBoundsAndTheMinimumWins) {
    auto tracker = delta();
    // A failure timeout set directly goes through the same clip as a computed one.
    tracker->setFailTimeout(20000);
    EXPECT_DOUBLE_EQ(tracker->nextTimeout(), 14400);
    // The last two cases have a minimum above the maximum. The upper bound is applied first and
    // the lower one last, so 300 drops to 100 and is then raised to 500.
    struct Case {
        double min, max, value, expected;
    } cases[] = {
        {120, 14400, 50, 120}, {120, 14400, 500, 500}, {120, 14400, 20000, 14400}, {500, 100, 300, 500},
        {500, 100, 50, 500},
    };
    for (const auto& c : cases) {
        tracker->setMinTimeout(c.min);
        tracker->setMaxTimeout(c.max);
        EXPECT_DOUBLE_EQ(tracker->_clip(c.value), c.expected) << c.min << " " << c.max << " " << c.value;
    }
}

TEST_F(ZAVStatTrackerTest, SaveAndLoadSurviveANewTracker) {
    auto tracker = delta();
    tracker->updateSuccess(100);
    tracker->updateFailure();
    tracker->save();
    // The default -5 is a value that this test does not save, so a missing key cannot pass for a
    // stored one.
    EXPECT_DOUBLE_EQ(store()->getDoubleValueForKeyDefault("deltaSync.mean", -5), 100);
    EXPECT_DOUBLE_EQ(store()->getDoubleValueForKeyDefault("deltaSync.variance", -5), 225);
    EXPECT_DOUBLE_EQ(store()->getDoubleValueForKeyDefault("deltaSync.failureTimeout", -5), 530);

    bool loaded = false;
    auto again = delta(&loaded);
    EXPECT_TRUE(loaded);
    EXPECT_FALSE(again->firstTimeEver());
    EXPECT_DOUBLE_EQ(again->mean(), 100);
    EXPECT_DOUBLE_EQ(again->stddev(), 15);
    // The stored failure timeout is still in force after the load; the statistics alone would give
    // 265.
    EXPECT_DOUBLE_EQ(again->nextTimeout(), 530);
    // Another name has nothing stored.
    auto reset = ZAVStatTracker::initWithEnvironmentNameDefaultMeanDefaultStddev(environment, "resetSync", 600, 20);
    EXPECT_FALSE(reset->load());
}

TEST_F(ZAVStatTrackerTest, MeanOfMinusOneOrNoVarianceCountsAsNothingStored) {
    // A mean of -1 marks the whole record as absent. The variance and the failure timeout beside
    // it are ignored too, so the timeout is 480 and not 900.
    store()->setDoubleValueForKey(-1, "deltaSync.mean");
    store()->setDoubleValueForKey(50, "deltaSync.variance");
    store()->setDoubleValueForKey(900, "deltaSync.failureTimeout");
    bool loaded = true;
    auto tracker = delta(&loaded);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(tracker->firstTimeEver());
    EXPECT_DOUBLE_EQ(tracker->failTimeout(), 0);
    EXPECT_DOUBLE_EQ(tracker->nextTimeout(), 480);

    // Now the variance carries the marker, and the usable mean of 250 is dropped in favour of the
    // default 300.
    store()->setDoubleValueForKey(-1, "deltaSync.variance");
    store()->setDoubleValueForKey(250, "deltaSync.mean");
    tracker = delta(&loaded);
    EXPECT_FALSE(loaded);
    EXPECT_DOUBLE_EQ(tracker->mean(), 300);

    // A first success replaces the defaults outright.
    tracker->updateSuccess(1000);
    EXPECT_DOUBLE_EQ(tracker->mean(), 1000);
    EXPECT_DOUBLE_EQ(tracker->stddev(), 150);
}

TEST_F(ZAVStatTrackerTest, NegativeStoredVarianceReadsAsStddevOne) {
    store()->setDoubleValueForKey(200, "deltaSync.mean");
    // -4 is not the marker -1, so the record loads. A square root of it would be NaN, so the
    // stddev reads as 1, and the variance follows from that.
    store()->setDoubleValueForKey(-4, "deltaSync.variance");
    bool loaded = false;
    auto tracker = delta(&loaded);
    EXPECT_TRUE(loaded);
    EXPECT_DOUBLE_EQ(tracker->stddev(), 1);
    EXPECT_DOUBLE_EQ(tracker->variance(), 1);
    EXPECT_DOUBLE_EQ(tracker->nextTimeout(), 120 + 200 + 3);
}

TEST_F(ZAVStatTrackerTest, GoneEnvironmentLoadsNothingAndSavesNothing) {
    std::weak_ptr<ZAVEnvironment> gone;
    std::shared_ptr<ZAVStatTracker> tracker;
    {
        // This environment dies at the closing brace. The expired pointer below shows that the
        // tracker does not keep it alive.
        auto other = ZAVEnvironment::init();
        gone = other;
        tracker = ZAVStatTracker::initWithEnvironmentNameDefaultMeanDefaultStddev(other, "deltaSync", 300, 20);
    }
    ASSERT_TRUE(gone.expired());
    EXPECT_FALSE(tracker->load());
    // The statistics can still be updated in memory, which gives save() something to write. The
    // check below reads through the fixture's own environment, which is still there.
    tracker->updateSuccess(100);
    tracker->save();
    EXPECT_DOUBLE_EQ(store()->getDoubleValueForKeyDefault("deltaSync.mean", -5), -5);
}

}  // namespace
