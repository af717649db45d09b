#include <gtest/gtest.h>
#include <iterator>

#include "platform/device/KQUnlockPairingManager.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/launch/KQLaunchTesting.h"
#include "twinunlock/core/XQServer.h"
#include "twinunlock/tests/XQTestWatch.h"

namespace {

struct RecordingClient : XQUnlockClient {
    std::mutex mutex;
    std::vector<std::string> calls;
    void add(std::string call) {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
    }
    static std::string code(const KQErrorRef& e) { return e ? std::to_string(e->code()) : "nil"; }
    void didPairForUnlockError(bool s, KQErrorRef e) override { add("pair " + std::to_string(s) + " " + code(e)); }
    void didEnableOnlyRemoteUnlockError(bool s, KQErrorRef e) override {
        add("enable " + std::to_string(s) + " " + code(e));
    }
    void didDisableOnlyRemoteUnlockError(bool s, KQErrorRef e) override {
        add("disable " + std::to_string(s) + " " + code(e));
    }
    void remoteDeviceDidUnlock() override { add("unlock"); }
    void remoteDeviceDidRemoveLockoutError(bool s, KQErrorRef e) override {
        add("lockout " + std::to_string(s) + " " + code(e));
    }
    void didGetRemoteDeviceStateError(XQRemoteDeviceStateRef st, KQErrorRef) override {
        add(std::string("state ") + (st && st->passcodeLocked() ? "locked" : "unlocked"));
    }
    std::vector<std::string> seen() {
        std::lock_guard lock(mutex);
        return calls;
    }
};

struct PasscodeScreen : XQPasscodeScreenServer {
    struct Request {
        int64_t action;
        std::optional<std::string> existing;
        std::function<void(KQValue, KQErrorRef)> completion;
    };
    std::vector<Request> requests;
    void requestRemoteActionTypeExistingPasscodeCompletion(int64_t action, int64_t,
                                                          std::optional<std::string> existing,
                                                          std::function<void(KQValue, KQErrorRef)> completion) override {
        requests.push_back({action, existing, completion});
    }
};

class XQServerTests : public XQTwinUnlockTest {
protected:
    void SetUp() override {
        XQTwinUnlockTest::SetUp();
        peer.reset();  // the server makes its own
        server = XQServer::init();
        runUntilIdle();
    }
    void TearDown() override {
        clients.clear();
        server.reset();
        XQTwinUnlockTest::TearDown();
    }

    struct Client {
        std::shared_ptr<RecordingClient> recorder = std::make_shared<RecordingClient>();
        std::shared_ptr<XQUnlockConnection> connection;
        std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
        bool invalidated() const { return *ended; }
    };
    std::shared_ptr<Client> connect(KQDictionary entitlements = {{XQUnlockClientEntitlement, true}}) {
        KQQIPCTestingIdentityScope scope(KQPeerIdentity::withBundleIdentifier("com.orvane.Client", entitlements));
        auto client = std::make_shared<Client>();
        client->connection = XQUnlockConnection::initWithClient(client->recorder);
        client->connection->setInvalidationHandler([ended = client->ended] { *ended = true; });
        client->connection->server()->checkIn();
        runUntilIdle();
        clients.push_back(client);
        return client;
    }
    std::shared_ptr<KQQIPCConnection> attachScreen(std::shared_ptr<PasscodeScreen> screen, bool entitled = true) {
        KQDictionary entitlements;
        if (entitled) entitlements.set(XQPasscodeScreenEntitlement, true);
        auto connection = KQQIPCTesting::connectAs(XQPasscodeScreenServiceName,
                                                   KQPeerIdentity::withBundleIdentifier("com.orvane.Screen", entitlements));
        connection->setExportedInterface(XQPasscodeScreenServerQIPCInterface());
        connection->setExportedObject(std::static_pointer_cast<XQPasscodeScreenServer>(screen));
        connection->setRemoteObjectInterface(XQUnlockServerQIPCInterface());
        connection->resume();
        connection->remoteObjectProxy<XQUnlockServer>()->checkIn();
        runUntilIdle();
        return connection;
    }
    void keybagEvent(const char* name = XQKeybagStateChangedEvent) {
        KQLaunchTesting::deliverEvent(KQLaunchMatchingStream, {{KQLaunchEventNameKey, name}});
        runUntilIdle();
    }
    std::string remoteAction(uint32_t action) {
        auto record = XQProtoStartRemoteAction::init();
        record->setActionID(action);
        return watchSends(100, record->data());
    }

    std::shared_ptr<XQServer> server;
    std::vector<std::shared_ptr<Client>> clients;
};

TEST_F(XQServerTests, OnlyEntitledClientsAreServed) {
    const struct {
        const char* name;
        KQDictionary entitlements;
        bool accepted;
    } cases[] = {
        {"entitled", {{XQUnlockClientEntitlement, true}}, true},
        {"none", {}, false},
        {"false", {{XQUnlockClientEntitlement, false}}, false},
        {"not a boolean", {{XQUnlockClientEntitlement, "yes"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = connect(c.entitlements);
        EXPECT_EQ(client->invalidated(), !c.accepted);
    }
    EXPECT_EQ(server->connections().size(), 1u);
    // Every connection, refused ones too, is written to the daemon's log at the default level.
    size_t logged = 0;
    for (const auto& line : log().linesAtLevel(KQLogLevel::Default))
        if (line.fullText == "Server got new connection") ++logged;
    EXPECT_EQ(logged, std::size(cases));
}

TEST_F(XQServerTests, BroadcastsReachEveryClientConnectedAtTheTime) {
    auto first = connect();
    watchSends(200, XQProtoDidUnlock::init()->data());
    auto second = connect();
    watchSends(202, stateRecord(true, true, false, true));
    EXPECT_EQ(first->recorder->seen(), (std::vector<std::string>{"unlock", "state locked"}));
    EXPECT_EQ(second->recorder->seen(), std::vector<std::string>{"state locked"});

    first->connection->invalidate();
    runUntilIdle();
    EXPECT_EQ(server->connections().size(), 1u);
    watchSends(200, XQProtoDidUnlock::init()->data());
    EXPECT_EQ(first->recorder->seen().size(), 2u);
    EXPECT_EQ(second->recorder->seen().size(), 2u);
}

TEST_F(XQServerTests, ClientRequestsBecomePeerOperations) {
    auto client = connect();
    auto proxy = client->connection->server();
    proxy->pairForUnlockWithPasscode("0000");
    proxy->disableOnlyRemoteUnlock();
    proxy->requestRemoteDeviceUnlockNotification();
    proxy->requestRemoteDeviceRemoveLockout();
    runUntilIdle();
    watch->replyProtobuf(phoneSent(102).at(0), 203, completedRecord(102, true));
    runUntilIdle();
    EXPECT_EQ(client->recorder->seen(), (std::vector<std::string>{"pair 0 1", "disable 0 0", "lockout 1 nil"}));
    auto notify = phoneSent(1);
    ASSERT_EQ(notify.size(), 1u);
    EXPECT_TRUE(XQProtoSetShouldNotifyNextUnlock::initWithData(notify[0].payload)->shouldNotify());

    // A query's answer goes to its caller only.
    watch->replyToRequest(201, 202, stateRecord(true, true, true, false));
    std::vector<XQRemoteDeviceStateRef> replies;
    proxy->queryRemoteDeviceState([&](XQRemoteDeviceStateRef s, KQErrorRef) { replies.push_back(s); });
    runUntilIdle();
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_TRUE(replies[0]);
    EXPECT_TRUE(replies[0]->unlockOnly());
    EXPECT_EQ(client->recorder->seen().size(), 3u);
}

TEST_F(XQServerTests, LockStateEventsNotifyTheWatchOnceAfterItAsked) {
    auto ask = XQProtoSetShouldNotifyNextUnlock::init();
    ask->setShouldNotify(true);
    watchSends(1, ask->data());
    EXPECT_TRUE(server->trovikWantsNotificationOnNextUnlock());
    for (int32_t state : {KQLockState::kLocked, 2}) {
        KQDeviceTesting::setDeviceLockState(state);
        keybagEvent();
    }
    keybagEvent("SomethingElse");
    EXPECT_TRUE(phoneSent(200).empty());
    KQDeviceTesting::setDeviceLockState(KQLockState::kUnlocked);
    keybagEvent();
    keybagEvent();
    EXPECT_EQ(phoneSent(200).size(), 1u);
    EXPECT_FALSE(server->trovikWantsNotificationOnNextUnlock());
    EXPECT_TRUE(log().contains("Watch hasn’t asked for a notification of unlock; not bothering"));
}

TEST_F(XQServerTests, APasscodeRemovedEndsPairingOrAsksTheWatchToLeaveFirst) {
    KQDeviceTesting::setDeviceLockState(KQLockState::kNoPasscode);
    keybagEvent();
    EXPECT_EQ(KQUnlockPairingTesting::disableCalls(), std::vector<std::string>{QLXDefaultPairedDevice});
    EXPECT_TRUE(phoneSent(101).empty());

    watchSends(202, stateRecord(true, false, true, true));  // the watch is in unlock-only mode
    keybagEvent();
    EXPECT_EQ(KQUnlockPairingTesting::disableCalls().size(), 1u);
    EXPECT_EQ(phoneSent(101).size(), 1u);
    EXPECT_TRUE(log().contains("Not unpairing now; will do so when watch next connects"));
}

TEST_F(XQServerTests, RemoteActionsNeedAnAttachedPasscodeScreen) {
    // None attached: answered at once.
    std::string id = remoteAction(4);
    ASSERT_EQ(resultsFor(id).size(), 1u);
    EXPECT_FALSE(resultsFor(id)[0]->success());
    EXPECT_EQ(codeOf(resultsFor(id)[0]), XQPeerErrorNoPasscodeScreen);

    auto stranger = std::make_shared<PasscodeScreen>();
    auto refused = attachScreen(stranger, false);
    EXPECT_TRUE(refused->isInvalidated());
    id = remoteAction(4);
    EXPECT_TRUE(stranger->requests.empty());
    EXPECT_EQ(codeOf(resultsFor(id).at(0)), XQPeerErrorNoPasscodeScreen);

    auto screen = std::make_shared<PasscodeScreen>();
    auto connection = attachScreen(screen);
    id = remoteAction(2);
    ASSERT_EQ(screen->requests.size(), 1u);
    EXPECT_EQ(screen->requests[0].action, 2);
    EXPECT_EQ(screen->requests[0].existing, std::nullopt);
    EXPECT_TRUE(resultsFor(id).empty());

    // A client cannot complete it; the screen can, once.
    auto client = connect();
    client->connection->server()->didCompleteRemoteActionError(true, nullptr);
    runUntilIdle();
    EXPECT_TRUE(resultsFor(id).empty());
    connection->remoteObjectProxy<XQUnlockServer>()->didCompleteRemoteActionError(false, KQError::make("Screen", 5));
    runUntilIdle();
    screen->requests[0].completion(KQValue(), nullptr);
    runUntilIdle();
    ASSERT_EQ(resultsFor(id).size(), 1u);
    EXPECT_EQ(codeOf(resultsFor(id)[0]), 5);

    // The screen's own reply answers too.
    id = remoteAction(2);
    screen->requests.at(1).completion(KQValue(), nullptr);
    runUntilIdle();
    ASSERT_EQ(resultsFor(id).size(), 1u);
    EXPECT_TRUE(resultsFor(id)[0]->success());

    // A screen that goes away leaves none attached.
    connection->invalidate();
    runUntilIdle();
    id = remoteAction(2);
    EXPECT_EQ(codeOf(resultsFor(id).at(0)), XQPeerErrorNoPasscodeScreen);
}

TEST_F(XQServerTests, TheSignalTableEndsOnTermination) {
    XQInstallSignalHandlers();
    EXPECT_TRUE(log().contains("setting up signal handler for 15"));
    KQDaemonRuntime::setTerminationHandler(nullptr);
}

}  // namespace
