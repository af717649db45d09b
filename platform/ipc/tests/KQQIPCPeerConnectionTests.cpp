/*
 * Exercises a peer listener and its clients end to end, from connecting through messages, replies
 * and errors to cancelling. The fixture's listener hands over each new connection, which gets its
 * own event log and a handler that logs first and then answers messages that ask for a reply.
 * Tests send from clients, let the queues run, and then read the logs on both sides. Entry i of
 * the server's connections belongs to entry i of its logs, since both lists grow together. Tests
 * that need the in-process hub skip themselves over sockets; the others wait with kqSettle.
 */
#include "platform/ipc/KQQIPCPeerConnection.h"

#include <gtest/gtest.h>

#include "platform/ipc/KQQIPCTesting.h"
#include "platform/ipc/tests/KQQIPCTestTransports.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

constexpr const char* kService = "com.test.qipc.peer";
constexpr const char* kEntitlement = "com.test.qipc.allow-peer";

// Log of what one end received, with messages and error codes kept apart and other events dropped.
// The handler holds a bare pointer to this object, so the log must stay at its address for as long
// as the handler can run.
struct Events {
    std::vector<KQQIPCDictionary> messages;
    std::vector<int64_t> errors;
    KQQIPCPeerEventHandler handler() {
        return [this](const KQQIPCPeerEvent& e) {
            if (e.isMessage()) messages.push_back(e.message);
            else if (e.isError()) errors.push_back(e.error->code());
        };
    }
};

class KQQIPCPeerConnectionTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        listener = KQQIPCPeerListener::initWithServiceName(kService);
        listener->setEventHandler([this](const KQQIPCPeerEvent& event) {
            if (event.type != KQQIPCPeerEvent::Type::Connection) return;
            auto connection = event.connection;
            serverConnections.push_back(connection);
            // Held by pointer because the vector may reallocate when a second client connects,
            // while the first connection's handler still uses its log's address.
            serverEvents.emplace_back(std::make_unique<Events>());
            Events* events = serverEvents.back().get();
            // The connection owns its handler, so a shared pointer captured there would keep the
            // connection alive through itself.
            std::weak_ptr<KQQIPCPeerConnection> weak = connection;
            connection->setEventHandler([this, events, weak](const KQQIPCPeerEvent& e) {
                events->handler()(e);
                auto c = weak.lock();
                // holdReplies is read at delivery, not at set-up, so a test can set it after SetUp
                // has run. The message is logged by then, and the client's request simply stays
                // pending.
                if (!c || !e.isMessage() || holdReplies) return;
                // Empty for a message sent without a reply handler, so a plain send such as
                // "AddClient" gets no answer.
                if (auto reply = c->replyTo(e.message)) {
                    reply->setString("Answer", e.message.getString("MessageType") + "Reply");
                    reply->setInt64("ManagerState", 10);
                    c->send(*reply);
                }
            });
            connection->resume();
        });
        listener->resume();
    }

    // The handler is in place before resume, so the first event already finds it. The caller's
    // Events is declared before the connection and therefore outlives it.
    std::shared_ptr<KQQIPCPeerConnection> client(Events& events, KQPeerIdentity identity = {}) {
        auto c = KQQIPCTesting::peerConnectAs(kService, std::move(identity));
        c->setEventHandler(events.handler());
        c->resume();
        return c;
    }

    static KQQIPCDictionary message(const char* type) {
        KQQIPCDictionary m;
        m.setString("MessageType", type);
        return m;
    }

    std::shared_ptr<KQQIPCPeerListener> listener;
    std::vector<std::shared_ptr<KQQIPCPeerConnection>> serverConnections;
    std::vector<std::unique_ptr<Events>> serverEvents;
    bool holdReplies = false;
};

TEST_F(KQQIPCPeerConnectionTest, MessagesAndRepliesTravelBothWays) {
    Events clientEvents;
    auto c = client(clientEvents);
    auto replyQueue = KQQueue::serial("test.replies");
    c->send(message("AddClient"));
    std::vector<KQQIPCPeerEvent> replies;
    bool onReplyQueue = false;
    KQQIPCDictionary query = message("QueryManagerState");
    query.setData("Descriptor", KQDataWithString("archive"));
    c->sendWithReply(query, replyQueue, [&](const KQQIPCPeerEvent& e) {
        replies.push_back(e);
        onReplyQueue = replyQueue->isCurrent();
    });
    // The size checks come first because && stops at the first false one: serverEvents[0] is not
    // touched until the listener has accepted the client.
    EXPECT_TRUE(kqSettle([&] { return serverEvents.size() == 1 && serverEvents[0]->messages.size() == 2 && replies.size() == 1; }));

    ASSERT_EQ(serverEvents.size(), 1u);
    const auto& received = serverEvents[0]->messages;
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].getString("MessageType"), "AddClient");
    EXPECT_FALSE(received[0].expectsReply());
    // A message that expects no reply yields no reply object, which is what keeps the fixture's
    // handler from answering it.
    EXPECT_FALSE(serverConnections[0]->replyTo(received[0]));
    EXPECT_TRUE(received[1].expectsReply());
    EXPECT_EQ(received[1].getData("Descriptor"), KQDataWithString("archive"));

    ASSERT_EQ(replies.size(), 1u);
    ASSERT_TRUE(replies[0].isMessage());
    EXPECT_TRUE(replies[0].message.isReply());
    EXPECT_EQ(replies[0].message.getString("Answer"), "QueryManagerStateReply");
    EXPECT_EQ(replies[0].message.getInt64("ManagerState"), 10);
    EXPECT_TRUE(onReplyQueue);
    // The reply went to the reply handler, not the event handler.
    EXPECT_TRUE(clientEvents.messages.empty());

    // The server can send on its own, e.g. a broadcast.
    serverConnections[0]->send(message("ScanResult"));
    EXPECT_TRUE(kqSettle([&] { return clientEvents.messages.size() == 1; }));
    ASSERT_EQ(clientEvents.messages.size(), 1u);
    EXPECT_EQ(clientEvents.messages[0].getString("MessageType"), "ScanResult");
}

TEST_F(KQQIPCPeerConnectionTest, EndsReachPendingRepliesAndBothHandlersOnce) {
    KQ_HUB_ONLY("the service's process dies when the test says");
    holdReplies = true;
    Events clientEvents;
    auto c = client(clientEvents);
    std::vector<int64_t> replyErrors;
    auto expectError = [&](const KQQIPCPeerEvent& e) {
        ASSERT_TRUE(e.isError());
        replyErrors.push_back(e.error->code());
    };
    // With replies held, this request is still pending when the service is interrupted, so its
    // handler has to be called with the error instead.
    c->sendWithReply(message("PurgeUpdate"), nullptr, expectError);
    runUntilIdle();

    // The server's process dies: the client may try again.
    KQQIPCTesting::interruptService(kService);
    runUntilIdle();
    EXPECT_EQ(replyErrors, (std::vector<int64_t>{KQQIPCConnectionInterrupted}));
    EXPECT_EQ(clientEvents.errors, (std::vector<int64_t>{KQQIPCConnectionInterrupted}));
    // The same interruption looks different from each end: the client gets Interrupted and can go
    // on using its connection, while the server's old connection is finished and gets Invalid.
    EXPECT_EQ(serverEvents[0]->errors, (std::vector<int64_t>{KQQIPCConnectionInvalid}));

    c->sendWithReply(message("PurgeUpdate"), nullptr, expectError);
    runUntilIdle();
    // The client object is the same, but its first send after the interruption reached the
    // listener as a new connection, logged at index 1.
    ASSERT_EQ(serverConnections.size(), 2u);

    // The client goes away: the server gets one error event.
    c->cancel();
    // The second cancel must add nothing: the lists below still hold one Invalid each, next to the
    // earlier Interrupted on the client.
    c->cancel();
    runUntilIdle();
    EXPECT_EQ(replyErrors, (std::vector<int64_t>{KQQIPCConnectionInterrupted, KQQIPCConnectionInvalid}));
    EXPECT_EQ(clientEvents.errors, (std::vector<int64_t>{KQQIPCConnectionInterrupted, KQQIPCConnectionInvalid}));
    EXPECT_EQ(serverEvents[1]->errors, (std::vector<int64_t>{KQQIPCConnectionInvalid}));

    // Sending on a cancelled connection answers at once.
    c->sendWithReply(message("PurgeUpdate"), nullptr, expectError);
    runUntilIdle();
    EXPECT_EQ(replyErrors.size(), 3u);
}

TEST_F(KQQIPCPeerConnectionTest, IdentityComesFromTheTransportNotFromMessages) {
    KQ_HUB_ONLY("each client carries the identity the test gives it");
    Events entitledEvents, plainEvents;
    auto entitled = client(entitledEvents, KQPeerIdentity::withBundleIdentifier("com.test.Entitled", {{kEntitlement, true}}));
    auto plain = client(plainEvents);
    entitled->send(message("ScanForUpdates"));
    KQQIPCDictionary forged = message("ScanForUpdates");
    // Claims the entitlement and a process identifier inside the message body; the checks below
    // show that neither changes what the connection reports about its peer.
    forged.set("entitlements", KQDictionary{{kEntitlement, true}});
    forged.setInt64("pid", 1);
    plain->send(forged);
    runUntilIdle();

    // Index 0 is the entitled client and index 1 the plain one, because they connect and send in
    // that order.
    ASSERT_EQ(serverConnections.size(), 2u);
    EXPECT_TRUE(serverConnections[0]->peerIdentity().hasBooleanEntitlement(kEntitlement));
    EXPECT_FALSE(serverConnections[1]->peerIdentity().hasEntitlement(kEntitlement));
    EXPECT_NE(serverConnections[1]->processIdentifier(), 1);
    EXPECT_NE(serverConnections[0]->processIdentifier(), serverConnections[1]->processIdentifier());
}

TEST_F(KQQIPCPeerConnectionTest, MessagesHoldValuesOnly) {
    class Plain : public KQObject {};
    Events clientEvents;
    auto c = client(clientEvents);
    KQQIPCDictionary bad = message("StartDownload");
    // An object of a class that is not a plain value cannot travel. The send fails through the
    // reply handler with Invalid, and the message after it still arrives, so the connection
    // survives.
    bad.set("Download", std::make_shared<Plain>());
    std::vector<int64_t> replyErrors;
    c->sendWithReply(bad, nullptr, [&](const KQQIPCPeerEvent& e) {
        if (e.isError()) replyErrors.push_back(e.error->code());
    });
    c->send(message("InstallUpdate"));
    EXPECT_TRUE(kqSettle([&] { return replyErrors.size() == 1 && serverEvents.size() == 1 && serverEvents[0]->messages.size() == 1; }));
    EXPECT_EQ(replyErrors, (std::vector<int64_t>{KQQIPCConnectionInvalid}));
    ASSERT_EQ(serverEvents.size(), 1u);
    ASSERT_EQ(serverEvents[0]->messages.size(), 1u);
    EXPECT_EQ(serverEvents[0]->messages[0].getString("MessageType"), "InstallUpdate");
}

}  // namespace
