/*
 * Checks how the dispatcher reports that the paired-device registry became ready, or that the wait
 * for it ran out. The fixture records each completion's argument in a vector, and the tests
 * publish registry statuses and advance the simulated clock to decide which comes first. Status 2
 * counts as ready, and a dispatcher can fire twice only in the order time-out, then ready.
 */
#include <gtest/gtest.h>

#include "companion/shell/ZEBRegistryDispatcher.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"

namespace {

class ZEBRegistryDispatcherTests : public KQTestEnvironment {
protected:
    // One entry per completion: true for a time-out, false for ready. {true, false} therefore
    // reads as timed out, then ready after all.
    std::vector<bool> calls;
    std::shared_ptr<ZEBRegistryDispatcher> wait(double timeout = 25) {
        return ZEBRegistryDispatcher::initWithBecameReadyCompletionAndTimeout(
            [this](bool timedOut) { calls.push_back(timedOut); }, timeout);
    }
    // A listening registry whose watch publishes `status`.
    std::shared_ptr<VXTestRegistry> registryWithStatus(int64_t status) {
        auto registry = VXTestRegistry::initListeningWithWatch(watch);
        registry->publishStatus(watch, status, 4);
        // Creates the registry client and lets the status reach it before a dispatcher is made;
        // otherwise a status of 2 would not yet be visible at creation.
        VXPairedDeviceRegistry::sharedInstance();
        runUntilIdle();
        return registry;
    }
    KQUUID watch;
};

TEST_F(ZEBRegistryDispatcherTests, ReadyAtCreationFiresOnceOnTheNextMainQueueTurn) {
    auto registry = registryWithStatus(2);
    auto dispatcher = wait();
    EXPECT_TRUE(calls.empty()) << "never inline";
    runUntilIdle();
    advance(60);
    EXPECT_EQ(calls, std::vector<bool>{false});
    EXPECT_TRUE(log().contains("VX is ready. Firing inline!"));
}

TEST_F(ZEBRegistryDispatcherTests, ReadyLaterFiresOnceAndStopsTheTimer) {
    auto registry = registryWithStatus(1);
    auto dispatcher = wait();
    advance(10);
    EXPECT_TRUE(calls.empty());
    registry->publishStatus(watch, 2, 4);
    runUntilIdle();
    EXPECT_EQ(calls, std::vector<bool>{false});
    // Leaves the ready status and returns to it, then runs far past the 25 s limit. Neither the
    // second ready nor the old timer may add an entry.
    registry->publishStatus(watch, 3, 4);
    runUntilIdle();
    registry->publishStatus(watch, 2, 4);
    advance(60);
    EXPECT_EQ(calls, std::vector<bool>{false});
    EXPECT_TRUE(log().contains("Cancel VX Timer!"));
}

TEST_F(ZEBRegistryDispatcherTests, TimeOutFiresYesThenReadyFiresNoAgain) {
    auto registry = registryWithStatus(1);
    auto dispatcher = wait(25);
    advance(24.9);
    EXPECT_TRUE(calls.empty());
    // Brings the clock to 25.1 s, just over the limit that 24.9 s had not reached.
    advance(0.2);
    EXPECT_EQ(calls, std::vector<bool>{true});
    registry->publishStatus(watch, 2, 4);
    runUntilIdle();
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

TEST_F(ZEBRegistryDispatcherTests, InvalidateFirstMeansNever) {
    auto registry = registryWithStatus(1);
    auto dispatcher = wait(25);
    dispatcher->invalidate();
    // After invalidate, both triggers are tried: a ready status, and 60 s against a 25 s limit.
    registry->publishStatus(watch, 2, 4);
    advance(60);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(log().contains("Invalidated!"));
}

TEST_F(ZEBRegistryDispatcherTests, UnreachableRegistryWaitsWithoutBlocking) {
    // No test registry exists here, so the state reads 0 and the time-out is what answers.
    auto dispatcher = wait(25);
    EXPECT_TRUE(log().contains("VX is not ready (State was 0)"));
    advance(25);
    EXPECT_EQ(calls, std::vector<bool>{true});
}

}  // namespace
