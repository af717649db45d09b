#include <gtest/gtest.h>

#include "platform/kits/twinunlock/XQUnlockServer.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/XQTestUnlockServer.h"

namespace {

struct Client : XQUnlockClient {
    std::vector<std::string> calls;
    void remoteDeviceDidUnlock() override { calls.push_back("unlock"); }
    void didGetRemoteDeviceStateError(XQRemoteDeviceStateRef state, KQErrorRef) override {
        calls.push_back(state && state->unlockOnly() ? "state unlock-only" : "state");
    }
};

class XQUnlockConnectionTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        server = XQTestUnlockServer::init();
        server->startListening();
    }
    std::shared_ptr<XQTestUnlockServer> server;
};

TEST_F(XQUnlockConnectionTests, RequestsReachTheServerAndCallbacksTheClient) {
    auto client = std::make_shared<Client>();
    auto connection = XQUnlockConnection::initWithClient(client);
    auto state = XQRemoteDeviceState::init();
    state->setUnlockOnly(true);
    server->setRemoteDeviceState(state);
    server->setWristDetectionError(KQError::make("D", 2));

    auto proxy = connection->server();
    proxy->checkIn();
    proxy->requestRemoteDeviceRemoteActionType(4, 1);
    XQRemoteDeviceStateRef answered;
    proxy->queryRemoteDeviceState([&](XQRemoteDeviceStateRef s, KQErrorRef) { answered = s; });
    KQErrorRef wrist;
    proxy->requestDeviceSetWristDetectionDisabledCompletion(true, [&](KQErrorRef e) { wrist = e; });
    runUntilIdle();
    EXPECT_EQ(server->requests(),
              (std::vector<std::string>{"checkIn", "requestRemoteDeviceRemoteAction:type: 4 1", "queryRemoteDeviceState:",
                                        "requestDeviceSetWristDetectionDisabled:completion: YES"}));
    ASSERT_TRUE(answered);
    EXPECT_TRUE(answered->unlockOnly());
    ASSERT_TRUE(wrist);
    EXPECT_EQ(wrist->code(), 2);

    server->broadcast([&](XQUnlockClient& c) {
        c.remoteDeviceDidUnlock();
        c.didGetRemoteDeviceStateError(state, nullptr);
    });
    runUntilIdle();
    EXPECT_EQ(client->calls, (std::vector<std::string>{"unlock", "state unlock-only"}));

    // A client that is gone hears nothing, and nothing fails.
    client.reset();
    server->broadcast([](XQUnlockClient& c) { c.remoteDeviceDidUnlock(); });
    runUntilIdle();
    connection->invalidate();
    runUntilIdle();
    EXPECT_EQ(server->clientCount(), 0u);
}

}  // namespace
