/*
 * Covers the progress counter: its counts and flags, increments from several threads, and
 * observers that run after each change of either count until their token is removed. The fraction
 * is always worked out from the current counts, so a change of the total moves it too.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/core/KQProgress.h"

namespace {

TEST(KQProgress, CountsAndFlagsReadBackWhatWasSet) {
    auto progress = KQProgress::progressWithTotalUnitCount(7);
    EXPECT_EQ(progress->totalUnitCount(), 7);
    EXPECT_EQ(progress->completedUnitCount(), 0);
    EXPECT_TRUE(progress->isCancellable());
    EXPECT_FALSE(progress->isCancelled());
    EXPECT_DOUBLE_EQ(KQProgress::init()->fractionCompleted(), 0);  // no total: no division

    progress->setCompletedUnitCount(3);
    // The increment returns the new count, 3 + 1 = 4.
    EXPECT_EQ(progress->incrementCompletedUnitCount(), 4);
    progress->setTotalUnitCount(int64_t{1} << 40);  // 64-bit counts
    EXPECT_EQ(progress->totalUnitCount(), int64_t{1} << 40);

    // Not cancellable only advises: cancelling still takes effect.
    progress->setCancellable(false);
    progress->cancel();
    EXPECT_FALSE(progress->isCancellable());
    EXPECT_TRUE(progress->isCancelled());
    EXPECT_NE(progress->description().find("completed 4 of 1099511627776, cancelled"), std::string::npos);
}

TEST(KQProgress, ConcurrentIncrementsAreNotLost) {
    auto progress = KQProgress::progressWithTotalUnitCount(4000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Copies the shared pointer, so each thread keeps the object alive by itself.
        threads.emplace_back([progress] {
            for (int i = 0; i < 1000; ++i) progress->incrementCompletedUnitCount();
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(progress->completedUnitCount(), 4000);
    EXPECT_DOUBLE_EQ(progress->fractionCompleted(), 1.0);
}

TEST(KQProgress, CountObserversHearEachSetUntilRemoved) {
    auto progress = KQProgress::progressWithTotalUnitCount(4);
    std::vector<double> heard;
    // The callback reads the fraction back from the same object, so observers must not be called
    // under a non-recursive lock that this getter needs.
    uint64_t token = progress->addCountsObserver([&] { heard.push_back(progress->fractionCompleted()); });
    EXPECT_NE(token, 0u);
    progress->setCompletedUnitCount(1);
    progress->incrementCompletedUnitCount();
    progress->setTotalUnitCount(8);
    progress->removeCountsObserver(token);
    progress->setCompletedUnitCount(8);
    // 1 of 4 is 0.25, 2 of 4 is 0.5, and raising the total to 8 brings 2 of 8 back to 0.25. The
    // last set comes after the removal and is not heard.
    EXPECT_EQ(heard, (std::vector<double>{0.25, 0.5, 0.25}));
}

}  // namespace
