/*
 * Checks that observers, identified by address and name, are called from the main queue in a fixed
 * order, and that removal or replacement takes effect at once. Handlers append to a shared list,
 * which stays empty until runUntilIdle() drains the queue.
 */
#include "platform/notify/KQKelpraCenter.h"

#include <string>
#include <vector>

#include "platform/testing/KQTestEnvironment.h"

namespace {

class KelpraCenterTest : public KQTestEnvironment {
protected:
    KQKelpraCenter& center = KQKelpraCenter::sharedCenter();
    // The addresses serve as keys; the values are never read.
    int paneA = 0, paneB = 0;  // observer identities
    std::vector<std::string> seen;
};

TEST_F(KelpraCenterTest, ObserversGetTheirNamesOnTheMainQueueUntilRemoved) {
    auto record = [this](const char* who) {
        return [this, who](const std::string& name) { seen.push_back(std::string(who) + " " + name); };
    };
    ASSERT_TRUE(center.addObserver(&paneA, "com.test.one", record("A")));
    ASSERT_TRUE(center.addObserver(&paneA, "com.test.two", record("A")));
    ASSERT_TRUE(center.addObserver(&paneB, "com.test.one", record("B")));
    // An empty name is refused and registers nothing.
    EXPECT_FALSE(center.addObserver(&paneB, "", record("B")));
    EXPECT_EQ(center.observationCount(&paneA), 2u);

    center.postNotification("com.test.one");
    center.postNotification("com.test.two");
    EXPECT_TRUE(seen.empty());
    runUntilIdle();
    // Order follows the posts first and then registration, so both observers of "one" come before
    // the observer of "two".
    EXPECT_EQ(seen, (std::vector<std::string>{"A com.test.one", "B com.test.one", "A com.test.two"}));

    // Posted, then removed before the main queue ran: never delivered.
    seen.clear();
    center.postNotification("com.test.one");
    center.postNotification("com.test.two");
    center.removeEveryObserver(&paneA);
    runUntilIdle();
    EXPECT_EQ(seen, std::vector<std::string>{"B com.test.one"});
    EXPECT_EQ(center.observationCount(&paneA), 0u);

    seen.clear();
    // The same observer and name again: the new handler takes the old one's place, so one post
    // yields one entry.
    ASSERT_TRUE(center.addObserver(&paneB, "com.test.one", record("B again")));  // replaces
    center.postNotification("com.test.one");
    runUntilIdle();
    EXPECT_EQ(seen, std::vector<std::string>{"B again com.test.one"});
    center.removeObserver(&paneB, "com.test.one");
    center.postNotification("com.test.one");
    runUntilIdle();
    EXPECT_EQ(seen.size(), 1u);
}

}  // namespace
