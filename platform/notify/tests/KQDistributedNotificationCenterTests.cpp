/*
 * Checks what the distributed centre delivers while suspended and after resuming, and how the
 * object string filters observers. Posts are made through the centre itself or through
 * postFromProcess, which lets a test choose the poster's name, and runUntilIdle() lets deliveries
 * finish before the recorded objects are compared.
 */
#include "platform/notify/KQDistributedNotificationCenter.h"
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
    // Both posts match the Coalesce observer, which has no object filter, and the later one
    // replaces the earlier although their objects differ. The Drop observer matches just "other"
    // and loses it for good.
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
    // Posted under this process's own name, so the "settings" filter keeps it from the observer.
    centre.postNotificationName("m", KQDistributedNotificationCenter::processName());
    KQDistributedNotificationTesting::postFromProcess("m", "settings");
    runUntilIdle();
    EXPECT_EQ(seen, std::vector<std::string>{"m settings"});
    centre.removeObserver(token);
    KQDistributedNotificationTesting::postFromProcess("m", "settings");
    runUntilIdle();
    EXPECT_EQ(seen.size(), 1u);
    // One post under the own name and two as "settings": the record counts posts, not deliveries,
    // so the last one is in it although its observer was gone.
    EXPECT_EQ(KQDistributedNotificationTesting::posts().size(), 3u);
}
