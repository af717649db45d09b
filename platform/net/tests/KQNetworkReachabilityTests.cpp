#include "platform/core/KQSessionSteps.h"
#include "platform/net/KQNetworkReachability.h"
#include "platform/testing/KQTestEnvironment.h"

class KQNetworkReachabilityTests : public KQTestEnvironment {};

TEST_F(KQNetworkReachabilityTests, ReportsReachTheObserversOfTheirHostOnTheirQueue)
{
    auto& observer = KQNetworkReachabilityObserver::sharedObserver();
    std::vector<bool> reports;
    uint64_t token = observer.addObserverForHost("a.example", nullptr, [&](const KQDictionary& info) {
        reports.push_back(info.get(KQValue(KQNetworkReachabilityReachableKey)).boolValue());
    });
    EXPECT_EQ(observer.addObserverForHost("", nullptr, [](const KQDictionary&) {}), 0u);
    KQNetworkReachabilityTesting::setReachable("b.example", false);
    KQNetworkReachabilityTesting::setReachable("a.example", false);
    EXPECT_TRUE(reports.empty());  // delivered on the queue
    runUntilIdle();
    EXPECT_EQ(reports, std::vector<bool>{false});
    auto step = KQSessionSteps::handlerFor("reachability");
    ASSERT_TRUE(step);
    EXPECT_EQ((*step)(KQDictionary{{KQValue("host"), KQValue("a.example")}, {KQValue("reachable"), KQValue(true)}}),
              std::nullopt);
    EXPECT_TRUE((*step)(KQDictionary{{KQValue("host"), KQValue("a.example")}, {KQValue("reachable"), KQValue(1)}}));
    runUntilIdle();
    EXPECT_EQ(reports, (std::vector<bool>{false, true}));
    observer.removeObserver(token);
    EXPECT_EQ(KQNetworkReachabilityTesting::observerCount("a.example"), 0);
}

TEST_F(KQNetworkReachabilityTests, TheURLCacheKeepsItsSettings)
{
    KQURLCache::setSharedURLCache({0, 0, std::nullopt});
    EXPECT_EQ(KQURLCache::sharedURLCache().memoryCapacity, 0u);
    EXPECT_FALSE(KQURLCache::sharedURLCache().diskPath);
}
