/*
 * Follows launch events from their source to the handler of a stream. An event is either delivered
 * directly through KQLaunchTesting or made from a posted KQKelpra notification that a matching
 * rule names. A stream without a handler holds its events, and setting a handler passes them on to
 * its queue, so the tests call runUntilIdle() before they look at what was received.
 */
#include "platform/launch/KQLaunchEvents.h"

#include "platform/launch/KQLaunchTesting.h"
#include "platform/notify/KQKelpra.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using Names = std::vector<std::string>;

// One shape serves two uses: as a delivered event the name is what the handler records, and as a
// descriptor it is the notification to match.
KQDictionary event(const std::string& name) {
    KQDictionary d;
    d.set(KQLaunchEventNameKey, name);
    return d;
}

class LaunchEventsTest : public KQTestEnvironment {
protected:
    // Records the event names a handler on `stream` receives, and whether
    // each arrived on the handler's queue.
    void listen(const std::string& stream) {
        queue = KQQueue::serial("com.test.events");
        KQLaunchEvents::setHandler(stream, queue, [this](KQValue e) {
            received.push_back(e.dictionaryValue().get(KQLaunchEventNameKey).stringValue());
            // Once false it stays false, so a single call off the queue is enough to fail the
            // check. It is also true when nothing arrived, which is why the received names are
            // checked beside it.
            allOnQueue = allOnQueue && queue->isCurrent();
        });
    }

    KQQueueRef queue;
    Names received;
    bool allOnQueue = true;
};

TEST_F(LaunchEventsTest, EventsBeforeTheHandlerAreHeldThenDeliveredInOrder) {
    KQLaunchTesting::deliverEvent(KQLaunchMatchingStream, event("first"));
    KQLaunchTesting::deliverEvent(KQLaunchMatchingStream, event("second"));
    KQLaunchTesting::deliverEvent("com.test.otherstream", event("elsewhere"));
    EXPECT_EQ(KQLaunchTesting::pendingEventCount(KQLaunchMatchingStream), 2u);

    listen(KQLaunchMatchingStream);
    // Sent while the two held events are still waiting to be handled; it must not overtake them.
    KQLaunchTesting::deliverEvent(KQLaunchMatchingStream, event("third"));
    EXPECT_TRUE(received.empty());  // handlers run on their queue
    runUntilIdle();
    EXPECT_EQ(received, (Names{"first", "second", "third"}));
    EXPECT_TRUE(allOnQueue);
    EXPECT_EQ(KQLaunchTesting::pendingEventCount(KQLaunchMatchingStream), 0u);
    EXPECT_EQ(KQLaunchTesting::pendingEventCount("com.test.otherstream"), 1u);
}

TEST_F(LaunchEventsTest, MatchingNotificationBecomesEventWithConfiguredName) {
    KQLaunchTesting::addMatching(KQLaunchMatchingStream, "com.test.calendar.changed",
                                 "DatebookSyncTesting");
    KQKelpra::post("com.test.calendar.changed");  // before the handler: held
    // No rule names this notification, so it leaves no event. The two expected come from the post
    // held before the handler and the one made after it.
    KQKelpra::post("com.test.unmatched");
    listen(KQLaunchMatchingStream);
    KQKelpra::post("com.test.calendar.changed");
    runUntilIdle();
    EXPECT_EQ(received, (Names{"DatebookSyncTesting", "DatebookSyncTesting"}));
}

TEST_F(LaunchEventsTest, RunTimeDescriptorsAddReplaceAndRemoveMatching) {
    using Rules = std::vector<std::pair<std::string, std::string>>;
    // The second argument is the event name the handler will see; the descriptor carries the
    // notification that triggers it.
    KQLaunchEvents::setEventDescriptor(KQLaunchMatchingStream, "Unlocked", event("com.test.unlock"));
    KQLaunchEvents::setEventDescriptor(KQLaunchMatchingStream, "Unlocked", event("com.test.unlock"));
    KQLaunchEvents::setEventDescriptor(KQLaunchMatchingStream, "Language", event("com.test.language"));
    // Setting "Unlocked" twice leaves one rule, and the rules keep the order in which they were
    // first added.
    EXPECT_EQ(KQLaunchTesting::matchingRules(KQLaunchMatchingStream),
              (Rules{{"Unlocked", "com.test.unlock"}, {"Language", "com.test.language"}}));

    listen(KQLaunchMatchingStream);
    KQKelpra::post("com.test.unlock");
    runUntilIdle();
    EXPECT_EQ(received, (Names{"Unlocked"}));  // once, though registered twice

    // An empty descriptor removes the rule, so the next post adds nothing to the one name already
    // received.
    KQLaunchEvents::setEventDescriptor(KQLaunchMatchingStream, "Unlocked", std::nullopt);
    KQKelpra::post("com.test.unlock");
    runUntilIdle();
    EXPECT_EQ(received, (Names{"Unlocked"}));
    EXPECT_EQ(KQLaunchTesting::matchingRules(KQLaunchMatchingStream), (Rules{{"Language", "com.test.language"}}));
}

TEST_F(LaunchEventsTest, DetachedStreamHoldsEventsAgain) {
    listen(KQLaunchMatchingStream);
    // A null queue and handler detach the stream, which goes back to holding events instead of
    // dropping them.
    KQLaunchEvents::setHandler(KQLaunchMatchingStream, nullptr, nullptr);
    KQLaunchTesting::deliverEvent(KQLaunchMatchingStream, event("later"));
    runUntilIdle();
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(KQLaunchTesting::pendingEventCount(KQLaunchMatchingStream), 1u);
}

TEST_F(LaunchEventsTest, ResetDropsHandlersHeldEventsAndMatching) {
    KQLaunchTesting::addMatching(KQLaunchMatchingStream, "com.test.n", "Named");
    listen(KQLaunchMatchingStream);
    KQLaunchTesting::deliverEvent(KQLaunchMatchingStream, event("queued"));
    KQLaunchTesting::deliverEvent("com.test.otherstream", event("held"));
    // Comes before runUntilIdle() on purpose: "queued" has been passed on but not yet handled, and
    // it must be dropped as well.
    KQLaunchTesting::reset();
    // If the rule had outlived the reset, this post would be held and the last count would be 1.
    KQKelpra::post("com.test.n");
    runUntilIdle();
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(KQLaunchTesting::pendingEventCount("com.test.otherstream"), 0u);
    EXPECT_EQ(KQLaunchTesting::pendingEventCount(KQLaunchMatchingStream), 0u);
}

}  // namespace
