#include "registry/store/VXSimpleReferenceCounter.h"

#include "platform/core/KQAssert.h"
#include "platform/testing/KQTestEnvironment.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;

class Holder : public KQObject {
    KQ_CLASS(Holder, KQObject)

public:
    static std::shared_ptr<Holder> make(std::string name) {
        auto h = std::shared_ptr<Holder>(new Holder());
        h->name = std::move(name);
        return h;
    }
    std::string name;

protected:
    Holder() = default;
};

enum class QueueRule { CallerThread, SyncQueue, AsyncQueue };

void PrintTo(QueueRule rule, std::ostream* os) {
    *os << (rule == QueueRule::CallerThread ? "CallerThread" : rule == QueueRule::SyncQueue ? "SyncQueue" : "AsyncQueue");
}

// Every scenario runs under each queue rule; only where the work runs differs.
class VXSimpleReferenceCounterTest : public KQTestEnvironment, public ::testing::WithParamInterface<QueueRule> {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQQueueRef queue;
        if (GetParam() != QueueRule::CallerThread) queue = KQQueue::serial("test.refcounter");
        counter = VXSimpleReferenceCounter::initWithAllocateBlockFreeBlockQueueAsync(
            [this] { events.push_back("allocate"); }, [this] { events.push_back("free"); }, queue,
            GetParam() == QueueRule::AsyncQueue);
        counter->setDidAddBlock([this](const std::shared_ptr<KQObject>& h) {
            events.push_back("didAdd " + kq::as<Holder>(h)->name);
        });
        counter->setDidRemoveBlock([this](const std::shared_ptr<KQObject>& h) {
            events.push_back("didRemove " + kq::as<Holder>(h)->name);
        });
    }
    VXSimpleReferenceCounter::ResultBlock result(const std::string& what) {
        return [this, what](bool yes) { events.push_back(what + (yes ? " YES" : " NO")); };
    }

    std::shared_ptr<VXSimpleReferenceCounter> counter;
    std::vector<std::string> events;
};

TEST_P(VXSimpleReferenceCounterTest, AddingTheSameHolderTwiceAllocatesOnce) {
    auto a = Holder::make("a");
    counter->addObjectWithAllocationBlock(a, result("add"));
    counter->addObjectWithAllocationBlock(a, result("add"));
    runUntilIdle();
    EXPECT_THAT(events, ElementsAre("didAdd a", "allocate", "add YES", "add NO"));
    EXPECT_TRUE(counter->containsObject(a));
}

TEST_P(VXSimpleReferenceCounterTest, RemovingReportsFreedOnlyForTheLastHolderThenFreesThenTellsRemoval) {
    auto a = Holder::make("a"), b = Holder::make("b"), stranger = Holder::make("stranger");
    counter->addObject(a);
    counter->addObject(b);
    runUntilIdle();
    events.clear();

    counter->removeObjectWithCleanupBlock(stranger, result("remove stranger"));
    counter->removeObjectWithCleanupBlock(a, result("remove a"));
    counter->removeObjectWithCleanupBlock(b, result("remove b"));
    counter->removeObjectWithCleanupBlock(nullptr, result("remove nil"));
    runUntilIdle();
    EXPECT_THAT(events, ElementsAre("remove stranger NO", "remove a NO", "didRemove a", "remove b YES", "free",
                                    "didRemove b", "remove nil NO"));
}

TEST_P(VXSimpleReferenceCounterTest, ClearingReportsEachHolderThenFreesOnce) {
    counter->clearWithCleanupBlock(result("clear empty"));
    for (const char* name : {"a", "b", "c"}) counter->addObject(Holder::make(name));
    runUntilIdle();
    events.erase(events.begin() + 1, events.end());  // keep "clear empty NO", drop the adds

    counter->removeAllObjectsWithCleanupBlock(result("clear"));
    runUntilIdle();
    EXPECT_THAT(events, ElementsAre("clear empty NO", "didRemove a", "didRemove b", "didRemove c", "clear YES", "free"));

    // Empty again: the next holder allocates anew.
    counter->addObjectWithAllocationBlock(Holder::make("d"), result("add"));
    runUntilIdle();
    EXPECT_EQ(events.back(), "add YES");
}

TEST_P(VXSimpleReferenceCounterTest, HoldersStayAliveOnlyWhileCounted) {
    auto a = Holder::make("a");
    std::weak_ptr<Holder> weak = a;
    counter->addObject(a);
    runUntilIdle();
    a.reset();
    EXPECT_FALSE(weak.expired());

    counter->removeObject(weak.lock());
    runUntilIdle();
    EXPECT_TRUE(weak.expired());
}

TEST_P(VXSimpleReferenceCounterTest, CallbacksRunOutsideTheMapLock) {
    // The lock is not reentrant: a callback that asks the map would abort if it were still held.
    auto a = Holder::make("a");
    std::vector<bool> seen;
    counter->setDidAddBlock([&](const std::shared_ptr<KQObject>& h) { seen.push_back(counter->containsObject(h)); });
    counter->setDidRemoveBlock([&](const std::shared_ptr<KQObject>& h) { seen.push_back(counter->containsObject(h)); });
    counter->addObjectWithAllocationBlock(a, [&](bool) { seen.push_back(counter->containsObject(a)); });
    counter->removeObjectWithCleanupBlock(a, [&](bool) { seen.push_back(counter->containsObject(a)); });
    std::vector<std::string> enumerated;
    counter->addObject(Holder::make("x"));
    counter->addObject(Holder::make("y"));
    counter->enumerateObjects([&](const std::shared_ptr<KQObject>& h) {
        enumerated.push_back(kq::as<Holder>(h)->name);
        counter->containsObject(h);
    });
    runUntilIdle();
    EXPECT_THAT(seen, ElementsAre(true, true, false, false, true, true));
    EXPECT_THAT(enumerated, ElementsAre("x", "y"));
}

INSTANTIATE_TEST_SUITE_P(QueueRules, VXSimpleReferenceCounterTest,
                         ::testing::Values(QueueRule::CallerThread, QueueRule::SyncQueue, QueueRule::AsyncQueue));

class VXSimpleReferenceCounterMisuseTest : public KQTestEnvironment {};

TEST_F(VXSimpleReferenceCounterMisuseTest, SynchronousCounterUsedFromItsOwnQueueFailsLoudly) {
    auto queue = KQQueue::serial("test.refcounter.sync");
    auto counter = VXSimpleReferenceCounter::initWithAllocateBlockFreeBlockQueueAsync(nullptr, nullptr, queue, false);
    bool asserted = false;
    queue->async([&] {
        try {
            counter->addObject(Holder::make("a"));
        } catch (const KQAssertionFailure&) {
            asserted = true;
        }
    });
    runUntilIdle();
    EXPECT_TRUE(asserted);
}

TEST_F(VXSimpleReferenceCounterMisuseTest, AddAndRemoveAreLoggedWithHolderClassAndCounter) {
    auto counter = VXSimpleReferenceCounter::initWithAllocateBlockFreeBlockQueueAsync(nullptr, nullptr, nullptr, false);
    auto a = Holder::make("a");
    counter->addObject(a);
    counter->removeObject(a);
    const std::string addr = KQFormat("%p", a.get()), self = KQFormat("%p", counter.get());
    EXPECT_TRUE(log().containsLine("Adding object Holder[" + addr + "] to reference counter " + self));
    EXPECT_TRUE(log().containsLine("Removing object Holder[" + addr + "] from reference counter " + self));
}

} // namespace
