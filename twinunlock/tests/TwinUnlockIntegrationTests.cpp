// twinunlockd as a real process: started by the launch host when an entitled
// client connects, asking the simulated watch for its state, refusing an
// unentitled client, telling the watch of the next unlock after the lock-status
// notification, and ending on SIGTERM.

#include <csignal>

#include "platform/launch/KQLaunchHostClient.h"
#include "platform/notify/KQKelpra.h"
#include "platform/testing/KQIntegrationTest.h"
#include "twinunlock/core/XQPeer.h"
#include "platform/device/KQLockState.h"
#include "platform/kits/twinunlock/XQUnlockServer.h"

namespace {

constexpr const char* kLabel = "com.orvane.twinunlockd";

struct Client : XQUnlockClient {};

class TwinUnlockIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        KQDictionary config = installDaemonFolder(KQ_TEST_TWINUNLOCK_FOLDER);
        ASSERT_EQ(config.get("Label").stringValue(), kLabel);
    }

    static KQDictionary script() {
        auto state = XQProtoPasscodeState::init();
        state->setHasPasscode(true);
        state->setIsLocked(true);
        state->setIsUnlockOnly(true);
        state->setIsWristDetectionEnabled(true);
        return {{"Replies", KQArray{KQDictionary{{"Service", XQPeerServiceName},
                                                 {"Type", uint64_t(XQMessageGetPasscodeState)},
                                                 {"ReplyType", uint64_t(XQMessagePasscodeState)},
                                                 {"ReplyBytes", state->data()}}}}};
    }

    // The twin-unlock messages the watch has received of `type`, waiting (on the
    // simulator's socket) until there are at least `count`.
    static size_t watchReceived(uint16_t type, size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        size_t seen = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            auto status = simulator({{"op", "status"}});
            if (!status) break;
            seen = 0;
            for (const KQValue& m : status->get("received").dictionaryValue().get(XQPeerServiceName).arrayValue())
                if (m.dictionaryValue().get("type").unsignedValue() == type) ++seen;
            if (seen >= count) break;
        }
        return seen;
    }

    std::shared_ptr<Client> client_ = std::make_shared<Client>();
};

TEST_F(TwinUnlockIntegrationTest, AnEntitledClientStartsTheDaemonAndHearsTheWatch) {
    grantEntitlements({{XQUnlockClientEntitlement, true}});
    startHost();
    startSimulator(script());
    auto connection = XQUnlockConnection::initWithClient(client_);
    KQSignalCounter answered;
    XQRemoteDeviceStateRef state;
    KQErrorRef error;
    connection->server([&](KQErrorRef e) {
        error = e;
        answered.signal();
    })->queryRemoteDeviceState([&](XQRemoteDeviceStateRef s, KQErrorRef e) {
        state = s;
        error = e;
        answered.signal();
    });
    ASSERT_TRUE(answered.waitFor(1));
    ASSERT_TRUE(state) << (error ? error->description() : "no error");
    EXPECT_TRUE(state->passcodeLocked());
    EXPECT_TRUE(state->unlockOnly());
    EXPECT_EQ(watchReceived(XQMessageGetPasscodeState, 1), 1u);

    // The watch asks to hear of the next unlock; the lock-status notification brings it one.
    auto ask = XQProtoSetShouldNotifyNextUnlock::init();
    ask->setShouldNotify(true);
    auto sent = simulator({{"op", "send"}, {"service", XQPeerServiceName}, {"type", uint64_t(1)}, {"bytes", ask->data()}});
    ASSERT_TRUE(sent && sent->get("ok").boolValue());
    ASSERT_TRUE(KQLaunchHostClient::installKelpraBackend());
    // Until the daemon has taken the request, an unlock is not worth telling.
    size_t unlocks = 0;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (unlocks == 0 && std::chrono::steady_clock::now() < deadline) {
        ASSERT_EQ(KQKelpra::post(KQLockStatusNotification), KQKelpraStatus::OK);
        unlocks = watchReceived(XQMessageDidUnlock, 0);
    }
    EXPECT_EQ(unlocks, 1u);

    pid_t pid = jobPid(kLabel);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(waitForExit(pid));
    EXPECT_NE(readRootFile("/var/log/twinunlockd.log").find("SIGTERM has been received, exiting..."), std::string::npos);
    const std::string ended = std::string(kLabel) + " (" + std::to_string(pid) + ") ended: status 0";
    for (auto until = std::chrono::steady_clock::now() + kPatience;
         readRootFile("/var/log/kqhostd.log").find(std::string(kLabel) + " (" + std::to_string(pid) + ") ended") ==
             std::string::npos &&
         std::chrono::steady_clock::now() < until;)
        jobPid(kLabel);  // one round trip to the host per look
    EXPECT_NE(readRootFile("/var/log/kqhostd.log").find(ended), std::string::npos);
}

TEST_F(TwinUnlockIntegrationTest, AnUnentitledClientIsRefused) {
    grantEntitlements({{"com.kq.test.other", true}});
    startHost();
    startSimulator(script());
    auto connection = XQUnlockConnection::initWithClient(client_);
    KQSignalCounter ended;
    connection->setInvalidationHandler([&] { ended.signal(); });
    connection->server()->queryRemoteDeviceState([](XQRemoteDeviceStateRef, KQErrorRef) {});
    ASSERT_TRUE(ended.waitFor(1));
    EXPECT_EQ(watchReceived(XQMessageGetPasscodeState, 0), 0u);
}

}  // namespace
