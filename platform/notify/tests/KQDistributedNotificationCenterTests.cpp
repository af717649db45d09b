#include "platform/notify/KQDistributedNotificationCenter.h"
#include "platform/notify/KQDistributedNotificationTransport.h"
#include "platform/testing/KQTestEnvironment.h"

class KQDistributedNotificationCenterTests : public KQTestEnvironment {};

TEST_F(KQDistributedNotificationCenterTests, PostsAreCoalescedWhileSuspendedAndImmediateOnesGoThrough)
{
    auto& centre = KQDistributedNotificationCenter::defaultCenter();
    std::vector<std::string> coalesced, dropped;
    centre.addObserver("n", std::nullopt, KQNotificationSuspensionBehavior::Coalesce, nullptr,
                       [&](const KQDistributedNotification& n) { coalesced.push_back(n.object); });
    centre.addObserver("n", std::string("other"), KQNotificationSuspensionBehavior::Drop, nullptr,
                       [&](const KQDistributedNotification& n) { dropped.push_back(n.object); });
    centre.setSuspended(true);
    KQDistributedNotificationTesting::postFromProcess("n", "other");
    KQDistributedNotificationTesting::postFromProcess("n", "third");
    runUntilIdle();
    EXPECT_TRUE(coalesced.empty());
    centre.setSuspended(false);
    runUntilIdle();
    EXPECT_EQ(coalesced, std::vector<std::string>{"third"});
    EXPECT_TRUE(dropped.empty());
    centre.setSuspended(true);
    centre.postNotificationName("n", "other", {}, true);  // immediate
    runUntilIdle();
    EXPECT_EQ(dropped, std::vector<std::string>{"other"});
}

TEST_F(KQDistributedNotificationCenterTests, TheObjectIsThePostersNameAndObserversFilterOnIt)
{
    auto& centre = KQDistributedNotificationCenter::defaultCenter();
    std::vector<std::string> seen;
    uint64_t token = centre.addObserver("m", std::string("settings"), KQNotificationSuspensionBehavior::Coalesce, nullptr,
                                        [&](const KQDistributedNotification& n) { seen.push_back(n.name + " " + n.object); });
    centre.postNotificationName("m", KQDistributedNotificationCenter::processName());
    KQDistributedNotificationTesting::postFromProcess("m", "settings");
    runUntilIdle();
    EXPECT_EQ(seen, std::vector<std::string>{"m settings"});
    centre.removeObserver(token);
    KQDistributedNotificationTesting::postFromProcess("m", "settings");
    runUntilIdle();
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(KQDistributedNotificationTesting::posts().size(), 3u);
}

TEST_F(KQDistributedNotificationCenterTests, OwnPostsGoOutAndPostsFromElsewhereAreHeldLikeLocalOnes)
{
    auto& centre = KQDistributedNotificationCenter::defaultCenter();
    std::vector<std::string> sent, seen;
    kq::detail::setDistributedNotificationOutbound([&](const KQDistributedNotification& n, bool immediately) {
        sent.push_back(n.name + (immediately ? " now" : ""));
    });
    centre.addObserver("x", std::nullopt, KQNotificationSuspensionBehavior::Drop, nullptr,
                       [&](const KQDistributedNotification& n) { seen.push_back(n.object); });
    centre.postNotificationName("x", KQDistributedNotificationCenter::processName());
    centre.postNotificationName("x", KQDistributedNotificationCenter::processName(), {}, true);
    centre.setSuspended(true);
    kq::detail::deliverDistributedNotificationFromElsewhere({"x", "dropped", {}}, false);
    kq::detail::deliverDistributedNotificationFromElsewhere({"x", "urgent", {}}, true);
    KQDistributedNotificationTesting::postFromProcess("x", "played");
    runUntilIdle();
    kq::detail::setDistributedNotificationOutbound({});
    EXPECT_EQ(sent, (std::vector<std::string>{"x", "x now"}));  // nothing from elsewhere goes out again
    const std::string self = KQDistributedNotificationCenter::processName();
    EXPECT_EQ(seen, (std::vector<std::string>{self, self, "urgent"}));
}
