/*
 * Checks how reachability changes travel from the testing calls, or from the "reachability"
 * session step, to observers registered by host. Reports are queued, so a test changes the state,
 * calls runUntilIdle and only then reads what its block collected. The observer registry is
 * shared, and the blocks write to locals of the test, so the token is removed before the test
 * ends.
 */
#include <cstring>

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
    // The change to b.example must leave no report: only the one for a.example is expected below.
    KQNetworkReachabilityTesting::setReachable("b.example", false);
    KQNetworkReachabilityTesting::setReachable("a.example", false);
    EXPECT_TRUE(reports.empty());  // delivered on the queue
    runUntilIdle();
    EXPECT_EQ(reports, std::vector<bool>{false});
    auto step = KQSessionSteps::handlerFor("reachability");
    ASSERT_TRUE(step);
    // The step answers nullopt when it accepts its input and a value when it refuses. The number 1
    // is not taken for a boolean, so only the first call adds a report.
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

TEST_F(KQNetworkReachabilityTests, FlagWordsAreReportedAndReadable)
{
    EXPECT_EQ(KQNetworkReachabilityGetFlags("a.example"), KQNetworkReachabilityFlagsReachable)
        << "a host nothing was said of is reachable";
    std::vector<std::pair<bool, KQData>> reports;
    uint64_t token = KQNetworkReachabilityObserver::sharedObserver().addObserverForHost(
        "a.example", nullptr, [&](const KQDictionary& info) {
            reports.emplace_back(info.get(KQNetworkReachabilityReachableKey).boolValue(),
                                 info.get(KQNetworkReachabilityFlagsKey).dataValue());
        });
    const uint32_t cellular = KQNetworkReachabilityFlagsReachable | KQNetworkReachabilityFlagsIsWWAN;
    KQNetworkReachabilityTesting::setFlags("a.example", cellular);
    // Both changes are made before the queue runs, so a report must carry the flags of its own
    // change. The first still shows the cellular word, although the host's flags are 0 by the time
    // it is read.
    KQNetworkReachabilityTesting::setReachable("a.example", false);
    runUntilIdle();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reports[0].first);
    uint32_t word = 0;
    ASSERT_EQ(reports[0].second.size(), sizeof word);
    // The flags travel as raw bytes in native order; memcpy reads them whatever the alignment of
    // the buffer.
    std::memcpy(&word, reports[0].second.data(), sizeof word);
    EXPECT_EQ(word, cellular);
    EXPECT_FALSE(reports[1].first);
    EXPECT_EQ(KQNetworkReachabilityGetFlags("a.example"), 0u);
    KQNetworkReachabilityTesting::setFlagsUnreadable("a.example");
    EXPECT_FALSE(KQNetworkReachabilityGetFlags("a.example"));
    KQNetworkReachabilityObserver::sharedObserver().removeObserver(token);
}
