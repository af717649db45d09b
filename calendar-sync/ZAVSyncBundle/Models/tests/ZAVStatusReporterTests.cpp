/*
 * Tests the service that tells a client whether the stored fault count is above zero, and who may
 * ask. The fixture puts a recording delegate in front of the reporter, so a test can count the
 * accepted connections and look at the object each one exports. ask() plays a whole client call,
 * and the tests change the fault count or the entitlement preference between calls. Because
 * everything runs on queues, a reply or refusal is seen after runUntilIdle.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvironment.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVStatusReporter.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVTinyStore.h"
#include "calendar-sync/ZAVSyncBundle/Models/tests/ZAVPairingTestSupport.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/prefs/KQPreferences.h"

namespace {

// Passes every connection on to the reporter and keeps the accepted ones.
class RecordingDelegate : public KQQIPCListenerDelegate {
public:
    explicit RecordingDelegate(std::shared_ptr<ZAVStatusReporter> reporter) : reporter_(std::move(reporter)) {}
    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override {
        const bool accepted = reporter_->listenerShouldAcceptNewConnection(listener, connection);
        // Refused connections are left out, so the size of this list is the number of clients let
        // in.
        if (accepted) connections.push_back(connection);
        return accepted;
    }
    std::vector<std::shared_ptr<KQQIPCConnection>> connections;

private:
    // A strong reference: the reporter lives until the recorder is released as well.
    std::shared_ptr<ZAVStatusReporter> reporter_;
};

class ZAVStatusReporterTest : public ZAVPairingTest {
protected:
    void SetUp() override {
        ZAVPairingTest::SetUp();
        environment = ZAVEnvironment::init();
        environment->tinyStore();
        reporter = ZAVStatusReporter::initWithEnvironment(environment);
        recorder = std::make_shared<RecordingDelegate>(reporter);
        // Takes the delegate's place before any client connects, as connections accepted earlier
        // would not be recorded.
        reporter->listener()->setDelegate(recorder);
        runUntilIdle();
    }
    void TearDown() override {
        // Both ends are invalidated and the queues drained while the objects still exist. The
        // references go after that, and the second drain runs whatever their release has queued.
        for (auto& c : clients) c->invalidate();
        for (auto& c : recorder->connections) c->invalidate();
        runUntilIdle();
        clients.clear();
        recorder.reset();
        reporter.reset();
        environment.reset();
        runUntilIdle();
        ZAVPairingTest::TearDown();
    }

    static KQPeerIdentity entitled(const std::string& entitlement = ZAVStatusReporterDefaultClientEntitlement) {
        return KQPeerIdentity::withBundleIdentifier("com.test.StatusClient", {{entitlement, true}});
    }

    // The answer of one call, or nothing when the connection failed.
    std::optional<bool> ask(KQPeerIdentity identity) {
        auto client = KQQIPCTesting::connectAs(ZAVStatusReporterServiceName, std::move(identity));
        client->setRemoteObjectInterface(ZAVStatusReporterQIPCInterface());
        client->resume();
        clients.push_back(client);
        // Stays empty when the connection is refused, because the error handler does nothing. So
        // nullopt means refused, while false is a real answer. The reply writes to this local by
        // reference, which is why the drain comes before the return.
        std::optional<bool> answer;
        client->remoteObjectProxyWithErrorHandler<ZAVStatusReporterProtocol>([](KQErrorRef) {})->isSyncingReply(
            [&](bool syncing) { answer = syncing; });
        runUntilIdle();
        return answer;
    }
    void setFaultCount(int64_t count) { environment->tinyStore()->setIntegerValueForKey(count, ZAVFaultCountKey); }

    std::shared_ptr<ZAVEnvironment> environment;
    std::shared_ptr<ZAVStatusReporter> reporter;
    std::shared_ptr<RecordingDelegate> recorder;
    std::vector<std::shared_ptr<KQQIPCConnection>> clients;
};

TEST_F(ZAVStatusReporterTest, AnswersWhetherFaultsAreCountedAtTheMomentOfTheCall) {
    EXPECT_TRUE(KQQIPCTesting::isListening(ZAVStatusReporterServiceName));
    // No count has been written yet, and that reads as not syncing. The calls that follow show
    // that the count is read for each question and not remembered.
    EXPECT_EQ(ask(entitled()), false);
    setFaultCount(1);
    EXPECT_EQ(ask(entitled()), true);
    setFaultCount(0);
    EXPECT_EQ(ask(entitled()), false);
}

TEST_F(ZAVStatusReporterTest, RefusesClientsWithoutTheEntitlementOrWhenTheSettingIsEmpty) {
    // With a count above zero, a client let in by mistake would get true and not nullopt.
    setFaultCount(3);
    EXPECT_EQ(ask(KQPeerIdentity::withBundleIdentifier("com.test.Other", {})), std::nullopt);
    // The entitlement has to be true; holding it with the value false is the same as not having
    // it.
    const KQDictionary saysNo{{ZAVStatusReporterDefaultClientEntitlement, false}};
    EXPECT_EQ(ask(KQPeerIdentity::withBundleIdentifier("com.test.Other", saysNo)), std::nullopt);
    EXPECT_EQ(phoneLinesContaining("Refusing status reporter client"), 2u);

    auto prefs = KQPreferences::sharedInstance();
    // The setting is consulted for new connections without restarting the listener. It replaces
    // the default entitlement and does not add to it, so the client accepted before is now
    // refused.
    prefs->setValueForKey(ZAVDatebookSyncPreferencesDomain, ZAVStatusReporterClientEntitlementKey, "com.test.custom");
    EXPECT_EQ(ask(entitled()), std::nullopt);
    EXPECT_EQ(ask(entitled("com.test.custom")), true);

    prefs->setValueForKey(ZAVDatebookSyncPreferencesDomain, ZAVStatusReporterClientEntitlementKey, "");
    EXPECT_EQ(ask(entitled()), std::nullopt);
    EXPECT_EQ(ask(entitled("")), std::nullopt);
    // Of the six clients in this test, the one with the custom entitlement got through.
    EXPECT_EQ(recorder->connections.size(), 1u);
}

TEST_F(ZAVStatusReporterTest, TwoClientsGetTheirOwnEndpointAndTheSameAnswer) {
    setFaultCount(2);
    EXPECT_EQ(ask(entitled()), true);
    EXPECT_EQ(ask(entitled()), true);
    ASSERT_EQ(recorder->connections.size(), 2u);
    auto first = recorder->connections[0]->exportedObject();
    auto second = recorder->connections[1]->exportedObject();
    // One missing object would also count as different from the other, so both are checked first.
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(recorder->connections[0]->exportedInterface(), ZAVStatusReporterQIPCInterface());
}

TEST_F(ZAVStatusReporterTest, AnswersNoOnceTheEnvironmentIsGone) {
    // The count stays at 5 in the store, so the change to false below comes from the missing
    // environment and not from the count.
    setFaultCount(5);
    auto endpoint = ZAVStatusReporterEndpoint::init();
    endpoint->setEnvironment(environment);
    std::optional<bool> answer;
    endpoint->isSyncingReply([&](bool syncing) { answer = syncing; });
    EXPECT_EQ(answer, true);

    environment.reset();
    // Neither the endpoint nor the reporter owns the environment, so dropping the fixture's
    // reference is enough to end it.
    EXPECT_FALSE(endpoint->environment());
    endpoint->isSyncingReply([&](bool syncing) { answer = syncing; });
    EXPECT_EQ(answer, false);
    // The listener still accepts the client and answers no; the connection does not fail.
    EXPECT_EQ(ask(entitled()), false);
}

}  // namespace
