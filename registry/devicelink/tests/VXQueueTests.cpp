/*
 * Tests the queue wrappers, the table that maps a dispatch queue to its single wrapper, and the
 * log handles. Several tests use the shared table and the named queues, some of which target the
 * registry daemon queue and so run one after another with it. Time and queued work are driven by
 * the test environment: runUntilIdle and runUntilQuiet let work run, advance moves the clock. The
 * bulletin queue has its own parameterized suite because its condition is read at the first call.
 */
#include "registry/devicelink/VXLogHandles.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/devicelink/VXQueueTable.h"
#include "registry/bluetooth/KWResource.h"

#include "platform/core/KQAssert.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/log/KQLogTesting.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQTestEnvironment.h"

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;

class VXQueueTest : public KQTestEnvironment {};

// One shared queue with the accessor that returns it, the label it must have, and whether it runs
// on top of the registry daemon queue.
struct SharedQueueCase {
    const char* operation;
    std::function<std::shared_ptr<VXQueue>()> get;
    const char* label;
    bool targetsRegistryDaemonQueue;
};

const std::vector<SharedQueueCase>& sharedQueueCases() {
    static const std::vector<SharedQueueCase> cases = {
        {"registryDaemonQueue", VXQueue::registryDaemonQueue, "com.orvane.veskaregistry.registryDaemonQueue", false},
        {"qipcPairingQueue", VXQueue::qipcPairingQueue, "com.orvane.veskaregistry.pairingqipc", true},
        {"switchCompletionBlockQueue", VXQueue::switchCompletionBlockQueue,
         "com.orvane.veskaregistry.switchCompletionBlocks", false},
        {"firstUnlockQueue", VXQueue::firstUnlockQueue, "com.orvane.veskaregistry.firstUnlock", true},
        {"delayPairingRequestQueue", VXQueue::delayPairingRequestQueue,
         "com.orvane.veskaregistry.delayPairingRequest", true},
    };
    return cases;
}

TEST_F(VXQueueTest, SharedQueuesHaveTheirLabelsTargetsAndOneWrapperEach) {
    auto table = VXQueueTable::sharedTable();
    for (const auto& c : sharedQueueCases()) {
        SCOPED_TRACE(c.operation);
        auto queue = c.get();
        ASSERT_TRUE(queue);
        EXPECT_EQ(queue->label(), c.label);
        EXPECT_EQ(queue->queue()->qos(), KQQoS::UserInitiated);
        // Compares the underlying queues, not the wrappers. The queues marked false must have no
        // target at all.
        EXPECT_EQ(queue->queue()->target().get(),
                  c.targetsRegistryDaemonQueue ? VXQueue::registryDaemonQueue()->queue().get() : nullptr);
        EXPECT_EQ(c.get(), queue);
        // Looking up the raw queue must lead back to the same wrapper the accessor gave.
        EXPECT_EQ(table->objectForKeyedSubscript(queue->queue()), queue);
    }
}

TEST_F(VXQueueTest, MainAndGlobalQueuesGiveTheSameWrapperEveryTime) {
    auto main = VXQueue::mainQueue();
    EXPECT_EQ(VXQueue::mainQueue(), main);
    EXPECT_EQ(main->queue(), KQQueue::main());
    EXPECT_EQ(VXQueueTable::sharedTable()->objectForKeyedSubscript(KQQueue::main()), main);

    auto background = VXQueue::globalQueueWithIdentifier(9);
    EXPECT_EQ(VXQueue::globalQueueWithIdentifier(9), background);
    EXPECT_NE(VXQueue::globalQueueWithIdentifier(17), background);
    // Identifier 9 stands for the background class; 17 must lead to a different wrapper.
    EXPECT_EQ(background->queue(), KQQueue::global(KQQoS::Background));
}

TEST_F(VXQueueTest, LookUpOfAnUnknownQueueNeverCreatesAWrapper) {
    auto table = VXQueueTable::sharedTable();
    auto stranger = KQQueue::serial("stranger");
    EXPECT_EQ(table->objectForKeyedSubscript(stranger), nullptr);
    // Asked twice on purpose: if the first look-up had made a wrapper, the second would find it.
    EXPECT_EQ(table->objectForKeyedSubscript(stranger), nullptr);
    bool seen = false;
    // Returning true keeps the enumeration going, so the whole table is searched for the queue.
    table->enumerateQueuesWithBlock([&](const KQQueueRef& queue) {
        seen = seen || queue == stranger;
        return true;
    });
    EXPECT_FALSE(seen);
}

TEST_F(VXQueueTest, EnumerationStopsWhenTheCallbackReturnsFalseAndMayUseTheTable) {
    // A table of its own, so that the two queues added here are its whole content and "one" is
    // visited first.
    auto table = VXQueueTable::init();
    table->queueWithDispatchQueue(KQQueue::serial("one"));
    table->queueWithDispatchQueue(KQQueue::serial("two"));
    std::vector<std::string> visited;
    table->enumerateQueuesWithBlock([&](const KQQueueRef& queue) {
        visited.push_back(queue->label());
        EXPECT_TRUE(table->objectForKeyedSubscript(queue));  // no deadlock on the table queue
        // Ends the enumeration after the first queue, which is why "two" is missing from the
        // result.
        return false;
    });
    EXPECT_THAT(visited, ElementsAre("one"));
}

TEST_F(VXQueueTest, RemovedQueueGetsAFreshWrapperThatTheOldOneCannotEvict) {
    auto table = VXQueueTable::sharedTable();
    auto dispatchQueue = KQQueue::serial("transient");
    auto old = table->queueWithDispatchQueue(dispatchQueue);
    table->removeQueue(dispatchQueue.get());
    // Lets the removal take effect before the look-up.
    runUntilIdle();
    EXPECT_EQ(table->objectForKeyedSubscript(dispatchQueue), nullptr);

    auto fresh = table->queueWithDispatchQueue(dispatchQueue);
    // `old` is still held here, so the new wrapper cannot have reused its address and the
    // comparison means something.
    EXPECT_NE(fresh, old);
    // Drops the test's hold on the old wrapper while a new one is stored under the same queue.
    // Cleanup by the old wrapper must not take out the new entry.
    old.reset();
    runUntilIdle();
    EXPECT_EQ(table->objectForKeyedSubscript(dispatchQueue), fresh);
}

TEST_F(VXQueueTest, PairingQueueHoldsWorkUntilResumedThenRunsItInOrder) {
    auto pairing = VXQueue::qipcPairingQueue();
    std::vector<int> ran;
    for (int i = 1; i <= 3; ++i) pairing->dispatchAsync([&ran, i] { ran.push_back(i); });
    // The queue starts suspended, so the three blocks stay queued and nothing has run when this
    // returns.
    runUntilQuiet();
    EXPECT_TRUE(ran.empty());

    pairing->resume();
    runUntilIdle();
    EXPECT_THAT(ran, ElementsAre(1, 2, 3));
}

TEST_F(VXQueueTest, ChildQueuesNeverRunWhileTheirTargetIsBusy) {
    // Without this the pairing queue would stay suspended, its block would not run, and the test
    // would prove nothing about it.
    VXQueue::qipcPairingQueue()->resume();
    auto registry = VXQueue::registryDaemonQueue();
    // Starts at 0 and is not signalled, so the wait below ends by its timeout of 5 seconds.
    auto waitForever = KQSemaphore::create(0);
    bool registryBusy = false;
    std::vector<std::string> overlaps;

    registry->dispatchAsync([&] {
        registryBusy = true;
        waitForever->wait(5.0);  // hands control to whatever may run meanwhile
        registryBusy = false;
    });
    for (const auto& child : {VXQueue::firstUnlockQueue(), VXQueue::qipcPairingQueue(),
                              VXQueue::delayPairingRequestQueue()}) {
        // The label is copied into the block because `child` is a loop variable that is gone when
        // the block runs.
        child->dispatchAsync([&, label = child->label()] {
            if (registryBusy) overlaps.push_back(label);
        });
    }
    // The control: a queue without the shared target must get to run during the wait. Otherwise an
    // empty overlap list could just mean that nothing had a chance to run.
    auto unrelated = VXQueue::serialQueueWithLabel("unrelated");
    bool unrelatedRanWhileBusy = false;
    unrelated->dispatchAsync([&] { unrelatedRanWhileBusy = registryBusy; });

    runUntilQuiet();
    // The streamed front() is evaluated only if the check fails, when the list has at least one
    // entry.
    EXPECT_TRUE(overlaps.empty()) << overlaps.front();
    EXPECT_TRUE(unrelatedRanWhileBusy);  // the wait did hand control over
}

struct BulletinCase {
    bool internalInstall;
    // No value means the preference is not written at all, which is a different case from writing
    // false.
    std::optional<bool> preference;
    bool expectQueue;
};

// Found by GoogleTest through its name and used to print the parameter in readable words.
void PrintTo(const BulletinCase& c, std::ostream* os) {
    *os << (c.internalInstall ? "internal" : "customer") << " install, preference "
        << (c.preference ? (*c.preference ? "on" : "off") : "absent");
}

class VXQueueBulletinTest : public VXQueueTest, public ::testing::WithParamInterface<BulletinCase> {};

TEST_P(VXQueueBulletinTest, BulletinQueueConditionIsReadOnceAtTheFirstCall) {
    const auto& c = GetParam();
    KQDeviceTesting::setInternalInstall(c.internalInstall);
    // Install type and preference must be in place before the first call below, since that call
    // settles the result.
    if (c.preference) KQPreferences::sharedInstance()->setValueForKey("com.orvane.VeskaRegistry", "notifyActiveWatchChanges", *c.preference);

    auto queue = VXQueue::nearbyWatchBulletinQueue();
    EXPECT_EQ(queue != nullptr, c.expectQueue);
    if (queue) {
        EXPECT_EQ(queue->label(), "com.orvane.veskaregistry.bulletin");
    }

    // Later changes do not matter for the rest of the process.
    KQDeviceTesting::setInternalInstall(!c.internalInstall);
    KQPreferences::sharedInstance()->setValueForKey("com.orvane.VeskaRegistry", "notifyActiveWatchChanges", !c.preference.value_or(false));
    // In the first case both conditions have now turned false, so a new evaluation would give
    // null; getting the same queue shows that the first result is kept.
    EXPECT_EQ(VXQueue::nearbyWatchBulletinQueue(), queue);
}

// A queue is expected only when the install is internal and the preference is on; an absent
// preference counts as off.
INSTANTIATE_TEST_SUITE_P(InstallAndPreference, VXQueueBulletinTest,
                         ::testing::Values(BulletinCase{true, true, true}, BulletinCase{true, false, false},
                                           BulletinCase{true, std::nullopt, false},
                                           BulletinCase{false, true, false}));

TEST_F(VXQueueTest, DispatchAfterWaitsTheDelayTruncatedToWholeNanoseconds) {
    auto queue = VXQueue::serialQueueWithLabel("after");
    bool halfSecond = false, immediately = false, truncated = false;
    queue->dispatchAfterWithBlock(0.5, [&] { halfSecond = true; });
    queue->dispatchAfterWithBlock(0, [&] { immediately = true; });
    // 1,000,000,000.9 ns: due after a whole second, not a nanosecond later.
    queue->dispatchAfterWithBlock(1.0000000009, [&] { truncated = true; });
    // Runs the block with delay 0 without moving the clock; the other two wait for advance.
    runUntilIdle();
    EXPECT_TRUE(immediately);
    // The clock stops just short of each deadline and then reaches it: 0.4999 + 0.0001 makes 0.5
    // seconds, and the second pair brings the total to 1.0. Rounding up to 1,000,000,001 ns would
    // leave the last block waiting at that point.
    advance(0.4999);
    EXPECT_FALSE(halfSecond);
    advance(0.0001);
    EXPECT_TRUE(halfSecond);
    advance(0.4999);
    EXPECT_FALSE(truncated);
    advance(0.0001);
    EXPECT_TRUE(truncated);
}

TEST_F(VXQueueTest, MissingWorkIsIgnored) {
    auto queue = VXQueue::serialQueueWithLabel("empty");
    queue->dispatchAsync(nullptr);
    queue->dispatchSync(nullptr);
    queue->dispatchAfterWithBlock(1.0, nullptr);
    runUntilQuiet();
    // There is no result to compare; the test passes if the three calls and the drain return
    // without a failure.
    SUCCEED();
}

TEST_F(VXQueueTest, DispatchSyncOntoItsOwnQueueOrItsTargetIsCaught) {
    auto registry = VXQueue::registryDaemonQueue();
    auto firstUnlock = VXQueue::firstUnlockQueue();
    // A plain int is enough: the first-unlock queue targets the registry queue, so the two blocks
    // do not run at the same time.
    int caught = 0;
    registry->dispatchAsync([&] {
        try {
            // A serial queue that waits for itself would never go on; the assertion must come
            // before the wait.
            registry->dispatchSync([] {});
        } catch (const KQAssertionFailure&) {
            ++caught;
        }
    });
    firstUnlock->dispatchAsync([&] {
        try {
            registry->dispatchSync([] {});  // would wait for the target it runs on
        } catch (const KQAssertionFailure&) {
            ++caught;
        }
    });
    runUntilIdle();
    // One failure from the direct case and one from the case through the target.
    EXPECT_EQ(caught, 2);
}

TEST_F(VXQueueTest, LogHandlesHaveTheirSubsystemAndCategory) {
    struct Case {
        KQLogHandle (*handle)();
        const char* category;
    };
    for (const auto& c : {Case{VXLogKWLibrary, "kwlibrary"}, Case{VXLogKWLife, "kwlife"},
                          Case{VXLogClient, "client"}}) {
        // Drops the lines of the previous round, so that exactly one line is expected each time.
        log().clear();
        // Two calls must give the same handle, not just equal settings.
        EXPECT_EQ(c.handle(), c.handle());
        KQLogDefault(c.handle(), "hello");
        ASSERT_EQ(log().lines().size(), 1u);
        EXPECT_EQ(log().lines()[0].subsystem, "com.orvane.VeskaRegistry");
        EXPECT_EQ(log().lines()[0].category, c.category);
    }
}

} // namespace
