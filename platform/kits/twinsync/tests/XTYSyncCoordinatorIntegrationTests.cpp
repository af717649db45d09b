// The client side of paired sync across processes: the fake coordinator in
// this process drives xtysyncclientd, started on demand by kqhostd.

#include <string>
#include <vector>

#include "platform/launch/KQLaunchHostClient.h"
#include "platform/notify/KQKelpra.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/XTYTestCoordinator.h"
#include "platform/testing/KQIntegrationTest.h"

namespace {

// Names the service in the launch configuration and in the fake's connection; the two must match
// for the host to start the client on demand.
constexpr const char* kService = "com.kq.test.twinsync.client";

// Sets up a host, a launch configuration and a fake coordinator for each test. The client process
// is not started by hand: the fake's first message to the service brings it up.
class XTYSyncCoordinatorIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        KQDictionary config{{"Label", "com.kq.test.twinsync.client"},
                            {"Program", KQ_TEST_SYNC_CLIENT_PATH},
                            {"Services", KQArray{kService}}};
        // Written before startHost, so the host finds the job when it comes up.
        ASSERT_TRUE(KQPlist::write(config, root() + "/System/Share/LaunchDaemons/com.kq.test.twinsync.client.plist",
                                   KQPlistFormat::XML));
        startHost();
        // Lets notifications cross process borders, which the restriction test relies on.
        ASSERT_TRUE(KQLaunchHostClient::installKelpraBackend());
        grantEntitlements({{XTYCoordinatorEntitlement, true}});
        fake = XTYTestCoordinator::initWithServiceName(kService);
        // Counts each event the fake records, so tests can wait for a number of events instead of
        // sleeping.
        fake->setEventHandler([this](const std::string&) { events.signal(); });
    }
    void TearDown() override {
        // The event handler captures the fixture, so the fake is let go before the rest is torn
        // down.
        fake.reset();
        KQIntegrationTest::TearDown();
    }

    std::shared_ptr<XTYTestCoordinator> fake;
    KQSignalCounter events;
};

TEST_F(XTYSyncCoordinatorIntegrationTest, SessionsAndTheRestrictionReachAClientInAnotherProcess) {
    fake->beginSyncSessionOfType(XTYSyncSessionType::Initial);
    // A session yields four events: two progress reports, the end of sending and the answer to the
    // begin. The count runs on, so the second wait asks for 8.
    ASSERT_TRUE(events.waitFor(4));
    fake->beginSyncSessionOfType(XTYSyncSessionType::Reunion);
    ASSERT_TRUE(events.waitFor(8));
    EXPECT_EQ(fake->events(), (std::vector<std::string>{"progress 0.10", "progress 0.50", "sending complete", "begin YES",
                                                        "progress 0.20", "progress 0.50", "sending complete",
                                                        "begin NO com.kq.test 7"}));

    KQSignalCounter changes;
    // Registered before the first publish, so that change cannot be missed.
    int token = KQKelpra::registerDispatch("com.kq.test.twinsync.restriction", KQQueue::global(),
                                           [&](int) { changes.signal(); });
    ASSERT_NE(token, KQKelpra::kInvalidToken);
    uint64_t state = 0;
    fake->publishRestriction();
    ASSERT_TRUE(changes.waitFor(1));
    ASSERT_EQ(KQKelpra::getState(token, &state), KQKelpraStatus::OK);
    // The raw number carried by the notification, not the value of the XTYSyncRestriction enum.
    EXPECT_EQ(state, 2u);  // LimitPush
    fake->liftRestrictionWithSwitchIndex(9);
    ASSERT_TRUE(changes.waitFor(2));
    ASSERT_EQ(KQKelpra::getState(token, &state), KQKelpraStatus::OK);
    EXPECT_EQ(state, 1u);  // None
    // The handler refers to the local counter, so the registration must end before the test
    // returns.
    KQKelpra::cancel(token);
}

TEST_F(XTYSyncCoordinatorIntegrationTest, OnlyTheCoordinatorDaemonMayBeginOrAbort) {
    // The client reads this binary's entitlements from its kernel identity:
    // another entitlement of the paired-sync family does not do.
    grantEntitlements({{XTYClientEntitlement, true}});
    fake->beginSyncSessionOfType(XTYSyncSessionType::Initial);
    ASSERT_TRUE(events.waitFor(1));
    fake->abortSyncSession();
    ASSERT_TRUE(events.waitFor(2));
    const auto seen = fake->events();
    ASSERT_EQ(seen.size(), 2u);
    // Finding the text at position 0 makes this a prefix check; the rest of the error may vary.
    EXPECT_EQ(seen[0].rfind("begin error ", 0), 0u) << seen[0];
    EXPECT_EQ(seen[1].rfind("abort error ", 0), 0u) << seen[1];
    // The log shows that the refusal came from the entitlement check, and not from a client that
    // failed to start.
    EXPECT_TRUE(waitForRootFileContaining("/var/log/xtysyncclientd.log",
                                          "missing entitlement com.orvane.twinsync.coordinator"));
}

}  // namespace
