// Futures: every completion runs exactly once, whether added before or after
// the finish and from whichever thread finishes; chains pass errors through.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/dispatch/QIFuture.h"

namespace {

TEST(QIFutureTest, EachCompletionRunsOnceWhateverTheOrderAndTheFinishingThread) {
    auto future = QIFuture<int>::future();
    std::atomic<int> calls{0}, sum{0};
    auto count = [&](const std::optional<int>& value, const KQErrorRef&) {
        // A call without a value would subtract 1000, so a wrong completion cannot hide in the
        // sum.
        ++calls;
        sum += value.value_or(-1000);
    };
    // Added before any thread starts, so at least one completion is pending when the finish comes.
    future->addCompletionBlock(count);
    std::vector<std::thread> finishers;
    // All four offer the same 5, so the sum does not depend on which thread wins.
    for (int i = 0; i < 4; ++i) finishers.emplace_back([&] { future->finishWithResult(5); });
    for (int i = 0; i < 4; ++i) finishers.emplace_back([&] { future->addCompletionBlock(count); });
    for (auto& t : finishers) t.join();
    EXPECT_FALSE(future->finishWithResult(6));
    // One early completion plus four racing ones make 5 calls, and 5 times 5 is 25.
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(sum, 25);
}

TEST(QIFutureTest, FlatMapChainsResultsAndPassesErrorsThrough) {
    auto doubled = QIFuture<int>::futureWithResult(4)->flatMap<int>(
        [](const int& v) { return QIFuture<int>::futureWithResult(v * 2); });
    std::optional<int> got;
    doubled->addCompletionBlock([&](const std::optional<int>& v, const KQErrorRef&) { got = v; });
    EXPECT_EQ(got, 8);

    // A failed future must skip the mapping block and hand its error to the completion at the end
    // of the chain.
    bool mapped = false;
    KQErrorRef seen;
    QIFuture<int>::futureWithError(KQError::make("test", 7))
        ->flatMap<int>([&](const int&) {
            mapped = true;
            return QIFuture<int>::futureWithResult(0);
        })
        ->addCompletionBlock([&](const std::optional<int>& v, const KQErrorRef& error) {
            EXPECT_FALSE(v);
            seen = error;
        });
    EXPECT_FALSE(mapped);
    // Stops the test here if no error arrived, since the next line dereferences it.
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->code(), 7);
}

}  // namespace
