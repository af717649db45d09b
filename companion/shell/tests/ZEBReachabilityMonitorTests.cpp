/*
 * Drives the network and Bluetooth monitor, and the separate brute-force endpoint check, against
 * simulated flags, HTTP replies and radio states. The monitor tests set the simulated state, start
 * the shared monitor, then change the state and drain the queue before reading the result. The
 * brute-force tests register one reply per endpoint and collect the answers in vectors, so a
 * missing or repeated completion shows up as well as a wrong one. Handlers must be registered
 * before the check starts, and an answer is read only after runUntilIdle.
 */
#include <gtest/gtest.h>

#include "companion/shell/ZEBReachabilityMonitor.h"
#include "platform/bluetooth/RVTesting.h"
#include "platform/net/KQNetworkReachability.h"
#include "platform/net/KQURLSessionTesting.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using Monitor = ZEBReachabilityMonitor;
using BruteForce = ZEBBruteForceNetworkReachabilityMonitor;

class ZEBReachabilityMonitorTests : public KQTestEnvironment {
protected:
    // Every endpoint answers 200 unless `failing` names it.
    void answerAll(const std::string& failing = "") {
        // Replaces the endpoint list first, because the loop below registers its handlers from
        // checkDomains(). The trust-check test skips this helper and gets false from the same
        // default replies.
        BruteForce::setCheckDomainsForTesting({"http://a.example", "http://b.example", "http://c.example",
                                               "http://d.example", "http://e.example", "http://f.example"});
        for (const auto& endpoint : BruteForce::checkDomains())
            KQURLSessionTesting::addHandler("GET", endpoint, [endpoint, failing](const KQURLTestRequest&) {
                KQURLTestReply reply;
                if (endpoint == failing) {
                    // An error reply that names no URL: the check has to count this endpoint as
                    // failed without learning from the error which one it was.
                    reply.kind = KQURLTestReply::Kind::Error;
                    reply.error = KQError::make(KQURLErrorDomain, -1001);  // timed out, no failing URL named
                }
                return reply;
            });
    }
};

TEST_F(ZEBReachabilityMonitorTests, SkipDefaultStartsReachableWithoutObservingTheNetwork) {
    // Set before the shared monitor is first fetched, since both getters must already answer true
    // ahead of startMonitoring.
    KQUserDefaults::standardUserDefaults()->setObjectForKey(true, "__SkipReachabilityChecks");
    auto monitor = Monitor::sharedMonitor();
    EXPECT_TRUE(monitor->isNetworkReachable());
    EXPECT_TRUE(monitor->isConnectedOverWifi());
    RVTesting::setCentralState(RVManagerState::PoweredOff);
    monitor->startMonitoring();
    EXPECT_EQ(KQNetworkReachabilityTesting::observerCount(ZEBReachabilityHost), 0);
    runUntilIdle();
    EXPECT_FALSE(monitor->isBluetoothAvailable()) << "Bluetooth still follows the central manager";
    monitor->stopMonitoring();
}

TEST_F(ZEBReachabilityMonitorTests, StartupFlagsChangesAndBluetooth) {
    // Cellular flags are in place before startMonitoring, and the two expectations follow with no
    // queue drain: the starting state is read during the call, not delivered later.
    KQNetworkReachabilityTesting::setFlags(ZEBReachabilityHost,
                                           KQNetworkReachabilityFlagsReachable | KQNetworkReachabilityFlagsIsWWAN);
    auto monitor = Monitor::sharedMonitor();
    monitor->startMonitoring();
    EXPECT_TRUE(monitor->isNetworkReachable()) << "cellular is reachable";
    EXPECT_FALSE(monitor->isConnectedOverWifi());

    int posted = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        ZEBReachabilityMonitorChangedNotification, nullptr, nullptr, [&](const KQNotification&) { ++posted; });
    // Dropping the WWAN flag changes only the Wi-Fi answer, and the next change takes away
    // reachability. Each posts one notification, which makes the 2 expected below; the starting
    // state is not counted because the observer was added after it.
    KQNetworkReachabilityTesting::setFlags(ZEBReachabilityHost, KQNetworkReachabilityFlagsReachable);
    runUntilIdle();
    EXPECT_TRUE(monitor->isConnectedOverWifi());
    KQNetworkReachabilityTesting::setReachable(ZEBReachabilityHost, false);
    runUntilIdle();
    EXPECT_FALSE(monitor->isNetworkReachable());
    EXPECT_EQ(posted, 2);

    RVTesting::setCentralState(RVManagerState::Unauthorized);
    runUntilIdle();
    EXPECT_FALSE(monitor->isBluetoothAvailable());
    RVTesting::setCentralState(RVManagerState::PoweredOn);
    runUntilIdle();
    EXPECT_TRUE(monitor->isBluetoothAvailable());
    monitor->stopMonitoring();
    EXPECT_EQ(KQNetworkReachabilityTesting::observerCount(ZEBReachabilityHost), 0);
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(ZEBReachabilityMonitorTests, UnreadableFlagsAtStartupAssumeReachable) {
    // With no flags to read, the monitor falls back to reachable and logs it, so a failed first
    // reading does not look like a lost network.
    KQNetworkReachabilityTesting::setFlagsUnreadable(ZEBReachabilityHost);
    auto monitor = Monitor::sharedMonitor();
    monitor->startMonitoring();
    EXPECT_TRUE(monitor->isNetworkReachable());
    EXPECT_TRUE(log().contains("did not get valid state at startup"));
    monitor->stopMonitoring();
}

TEST_F(ZEBReachabilityMonitorTests, FullCheckRunsOnceAndAnswersWhenAllEndpointsAnswered) {
    answerAll();
    std::vector<bool> first, second;
    // Both checks are asked for before the queue runs, so the second meets one in flight. Its
    // completion is dropped, not queued: a caller may never hear back and must not wait on the
    // answer.
    BruteForce::checkServerReachabilityWithCompletion([&](bool ok) { first.push_back(ok); });
    BruteForce::checkServerReachabilityWithCompletion([&](bool ok) { second.push_back(ok); });
    runUntilIdle();
    EXPECT_EQ(first, std::vector<bool>{true});
    EXPECT_TRUE(second.empty()) << "dropped while the first ran";
    auto requests = KQURLSessionTesting::requests();
    // Six endpoints and six requests: the dropped second check sent none of its own, or there
    // would be up to twelve.
    ASSERT_EQ(requests.size(), 6u);
    for (const auto& r : requests) {
        EXPECT_EQ(r.request.cachePolicy, KQURLRequestCachePolicy::ReloadIgnoringLocalCacheData);
        EXPECT_EQ(r.request.timeoutInterval, 10);
    }
    BruteForce::checkServerReachabilityWithCompletion([&](bool ok) { second.push_back(ok); });
    runUntilIdle();
    EXPECT_EQ(second, std::vector<bool>{true}) << "free again once answered";
}

TEST_F(ZEBReachabilityMonitorTests, OneFailingEndpointWithoutAFailingURLStillAnswersNo) {
    // Five endpoints answer and one fails. The expected vector has a single false, so the failure
    // neither leaves the check hanging nor gives a second answer.
    answerAll("http://d.example");
    std::vector<bool> answers;
    BruteForce::checkServerReachabilityWithCompletion([&](bool ok) { answers.push_back(ok); });
    runUntilIdle();
    EXPECT_EQ(answers, std::vector<bool>{false});
}

TEST_F(ZEBReachabilityMonitorTests, ServicesThatFailTheirTrustCheckAreUnreachable) {
    for (const auto& endpoint : BruteForce::checkDomains())
        KQURLSessionTesting::addHandler("GET", endpoint, [](const KQURLTestRequest&) { return KQURLTestReply(); });
    // The replies are the same plain successes that pass for the .example hosts, so an HTTP
    // success alone is not enough for these endpoints.
    std::vector<bool> answers;
    BruteForce::checkServerReachabilityWithCompletion([&](bool ok) { answers.push_back(ok); });
    runUntilIdle();
    EXPECT_EQ(answers, std::vector<bool>{false});
}

TEST_F(ZEBReachabilityMonitorTests, SingleCheck) {
    KQURLSessionTesting::addHandler("GET", "http://up.example", [](const KQURLTestRequest&) { return KQURLTestReply(); });
    std::vector<bool> answers;
    BruteForce::checkServerReachability("http://up.example/", [&](bool ok) { answers.push_back(ok); });
    // This completion stores the opposite of its answer to expose itself. Had it run, the first
    // round would have left {true, false} and the down check a third entry; with it dropped, the
    // final vector is {true, false}.
    BruteForce::checkServerReachability("http://up.example/", [&](bool ok) { answers.push_back(!ok); });
    runUntilIdle();
    // No handler is registered for this host, so the request fails, and the single check both
    // answers false and logs the URL it tried.
    BruteForce::checkServerReachability("https://down.example/", [&](bool ok) { answers.push_back(ok); });
    runUntilIdle();
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    EXPECT_TRUE(log().contains("https://down.example/ failed with error"));
}

}  // namespace
