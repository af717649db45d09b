#include <gtest/gtest.h>

#include <mutex>

#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/kits/watchmedia/QOBMessages.h"
#include "platform/kits/watchmedia/QOBQLXMessageCenter.h"
#include "platform/log/KQLogTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class Outcomes : public QOBQLXMessageCenterDelegate {
public:
    void messageCenterMessageWithIdentifierDidSendWithSuccessError(QOBQLXMessageCenter*, const std::string& identifier,
                                                                   bool success, const KQErrorRef& error) override {
        std::lock_guard lock(mutex);
        outcomes.push_back({identifier, success, error ? error->code() : 0});
    }
    struct Outcome {
        std::string identifier;
        bool success;
        int64_t code;
    };
    std::mutex mutex;
    std::vector<Outcome> outcomes;
};

class MessageCenterTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        link = QLXTestLink::install();
        link->pairWatch(watch, {}, {.makeDefault = true, .linkUp = true});
        peer = std::make_shared<QLXScriptedPeer>(QOBRazorezavServiceName);
        link->addPeer(watch, peer);
        center = QOBQLXMessageCenter::new_();
        outcomes = std::make_shared<Outcomes>();
        center->setDelegate(outcomes);
        center->setMessageHandlerForIncomingMessagesOfType(
            [this](const QOBQLXIncomingMessage& m) {
                std::lock_guard lock(mutex);
                received.push_back(m);
            },
            QOBMessageTypeGetState);
        center->startHandlingMessages();
    }
    void TearDown() override {
        center.reset();
        runUntilIdle();
        KQTestEnvironment::TearDown();
    }
    std::optional<std::string> sendState(const std::string& queueOne, KQData payload) {
        return center
            ->sendMessageWithProtobufDataMessageTypePriorityTimeoutBypassCoupraSkipStorageExpectReplyQueueOneIdentifier(
                payload, QOBMessageTypeSetState, 1, QOBStateMessageTimeout, false, false, false, queueOne);
    }

    KQUUID watch = KQUUID::random();
    std::shared_ptr<QLXTestLink> link;
    std::shared_ptr<QLXScriptedPeer> peer;
    std::shared_ptr<QOBQLXMessageCenter> center;
    std::shared_ptr<Outcomes> outcomes;
    std::mutex mutex;
    std::vector<QOBQLXIncomingMessage> received;
};

TEST_F(MessageCenterTest, IncomingMessagesReachTheHandlerOfTheirTypeAndRepliesAnswerThem) {
    const std::string asked = peer->sendProtobuf(QOBMessageTypeGetState, KQData{0x08, 0x01});
    peer->sendProtobuf(99, KQData{0x08, 0x01});
    runUntilIdle();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].data, (KQData{0x08, 0x01}));
    EXPECT_EQ(received[0].identifier, asked);
    EXPECT_TRUE(log().contains("Dropping incoming message of type 99"));

    auto identifier = center->sendMessageWithProtobufDataMessageTypePriorityTimeoutBypassCoupraSkipStorageInReplyTo(
        KQData{0x18, 0x00}, QOBMessageTypeCommandResult, 1, QOBCommandMessageTimeout, true, true, received[0]);
    ASSERT_TRUE(identifier);
    runUntilIdle();
    auto got = peer->received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].isResponse);
    EXPECT_EQ(got[0].type, QOBMessageTypeCommandResult);
    EXPECT_EQ(got[0].incomingResponseIdentifier, asked);
    EXPECT_EQ(got[0].priority, QLXPriorityUrgent);
    std::lock_guard lock(outcomes->mutex);
    ASSERT_EQ(outcomes->outcomes.size(), 1u);
    EXPECT_EQ(outcomes->outcomes[0].identifier, *identifier);
    EXPECT_TRUE(outcomes->outcomes[0].success);
}

TEST_F(MessageCenterTest, ANewerMessageOfTheSameQueueOneIdentifierReplacesAWaitingOne) {
    link->setLinkUp(watch, false);
    auto first = sendState("RazorezavSetState-1", KQData{1});
    auto other = sendState("RazorezavSetState-2", KQData{2});
    auto second = sendState("RazorezavSetState-1", KQData{3});
    ASSERT_TRUE(first && other && second);
    runUntilIdle();
    link->setLinkUp(watch, true);
    runUntilIdle();
    std::vector<KQData> payloads;
    for (const auto& m : peer->received()) payloads.push_back(m.payload);
    EXPECT_EQ(payloads, (std::vector<KQData>{{2}, {3}}));
    std::lock_guard lock(outcomes->mutex);
    ASSERT_EQ(outcomes->outcomes.size(), 3u);
    for (const auto& o : outcomes->outcomes) {
        SCOPED_TRACE(o.identifier);
        EXPECT_EQ(o.success, o.identifier != *first);
        if (o.identifier == *first) {
            EXPECT_EQ(o.code, QLXErrorMessageReplaced);
        }
    }
}

}  // namespace
