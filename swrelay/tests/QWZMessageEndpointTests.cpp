#include "swrelay/Common/QWZMessageEndpoint.h"

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQException.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/kits/softwareupdate/QWZDefines.h"
#include "platform/kits/softwareupdate/QWZUtilities.h"

namespace {

KQData encode(const KQDictionary& message) { return *KQPlist::dataFromValue(message, KQPlistFormat::Binary); }
KQDictionary decode(const QLXPeerMessage& message) { return KQPlist::valueFromData(message.payload).dictionaryValue(); }

struct Completions {
    std::vector<KQErrorRef> errors;
    QWZMessageCompletion block() {
        return [this](const KQErrorRef& e) { errors.push_back(e); };
    }
};

struct Replies {
    std::vector<std::pair<std::optional<KQDictionary>, KQErrorRef>> calls;
    QWZMessageReply block() {
        return [this](const std::optional<KQDictionary>& r, const KQErrorRef& e) { calls.emplace_back(r, e); };
    }
};

class QWZMessageEndpointTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        link = QLXTestLink::install();
        link->pairWatch(watch);
        peer = std::make_shared<QLXScriptedPeer>(QWZMessageEndpointServiceName);
        link->addPeer(watch, peer);
        endpoint = QWZMessageEndpoint::init();
        endpoint->resume();
        runUntilIdle();
    }

    // The watch sends `message` (unanswered unless `inAnswerTo`) and the phone's answer, if any, is returned.
    std::string watchSends(const KQData& bytes, std::string inAnswerTo = {}) {
        std::string id = peer->sendData(bytes, std::move(inAnswerTo));
        runUntilIdle();
        return id;
    }

    // The error of the phone's error reply to the watch's message `id`.
    KQErrorRef errorReplyTo(const std::string& id) {
        for (const auto& m : peer->received())
            if (m.incomingResponseIdentifier == id) return QWZUnarchivedObjectForKey<KQError>(decode(m), QWZErrorKey);
        return nullptr;
    }

    KQUUID watch = KQUUID::random();
    std::shared_ptr<QLXTestLink> link;
    std::shared_ptr<QLXScriptedPeer> peer;
    std::shared_ptr<QWZMessageEndpoint> endpoint;
};

TEST_F(QWZMessageEndpointTests, SendsDropNullMarkersAndFollowTheCriticalityRule) {
    struct Case {
        bool critical;
        std::optional<double> timeout;
        int64_t priority;
        double expectedTimeout;
    };
    for (const auto& c : {Case{true, std::nullopt, 300, 90}, Case{false, std::nullopt, 200, 3600},
                          Case{true, 12.5, 300, 12.5}, Case{false, 7, 200, 7}}) {
        Completions done;
        endpoint->sendMessageIsCriticalUseTimeoutCompletion(
            KQDictionary{{QWZMessageTypeKey, QWZMessageTypeScanForUpdates},
                         {QWZDescriptorKey, QWZArchivedDataForObject(KQValue())},
                         {"Kept", int64_t{1}}},
            c.critical, c.timeout, done.block());
        runUntilIdle();
        const auto sent = peer->received().back();
        EXPECT_EQ(decode(sent), (KQDictionary{{QWZMessageTypeKey, "ScanForUpdates"}, {"Kept", int64_t{1}}}));
        EXPECT_EQ(sent.priority, c.priority);
        EXPECT_FALSE(sent.expectsPeerResponse);
        auto options = QLXDeviceLinkTesting::sendOptions(sent.identifier);
        ASSERT_TRUE(options);
        EXPECT_EQ(options->get(QLXSendMessageOptionTimeoutKey).doubleValue(), c.expectedTimeout);
        EXPECT_TRUE(options->get(QLXSendMessageOptionEnforceRemoteTimeoutsKey).isBool());
        EXPECT_FALSE(options->get(QLXSendMessageOptionEnforceRemoteTimeoutsKey).boolValue());
        EXPECT_FALSE(options->contains(QLXSendMessageOptionPeerResponseIdentifierKey));
        ASSERT_EQ(done.errors.size(), 1u);
        EXPECT_FALSE(done.errors[0]);
        EXPECT_TRUE(log().contains("Sent message: ScanForUpdates with identifier: " + sent.identifier));
    }
}

TEST_F(QWZMessageEndpointTests, RepliesReachTheReplyBlockOnceAsResultOrError) {
    const auto watchError = KQError::make("WatchUpdate", 8, {{KQLocalizedDescriptionKey, "busy"}});
    int sent = 0;
    peer->onData([&](QLXScriptedPeer& p, const QLXPeerMessage& m) {
        if (decode(m).get(QWZMessageTypeKey).stringValue() == "PurgeUpdate") {
            p.replyData(m, encode({{QWZErrorKey, QWZArchivedDataForObject(KQValue(watchError))}}));
        } else {
            // A result, then the same reply again.
            p.replyData(m, encode({{QWZManagerStateKey, int64_t{3}}, {QWZPasscodeKey, "123456"}}));
            p.replyData(m, encode({{QWZManagerStateKey, int64_t{4}}}));
        }
        ++sent;
    });
    Replies state, purge;
    endpoint->sendMessageIsCriticalWithReply(KQDictionary{{QWZMessageTypeKey, QWZMessageTypeQueryManagerState}}, true,
                                             state.block());
    endpoint->sendMessageIsCriticalWithReply(KQDictionary{{QWZMessageTypeKey, QWZMessageTypePurgeUpdate}}, true,
                                             purge.block());
    runUntilIdle();
    ASSERT_EQ(sent, 2);
    EXPECT_TRUE(peer->received()[0].expectsPeerResponse);

    ASSERT_EQ(state.calls.size(), 1u);
    ASSERT_TRUE(state.calls[0].first);
    EXPECT_EQ(state.calls[0].first->get(QWZManagerStateKey).integerValue(), 3);
    EXPECT_FALSE(state.calls[0].second);
    EXPECT_EQ(log().count("No reply handler set for message identifier " + peer->received()[0].identifier), 1u);
    // The log line keeps the passcode out.
    EXPECT_TRUE(log().contains("<redacted>"));
    EXPECT_FALSE(log().contains("123456"));

    ASSERT_EQ(purge.calls.size(), 1u);
    EXPECT_FALSE(purge.calls[0].first);
    ASSERT_TRUE(purge.calls[0].second);
    EXPECT_TRUE(purge.calls[0].second->isEqual(*watchError));
}

TEST_F(QWZMessageEndpointTests, FailedSendsSettleCompletionAndReplyWithCodeTwo) {
    peer->setSilent(true);
    Completions done;
    Replies reply;
    endpoint->sendMessageIsCriticalCompletion(KQDictionary{{QWZMessageTypeKey, QWZMessageTypeStartDownload}}, true,
                                              done.block());
    endpoint->sendMessageIsCriticalWithReply(KQDictionary{{QWZMessageTypeKey, QWZMessageTypeQueryManagerState}}, true,
                                             reply.block());
    runUntilIdle();
    EXPECT_TRUE(done.errors.empty());
    EXPECT_TRUE(reply.calls.empty());

    advance(91);  // past the critical time-out
    ASSERT_EQ(done.errors.size(), 1u);
    ASSERT_TRUE(done.errors[0]);
    EXPECT_TRUE(done.errors[0]->is(QWZErrorDomain, 2));
    EXPECT_EQ(done.errors[0]->localizedDescription(), "failed to send message");
    ASSERT_TRUE(done.errors[0]->underlyingError());
    EXPECT_TRUE(done.errors[0]->underlyingError()->is(QLXErrorDomain, QLXErrorMessageTimedOut));
    ASSERT_EQ(reply.calls.size(), 1u);
    EXPECT_FALSE(reply.calls[0].first);
    EXPECT_TRUE(reply.calls[0].second->is(QWZErrorDomain, 2));
    EXPECT_EQ(QWZMessageEndpoint::transactionCount(), 0);
}

TEST_F(QWZMessageEndpointTests, AFailureReportedWithoutAnErrorIsStillAFailure) {
    peer->setSilent(true);
    Completions done;
    Replies reply;
    endpoint->sendMessageIsCriticalCompletion(KQDictionary{{QWZMessageTypeKey, "A"}}, true, done.block());
    endpoint->sendMessageIsCriticalWithReply(KQDictionary{{QWZMessageTypeKey, "B"}}, true, reply.block());
    runUntilIdle();
    ASSERT_EQ(peer->received().size(), 2u);
    endpoint->queue()->sync([&] {
        for (const auto& m : peer->received())
            endpoint->serviceAccountIdentifierDidSendWithSuccessError(endpoint->service(), nullptr, m.identifier, false,
                                                                      nullptr);
    });
    runUntilIdle();
    ASSERT_EQ(done.errors.size(), 1u);
    ASSERT_TRUE(done.errors[0]);
    EXPECT_TRUE(done.errors[0]->is(QWZErrorDomain, 2));
    EXPECT_FALSE(done.errors[0]->underlyingError());
    ASSERT_EQ(reply.calls.size(), 1u);
    EXPECT_TRUE(reply.calls[0].second->is(QWZErrorDomain, 2));

    advance(91);  // the link's own time-out result finds nothing left to settle
    EXPECT_EQ(done.errors.size(), 1u);
    EXPECT_EQ(reply.calls.size(), 1u);
}

TEST_F(QWZMessageEndpointTests, NilMessagesFailAtOnceWithCodeOne) {
    Completions done;
    Replies reply;
    endpoint->sendMessageIsCriticalCompletion(std::nullopt, true, done.block());
    endpoint->sendMessageIsCriticalWithReply(std::nullopt, true, reply.block());
    endpoint->sendMessageIsCriticalCompletion(std::nullopt, true, nullptr);
    runUntilIdle();
    ASSERT_EQ(done.errors.size(), 1u);
    EXPECT_TRUE(done.errors[0]->is(QWZErrorDomain, 1));
    EXPECT_EQ(done.errors[0]->localizedDescription(), "Cannot send nil message");
    ASSERT_EQ(reply.calls.size(), 1u);
    EXPECT_TRUE(reply.calls[0].second->is(QWZErrorDomain, 1));
    EXPECT_TRUE(peer->received().empty());
    bool onTheDaemonsHandle = false;
    for (const auto& line : log().lines("Logging"))
        onTheDaemonsHandle |= line.subsystem == "com.orvane.swrelay" && line.fullText == "Cannot send nil message";
    EXPECT_TRUE(onTheDaemonsHandle);
}

TEST_F(QWZMessageEndpointTests, HandlersGetWatchMessagesAndRepliesCarryTheirIdentifier) {
    std::vector<std::pair<std::string, std::string>> first, second;
    endpoint->setHandlerForMessagesOfType([&](const KQDictionary& m, const std::string& id) {
        first.emplace_back(m.get(QWZMessageTypeKey).stringValue(), id);
    }, QWZMessageTypeFetchDocumentation);
    // Registering again replaces; one handler may serve several types.
    endpoint->setHandlerForMessagesOfTypes(
        [&](const KQDictionary& m, const std::string& id) {
            second.emplace_back(m.get(QWZMessageTypeKey).stringValue(), id);
            endpoint->sendReplyToMessageIsCritical({{"Answer", int64_t{1}}}, id, true);
        },
        {QWZMessageTypeFetchDocumentation, QWZMessageTypeRetrieveSsoToken});

    std::string fetch = watchSends(encode({{QWZMessageTypeKey, QWZMessageTypeFetchDocumentation}}));
    std::string token = watchSends(encode({{QWZMessageTypeKey, QWZMessageTypeRetrieveSsoToken}}));
    EXPECT_TRUE(first.empty());
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0], (std::pair<std::string, std::string>{"FetchDocumentation", fetch}));
    EXPECT_EQ(second[1], (std::pair<std::string, std::string>{"RetrieveSsoToken", token}));
    ASSERT_EQ(peer->received().size(), 2u);
    EXPECT_EQ(peer->received()[0].incomingResponseIdentifier, fetch);
    EXPECT_EQ(decode(peer->received()[0]), (KQDictionary{{"Answer", int64_t{1}}}));
    EXPECT_EQ(QLXDeviceLinkTesting::sendOptions(peer->received()[0].identifier)
                  ->get(QLXSendMessageOptionPeerResponseIdentifierKey)
                  .stringValue(),
              fetch);
    EXPECT_TRUE(log().contains("Sent message reply to: " + fetch + " with identifier: "));
}

TEST_F(QWZMessageEndpointTests, UndeliverableWatchMessagesGetACriticalErrorReply) {
    struct Case {
        const char* name;
        KQData bytes;
        const char* description;
    };
    for (const auto& c : {Case{"no handler", encode({{QWZMessageTypeKey, "Mystery"}}), "No handler for message type 'Mystery'"},
                          Case{"no type", encode({{"Other", int64_t{1}}}), "Dropping message without 'MessageType' key"},
                          Case{"type not a string", encode({{QWZMessageTypeKey, int64_t{4}}}),
                               "Dropping message without 'MessageType' key"},
                          Case{"not a property list", KQData{'j', 'u', 'n', 'k'}, "Unparseable QLX message"},
                          Case{"not a dictionary", *KQPlist::dataFromValue(KQArray{}, KQPlistFormat::Binary),
                               "Unparseable QLX message"}}) {
        const size_t before = peer->received().size();
        std::string id = watchSends(c.bytes);
        ASSERT_EQ(peer->received().size(), before + 1) << c.name;
        EXPECT_EQ(peer->received().back().priority, 300) << c.name;
        auto error = errorReplyTo(id);
        ASSERT_TRUE(error) << c.name;
        EXPECT_TRUE(error->is(QWZErrorDomain, 1)) << c.name;
        EXPECT_EQ(error->localizedDescription(), c.description) << c.name;
    }
    // A reply nobody waits for is only logged.
    const size_t before = peer->received().size();
    watchSends(encode({{"Late", true}}), "unknown-id");
    EXPECT_EQ(peer->received().size(), before);
    EXPECT_TRUE(log().contains("No reply handler set for message identifier unknown-id"));
}

TEST_F(QWZMessageEndpointTests, ErrorReplyWithoutIdentifierSendsNothing) {
    endpoint->sendErrorReplyToMessageIsCritical(QWZCreateError(QWZErrorDomain, 21, nullptr), "", true);
    runUntilIdle();
    EXPECT_TRUE(peer->received().empty());
}

TEST_F(QWZMessageEndpointTests, DisconnectionBlocksRunTogetherInOrderOnceTheWatchIsGone) {
    EXPECT_TRUE(endpoint->isConnected());
    std::vector<int> ran;
    endpoint->executeBlockWhenDisconnected([&] { ran.push_back(1); });
    endpoint->executeBlockWhenDisconnected([&] { ran.push_back(2); });
    endpoint->executeBlockWhenDisconnected(nullptr);
    runUntilIdle();
    EXPECT_TRUE(ran.empty());

    link->setLinkUp(watch, false);
    runUntilIdle();
    EXPECT_FALSE(endpoint->isConnected());
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));

    // While disconnected a block runs at once.
    endpoint->executeBlockWhenDisconnected([&] { ran.push_back(3); });
    runUntilIdle();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(QWZMessageEndpointTests, PublicOperationsRefuseTheEndpointQueue) {
    int refused = 0;
    endpoint->queue()->sync([&] {
        std::vector<std::function<void()>> calls{
            [&] { endpoint->sendMessageIsCriticalCompletion(KQDictionary{}, true, nullptr); },
            [&] { endpoint->sendMessageIsCriticalWithReply(KQDictionary{}, true, nullptr); },
            [&] { endpoint->sendReplyToMessageIsCritical({}, "x", true); },
            [&] { endpoint->sendErrorReplyToMessageIsCritical(nullptr, "x", true); },
            [&] { endpoint->setHandlerForMessagesOfType(nullptr, "T"); },
            [&] { endpoint->executeBlockWhenDisconnected([] {}); },
        };
        for (auto& call : calls) {
            try {
                call();
            } catch (const KQAssertionFailure&) {
                ++refused;
            }
        }
        EXPECT_TRUE(endpoint->isConnected());
    });
    EXPECT_EQ(refused, 6);
}

TEST_F(QWZMessageEndpointTests, TransactionsAreLoggedAndBalanced) {
    log().clear();
    Completions done;
    endpoint->sendMessageIsCriticalCompletion(KQDictionary{{QWZMessageTypeKey, "A"}}, true, done.block());
    EXPECT_EQ(QWZMessageEndpoint::transactionCount(), 1);
    runUntilIdle();
    ASSERT_EQ(done.errors.size(), 1u);
    EXPECT_EQ(QWZMessageEndpoint::transactionCount(), 0);
    EXPECT_TRUE(log().containsLine("TX ⬆: 0 sendMessage:completion: 1"));
    EXPECT_TRUE(log().containsLine("TX ⬆: 1 sendMessage:completion: 2"));
    // The send's own hop closes first; the wrapped completion's after it has run.
    EXPECT_TRUE(log().containsLine("TX ⬇: 1 sendMessage:completion: 1"));
    EXPECT_TRUE(log().containsLine("TX ⬇: 1 sendMessage:completion: 2"));
    EXPECT_EQ(log().count("TX ⬆"), log().count("TX ⬇"));
}

}  // namespace
