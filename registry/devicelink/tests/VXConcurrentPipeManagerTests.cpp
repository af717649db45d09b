/*
 * Checks how the pipes of one manager share a single pairing request to the platform. The fixture
 * makes and releases pipes on the manager's queue, the platform journal tells how often it was
 * asked, and PipeOwner records what a pipe reports. The tests cover success, refusal, a second
 * watch and an answer that has not come yet.
 */
#include "registry/devicelink/VXConcurrentPipeManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

const KQUUID kWatch = *KQUUID::initWithUUIDString("CCCCCCCC-0000-4000-8000-000000000001");
const KQUUID kOtherWatch = *KQUUID::initWithUUIDString("CCCCCCCC-0000-4000-8000-000000000002");

class PipeOwner : public KWResourceOwnerDelegate {
public:
    // Keeps availabilities as numbers so a test can compare the whole sequence: 1 is available, 2
    // is will not become available. The code stays 0 until a resource reports an error.
    void resourceAvailabilityDidChange(const std::shared_ptr<KWResource>& resource) override {
        seen.push_back(static_cast<int>(resource->availability()));
        if (resource->error()) errorCode = resource->error()->code();
    }
    std::vector<int> seen;
    int64_t errorCode = 0;
};

class VXConcurrentPipeManagerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        queue = KQQueue::serial("com.orvane.veskaregistry.test.pipes");
        manager = VXConcurrentPipeManager::initWithQueue(queue);
    }
    std::shared_ptr<VXConcurrentPipe> pipe(const std::shared_ptr<PipeOwner>& owner, const KQUUID& uuid = kWatch,
                                           std::optional<KQData> key = KQData{1, 2, 3}) {
        std::shared_ptr<VXConcurrentPipe> made;
        // Runs on the queue the manager was given; sync makes sure `made` is set before it is
        // returned.
        queue->sync([&] { made = manager->newQLXPairingToUUIDOobKeyWithDelegate(uuid, key, owner); });
        return made;
    }
    size_t adds() {
        size_t n = 0;
        for (const auto& line : QLXDeviceLinkTesting::journal())
            if (line.starts_with("QLXLocalPairingAddPairedDevice")) ++n;
        return n;
    }
    // Takes the pointer by reference so that the test's own hold is dropped, on the manager's
    // queue. Draining afterwards lets follow-up work finish before the next check.
    void release(std::shared_ptr<VXConcurrentPipe>& p) {
        queue->sync([&] { p.reset(); });
        runUntilIdle();
    }

    KQQueueRef queue;
    std::shared_ptr<VXConcurrentPipeManager> manager;
};

TEST_F(VXConcurrentPipeManagerTest, TwoPipesAskOnceAndALaterPipeIsAvailableAtOnce) {
    auto a = std::make_shared<PipeOwner>(), b = std::make_shared<PipeOwner>();
    auto first = pipe(a), second = pipe(b);
    runUntilIdle();
    EXPECT_EQ(adds(), 1u);
    EXPECT_EQ(a->seen, std::vector<int>{1});
    EXPECT_EQ(b->seen, std::vector<int>{1});
    EXPECT_EQ(first->uuid(), kWatch);
    EXPECT_TRUE(manager->qlxIsPaired());

    release(first);
    release(second);
    // With both pipes gone the manager reads as becoming available again, yet the pairing is not
    // asked for anew: the third pipe is available at once and the add count stays 1.
    EXPECT_EQ(manager->availability(), KWResourceAvailability::ResourceIsBecomingAvailable);
    auto c = std::make_shared<PipeOwner>();
    auto third = pipe(c);
    EXPECT_EQ(third->availability(), KWResourceAvailability::ResourceIsAvailable);
    runUntilIdle();
    EXPECT_EQ(adds(), 1u);
    EXPECT_EQ(c->seen, std::vector<int>{1});
}

TEST_F(VXConcurrentPipeManagerTest, ARefusalIsFinalAndReportedWithTheSameError) {
    // Must be set before the first pipe is made, because making it leads to the platform call that
    // is to fail.
    QLXDeviceLinkTesting::failNextCall("QLXLocalPairingAddPairedDevice", KQError::make(QLXErrorDomain, 17));
    auto a = std::make_shared<PipeOwner>();
    auto first = pipe(a);
    runUntilIdle();
    EXPECT_EQ(a->seen, std::vector<int>{2});
    EXPECT_EQ(a->errorCode, 17);
    release(first);

    auto b = std::make_shared<PipeOwner>();
    auto second = pipe(b);
    // The second pipe carries error 17 before the queue is drained, so the refusal comes from what
    // the manager kept, not from a new call.
    ASSERT_NE(second->error(), nullptr);
    EXPECT_EQ(second->availability(), KWResourceAvailability::ResourceWillNotBecomeAvailable);
    EXPECT_EQ(second->error()->code(), 17);
    runUntilIdle();
    EXPECT_EQ(adds(), 1u);
}

TEST_F(VXConcurrentPipeManagerTest, AnotherWatchGetsNoneAndChangesNothing) {
    auto a = std::make_shared<PipeOwner>();
    auto first = pipe(a, kWatch, KQData{7});
    // A request for a different watch must leave the key alone too: it stays {7} and does not
    // become {9}.
    EXPECT_EQ(pipe(a, kOtherWatch, KQData{9}), nullptr);
    EXPECT_EQ(manager->uuid(), kWatch);
    EXPECT_EQ(manager->oobKey(), KQData{7});
    // The same watch again replaces the key.
    auto again = pipe(a, kWatch, KQData{8});
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(manager->oobKey(), KQData{8});
    queue->sync([&] {
        first.reset();
        again.reset();
    });
}

TEST_F(VXConcurrentPipeManagerTest, APipeMadeWhileThePlatformAnswersWaitsForThatAnswer) {
    QLXDeviceLinkTesting::holdNextCall("QLXLocalPairingAddPairedDevice");
    auto a = std::make_shared<PipeOwner>();
    auto first = pipe(a);
    runUntilIdle();
    release(first);
    // The held call never answers: a new pipe must not ask a second time.
    auto second = pipe(a);
    runUntilIdle();
    EXPECT_EQ(adds(), 1u);
    EXPECT_EQ(second->availability(), KWResourceAvailability::ResourceIsBecomingAvailable);
    queue->sync([&] { second.reset(); });
}

}  // namespace
