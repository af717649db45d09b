/*
 * Covers the in-process notification centre: filtering by name and poster, the thread or queue a
 * block runs on, and the ways an observation ends. Without a queue the block runs inside the post
 * call, so results can be compared straight away. With a dispatch or operation queue the tests
 * first let that queue run, and they use the gap to show that removal also stops blocks already
 * waiting.
 */
#include "platform/notify/KQNotificationCenter.h"

#include <thread>
#include <vector>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQOperationQueue.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// A bare object whose address serves as the poster in the object filter.
class Poster : public KQObject {
    KQ_CLASS(Poster, KQObject)
public:
    static std::shared_ptr<Poster> make() { return std::shared_ptr<Poster>(new Poster()); }
};

class NotificationCenterTest : public KQTestEnvironment {
protected:
    KQNotificationCenter& center = KQNotificationCenter::defaultCenter();
};

TEST_F(NotificationCenterTest, WithoutQueueBlockRunsOnPostingThreadBeforePostReturns) {
    std::vector<std::string> seen;
    std::thread::id ranOn;
    auto token = center.addObserverForName("Changed", nullptr, nullptr, [&](const KQNotification& n) {
        seen.push_back(n.name + ":" + n.userInfo.get("k").stringValue());
        ranOn = std::this_thread::get_id();
    });
    KQDictionary info;
    info.set("k", "v");
    center.postNotificationName("Changed", nullptr, info);
    center.postNotificationName("Unrelated");
    EXPECT_EQ(seen, (std::vector<std::string>{"Changed:v"}));
    // The block ran on the posting thread, within the post call, so the list could be read above
    // without any waiting.
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    center.removeObserver(token);
}

TEST_F(NotificationCenterTest, WithQueueBlockIsQueuedAndRunsThere) {
    auto queue = KQQueue::serial("com.test.observer");
    int calls = 0;
    bool onQueue = false;
    auto token = center.addObserverForName("Changed", nullptr, queue, [&](const KQNotification&) {
        ++calls;
        onQueue = queue->isCurrent();
    });
    center.postNotificationName("Changed");
    // Still zero right after the post: given a queue, the block is not run inline.
    EXPECT_EQ(calls, 0);
    runUntilIdle();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(onQueue);
    center.removeObserver(token);
}

TEST_F(NotificationCenterTest, ObjectFilterMatchesOnlyThatPoster) {
    auto a = Poster::make();
    auto b = Poster::make();
    std::vector<std::string> seen;
    auto onlyA = center.addObserverForName("Changed", a.get(), nullptr,
                                           [&](const KQNotification& n) {
                                               EXPECT_EQ(n.strongObject().get(), a.get());
                                               seen.push_back("onlyA");
                                           });
    auto any = center.addObserverForName("Changed", nullptr, nullptr,
                                         [&](const KQNotification&) { seen.push_back("any"); });
    center.postNotificationName("Changed", a.get());
    center.postNotificationName("Changed", b.get());
    center.postNotificationName("Changed");
    // The post from a reaches both observers in registration order. The one from b and the one
    // without a poster reach just the unfiltered observer, which makes one "onlyA" and three
    // "any".
    EXPECT_EQ(seen, (std::vector<std::string>{"onlyA", "any", "any", "any"}));
    center.removeObserver(onlyA);
    center.removeObserver(any);
}

TEST_F(NotificationCenterTest, RemovalStopsDeliveryIncludingAlreadyQueuedBlocks) {
    auto queue = KQQueue::serial("com.test.observer");
    int queuedCalls = 0, syncCalls = 0;
    auto queued = center.addObserverForName("Changed", nullptr, queue,
                                            [&](const KQNotification&) { ++queuedCalls; });
    auto sync = center.addObserverForName("Changed", nullptr, nullptr,
                                          [&](const KQNotification&) { ++syncCalls; });
    center.postNotificationName("Changed");  // queued block now waits on the queue
    center.removeObserver(queued);
    center.removeObserver(sync);
    center.postNotificationName("Changed");
    runUntilIdle();
    EXPECT_EQ(queuedCalls, 0);
    // The one call came from the first post, which ran the block before returning; the second post
    // followed the removal.
    EXPECT_EQ(syncCalls, 1);
    center.removeObserver(queued);  // removing twice is harmless
    center.removeObserver(nullptr);
}

TEST_F(NotificationCenterTest, ObserverCanRemoveItselfFromItsBlock) {
    int calls = 0;
    // Declared before the registration because the block captures it by reference and reads it at
    // posting time, when the assignment is done.
    KQObserverToken token;
    token = center.addObserverForName("Changed", nullptr, nullptr, [&](const KQNotification&) {
        ++calls;
        // The centre has to accept a removal made from inside its own delivery on the same thread,
        // without deadlock.
        center.removeObserver(token);
    });
    center.postNotificationName("Changed");
    center.postNotificationName("Changed");
    EXPECT_EQ(calls, 1);
}

TEST_F(NotificationCenterTest, WeakTargetStopsReceivingOnceGone) {
    struct Target {
        int calls = 0;
    };
    auto target = std::make_shared<Target>();
    // Points into the target, so it may be read until target.reset() and not after.
    int* counter = &target->calls;
    int callsAfterRelease = 0;
    center.addObserver<Target>(target, "Changed", nullptr, nullptr,
                               [](Target& t, const KQNotification&) { ++t.calls; });
    center.postNotificationName("Changed");
    EXPECT_EQ(*counter, 1);
    target.reset();
    // This observer shows that the second post really went out, so the target's silence is not a
    // missing post. The returned token is discarded, and the observation goes on without it.
    center.addObserverForName("Changed", nullptr, nullptr,
                              [&](const KQNotification&) { ++callsAfterRelease; });
    center.postNotificationName("Changed");  // must not touch the freed target
    EXPECT_EQ(callsAfterRelease, 1);
}

TEST_F(NotificationCenterTest, TestResetDropsEveryObserver) {
    int calls = 0;
    // Dropping the token does not end the observation, so the zero below is the work of the reset
    // hooks.
    center.addObserverForName("Changed", nullptr, nullptr, [&](const KQNotification&) { ++calls; });
    kq::detail::runTestResetHooks();
    center.postNotificationName("Changed");
    EXPECT_EQ(calls, 0);
}

TEST_F(NotificationCenterTest, OnAnOperationQueueEachCallIsAnOperationAndRemovalStopsQueuedOnes) {
    auto queue = KQOperationQueue::init();
    // Suspended so that the operations pile up and can be counted before any of them runs.
    queue->setSuspended(true);
    std::vector<std::string> seen;
    auto token = center.addObserverForNameOperationQueue("Changed", nullptr, queue, [&](const KQNotification& n) {
        seen.push_back(n.userInfo.get("k").stringValue());
    });
    for (const char* value : {"a", "b"}) center.postNotificationName("Changed", nullptr, KQDictionary{{"k", value}});
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(queue->operationCount(), 2u);
    // One operation at a time makes the order "a", "b" certain. The limit is set before the queue
    // resumes, or both might start together.
    queue->setMaxConcurrentOperationCount(1);
    queue->setSuspended(false);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));

    queue->setSuspended(true);
    center.postNotificationName("Changed", nullptr, KQDictionary{{"k", "c"}});
    // The operation for "c" is already queued. It must still finish, or the wait below would hang,
    // but without calling the block.
    center.removeObserver(token);
    queue->setSuspended(false);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
