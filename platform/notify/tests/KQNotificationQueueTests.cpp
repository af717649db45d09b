/*
 * Checks when the notification queue posts: at once for the Now style, and after work already
 * queued on the main queue for WhenIdle. The observers have no queue of their own, so the order of
 * entries in the list is the order of posting.
 */
#include <gtest/gtest.h>

#include "platform/notify/KQNotificationQueue.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class KQNotificationQueueTest : public KQTestEnvironment {};

TEST_F(KQNotificationQueueTest, IdlePostsComeAfterQueuedWorkAndEqualOnesCoalesce) {
    std::vector<std::string> seen;
    auto& center = KQNotificationCenter::defaultCenter();
    auto token = center.addObserverForName("Idle", nullptr, nullptr, [&](const KQNotification&) { seen.push_back("idle"); });
    auto nowToken = center.addObserverForName("Now", nullptr, nullptr, [&](const KQNotification&) { seen.push_back("now"); });
    KQNotification idle;
    idle.name = "Idle";
    auto& queue = KQNotificationQueue::defaultQueue();
    KQQueue::main()->async([&] { seen.push_back("queued work"); });
    queue.enqueueNotificationPostingStyle(idle, KQPostingStyle::WhenIdle);
    // Equal to the notification still waiting, so it is merged and the pending count stays at one.
    queue.enqueueNotificationPostingStyle(idle, KQPostingStyle::WhenIdle);
    EXPECT_EQ(queue.pendingCount(), 1u);
    KQNotification now;
    now.name = "Now";
    queue.enqueueNotificationPostingStyle(now, KQPostingStyle::Now);
    EXPECT_EQ(seen, std::vector<std::string>{"now"});
    runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::string>{"now", "queued work", "idle"}));
    queue.enqueueNotificationPostingStyle(idle, KQPostingStyle::WhenIdle);  // a new idle period posts again
    runUntilIdle();
    EXPECT_EQ(seen.back(), "idle");
    // The four entries are "now", "queued work" and one "idle" for each of the two idle periods.
    EXPECT_EQ(seen.size(), 4u);
    center.removeObserver(token);
    center.removeObserver(nowToken);
}

}  // namespace
