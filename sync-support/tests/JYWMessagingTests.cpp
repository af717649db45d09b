/*
 * Tests JYWMessaging in two ways: the frame encoder and parser on bare bytes, and whole sends,
 * replies and file transfers against a scripted peer on a test link. A frame is a four-byte
 * length, the type, another four-byte length and the payload. Sending and delivery are
 * asynchronous, so the tests call runUntilIdle before they look at results. They also resume the
 * messaging object first, since it starts out suspended.
 */
#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/fs/KQFileManager.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/testing/KQTestEnvironment.h"
#include "sync-support/JYWMessaging.h"

namespace {

constexpr const char* kService = "com.orvane.private.meltra.datebookmutation";

// Dereferences the result directly, so it serves for input that must produce a frame. Later tests
// use it both to build incoming bytes and to state the outgoing bytes they expect.
KQData frame(const std::optional<std::string>& type, const std::optional<KQData>& payload) {
    return *JYWMessaging::_makeWireMessageTypeContent(type, payload);
}

TEST(JYWMessagingFrameTest, FramesHoldLittleEndianLengthsTypeAndPayload) {
    struct Case {
        std::optional<std::string> type;
        std::optional<KQData> payload;
        KQData expected;
    };
    // The first row takes 4 + 3 + 4 + 2 = 13 bytes. A missing type or payload is written as a zero
    // length, so both length fields are present in each frame.
    const Case cases[] = {
        {"abc", KQData{1, 2}, {3, 0, 0, 0, 'a', 'b', 'c', 2, 0, 0, 0, 1, 2}},
        {"", KQData{}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {std::nullopt, std::nullopt, {0, 0, 0, 0, 0, 0, 0, 0}},
        {std::string("\xff\xfe"), KQData{7}, {0, 0, 0, 0, 1, 0, 0, 0, 7}},  // not UTF-8: no type
    };
    for (const auto& c : cases) EXPECT_EQ(frame(c.type, c.payload), c.expected);

    KQData big(300, 0xaa);
    KQData framed = frame("t", big);
    // The type length and "t" take five bytes, so the payload length sits at offsets 5 to 8. 300
    // is 0x012c, written low byte first as 2c 01 00 00; a length under 256 would not reveal a
    // wrong byte order.
    EXPECT_EQ((KQData(framed.begin() + 5, framed.begin() + 9)), (KQData{0x2c, 0x01, 0, 0}));
}

TEST(JYWMessagingFrameTest, ParsingChecksEveryPeerLengthAgainstTheData) {
    auto parsed = JYWMessaging::_makeMessageFromWireData(frame("abc", KQData{1, 2}));
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->msgType(), "abc");
    EXPECT_EQ(parsed->data(), (KQData{1, 2}));

    // Lengths come from the peer and may claim anything. In the last row the payload length is
    // 0xffffffff: added to the eight bytes of length fields in 32 bits it wraps to 7, which would
    // seem to fit, so this row catches a check that overflows.
    const KQData malformed[] = {
        {},
        {3, 0, 0},
        {0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0},  // type length far past the end
        {3, 0, 0, 0, 'a', 'b', 'c'},           // no room for the payload length
        {1, 0, 0, 0, 'a', 5, 0, 0, 0, 1, 2},   // payload shorter than declared
        {0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff},
    };
    for (const auto& bytes : malformed) EXPECT_EQ(JYWMessaging::_makeMessageFromWireData(bytes), nullptr);

    // 0xc3 opens a two-byte UTF-8 sequence that 0x28 cannot finish. The lengths are still sound,
    // so the message is kept and just its type is lost.
    auto untyped = JYWMessaging::_makeMessageFromWireData({2, 0, 0, 0, 0xc3, 0x28, 0, 0, 0, 0});
    ASSERT_NE(untyped, nullptr);
    EXPECT_EQ(untyped->msgType(), std::nullopt);
}

// Gives each test a paired watch and a scripted peer listening on kService. The test link is
// installed before the messaging object is created, so that the object finds it in place.
class JYWMessagingTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        link = QLXTestLink::install();
        watch = KQUUID::random();
        link->pairWatch(watch);
        peer = std::make_shared<QLXScriptedPeer>(kService);
        link->addPeer(watch, peer);
        messaging = JYWMessaging::initWithQLXServiceNameLogging(
            kService, JYWLog::facilityWithSubsystemCategory("com.orvane.DatebookSync", "messaging"));
    }
    void TearDown() override {
        // The messaging object goes first because it uses the link and the peer, and the base
        // class cleans up last.
        messaging.reset();
        peer.reset();
        link.reset();
        KQTestEnvironment::TearDown();
    }
    std::vector<QLXPeerMessage> received() const { return peer->received(); }
    std::shared_ptr<JYWMessage> typed(const std::string& type, KQData payload) {
        auto message = JYWMessage::initWithData(std::move(payload));
        message->setMsgType(type);
        return message;
    }

    std::shared_ptr<QLXTestLink> link;
    KQUUID watch;
    std::shared_ptr<QLXScriptedPeer> peer;
    std::shared_ptr<JYWMessaging> messaging;
};

TEST_F(JYWMessagingTest, MessagesWaitForResumeThenLeaveInOrder) {
    EXPECT_EQ(messaging->qlxOptions(),
              (KQDictionary{{QLXSendMessageOptionTimeoutKey, 300.0},
                            {QLXSendMessageOptionEncryptPayloadKey, true},
                            {QLXSendMessageOptionBypassCoupraKey, false}}));
    std::vector<std::string> identifiers;
    for (const char* type : {"first", "second"})
        messaging->sendMessageResponseHandlerCompletion(typed(type, KQData{1}), {},
                                                        [&](const KQErrorRef& error, const auto& identifier) {
                                                            EXPECT_EQ(error, nullptr);
                                                            identifiers.push_back(identifier.value_or(""));
                                                        });
    // Lets all queued work finish before the check, so the empty list shows that the messages are
    // being held back and not merely late.
    runUntilIdle();
    EXPECT_TRUE(received().empty());
    EXPECT_TRUE(messaging->isSuspended());

    messaging->resume();
    runUntilIdle();
    auto messages = received();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].payload, frame("first", KQData{1}));
    EXPECT_EQ(messages[1].payload, frame("second", KQData{1}));
    EXPECT_TRUE(messages[0].expectsPeerResponse);  // even without a response handler
    EXPECT_EQ(messages[0].priority, QLXPriorityDefault);
    // Each completion gets the identifier the peer saw for that same message, in sending order.
    EXPECT_EQ(identifiers, (std::vector<std::string>{messages[0].identifier, messages[1].identifier}));
    EXPECT_TRUE(log().contains("_rawSendData assigned QLX identifier: " + messages[0].identifier));
}

TEST_F(JYWMessagingTest, PriorityKeepsOnlyKnownValues) {
    struct Case {
        int64_t set;
        int64_t kept;
    };
    // 100, 200 and 300 are the values kept. The 0 follows directly after 100, so reading 200 shows
    // that an unknown value resets the priority instead of leaving the previous one in place.
    for (const Case& c : {Case{150, 200}, Case{300, 300}, Case{100, 100}, Case{0, 200}}) {
        messaging->setPriority(c.set);
        EXPECT_EQ(messaging->priority(), c.kept);
    }
    messaging->setPriority(300);
    messaging->resume();
    messaging->sendMessageResponseHandlerCompletion(typed("urgent", {}));
    runUntilIdle();
    ASSERT_EQ(received().size(), 1u);
    EXPECT_EQ(received()[0].priority, 300);
}

TEST_F(JYWMessagingTest, ReplyReachesTheResponseHandlerOnceWithinTheTimeOut) {
    messaging->resume();
    std::vector<std::optional<std::string>> replies;
    messaging->sendMessageResponseHandlerCompletion(typed("question", KQData{1}), [&](const auto& reply) {
        // The handler must run off the messaging queue, so that a handler which waits on that
        // queue cannot block itself.
        EXPECT_FALSE(messaging->queue()->isCurrent());
        replies.push_back(reply->msgType());
    });
    runUntilIdle();
    ASSERT_EQ(received().size(), 1u);
    // The reply is tied to the message the peer received, which is how it finds the handler stored
    // for that send.
    peer->replyData(received()[0], frame("answer", KQData{9}));
    runUntilIdle();
    EXPECT_EQ(replies, (std::vector<std::optional<std::string>>{"answer"}));

    peer->replyData(received()[0], frame("late", {}));  // the handler is used up
    runUntilIdle();
    EXPECT_EQ(replies.size(), 1u);
    EXPECT_TRUE(log().containsLine("Incoming reply message but no handler registered."));
}

TEST_F(JYWMessagingTest, ReplyAfterTheTimeOutIsDropped) {
    messaging->resume();
    bool answered = false;
    messaging->sendMessageResponseHandlerCompletion(typed("question", {}), [&](const auto&) { answered = true; });
    runUntilIdle();
    // Checked before the clock moves, while the timed removal of the handler is still pending.
    EXPECT_GE(KQOSTransaction::count(), 1u);  // the pending removal keeps the daemon alive
    // By 601 virtual seconds the handler has been removed and its transaction released. A
    // transaction left open would go on holding the daemon after its work is done.
    advance(601);
    EXPECT_EQ(KQOSTransaction::count(), 0u);
    peer->replyData(received().at(0), frame("answer", {}));
    runUntilIdle();
    EXPECT_FALSE(answered);
    EXPECT_TRUE(log().containsLine("Incoming reply message but no handler registered."));
}

TEST_F(JYWMessagingTest, IncomingMessagesGoToTheirTypesHandlerWhichCanReply) {
    std::shared_ptr<JYWMessage> got;
    messaging->registerMessageTypeHandler("ping", [&](const auto& message) {
        got = message;
        // Replying from inside the handler has to work, and the incoming message is passed along
        // because it carries the identifier to answer.
        messaging->replyToCompletion(typed("pong", KQData{2}), message);
    });
    messaging->resume();
    std::string pingIdentifier = peer->sendData(frame("ping", KQData{5, 6}));
    runUntilIdle();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->data(), (KQData{5, 6}));
    EXPECT_EQ(got->responseIdentifier(), pingIdentifier);
    ASSERT_EQ(received().size(), 1u);
    EXPECT_EQ(received()[0].payload, frame("pong", KQData{2}));
    EXPECT_EQ(received()[0].incomingResponseIdentifier, pingIdentifier);
    // A reply to a message with an identifier does not ask for an answer of its own, so the
    // exchange ends here.
    EXPECT_FALSE(received()[0].expectsPeerResponse);
}

TEST_F(JYWMessagingTest, UnknownMalformedAndUntypedFramesAreDropped) {
    int calls = 0;
    messaging->registerMessageTypeHandler("known", [&](const auto&) { ++calls; });
    messaging->registerMessageTypeHandler("", [&](const auto&) { ++calls; });
    messaging->resume();
    peer->sendData(frame("unknown", {}));
    peer->sendData({2, 0, 0, 0, 0xc3, 0x28, 0, 0, 0, 0});  // type not UTF-8
    peer->sendData({9, 0, 0, 0, 'k'});                      // lengths past the end
    runUntilIdle();
    EXPECT_EQ(calls, 0);
    // The two lines stand for the unknown type and the type that is not UTF-8: both frames parse
    // but match no handler. The third frame has four length bytes and one letter, five in all, yet
    // declares a type of nine, so it fails in the parser and is logged differently.
    EXPECT_EQ(log().count("Can't find a handler for this message"), 2u);
    EXPECT_TRUE(log().contains("Dropping a frame of 5 bytes"));
}

// With no identifier to answer, the reply goes out like a fresh message and expects a response,
// unlike the answer to a ping.
TEST_F(JYWMessagingTest, ReplyToAMessageWithoutIdentifierExpectsAResponse) {
    messaging->resume();
    messaging->replyToCompletion(typed("answer", {}), JYWMessage::initWithData(KQData{}));
    runUntilIdle();
    ASSERT_EQ(received().size(), 1u);
    EXPECT_TRUE(received()[0].expectsPeerResponse);
    EXPECT_EQ(received()[0].incomingResponseIdentifier, "");
}

TEST_F(JYWMessagingTest, FilesTravelAsResourcesWithTheirType) {
    writeFile("outbox/report.bin", "contents");
    auto file = JYWMessage::initWithFile(pathUnderRoot("outbox/report.bin"));
    auto both = typed("framed", KQData{4});
    both->setPath(pathUnderRoot("outbox/report.bin"));
    messaging->resume();
    messaging->sendMessageResponseHandlerCompletion(file);
    messaging->sendMessageResponseHandlerCompletion(both);  // data wins over the path
    runUntilIdle();
    auto messages = received();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].kind, QLXPeerMessageKind::Resource);
    // A resource is the bare file contents without a frame, so the type has to travel in the
    // metadata.
    EXPECT_EQ(messages[0].metadata, (KQDictionary{{"msgType", ""}}));
    EXPECT_EQ(messages[0].payload, KQDataWithString("contents"));
    EXPECT_EQ(messages[1].kind, QLXPeerMessageKind::Data);
    EXPECT_EQ(messages[1].payload, frame("framed", KQData{4}));
}

TEST_F(JYWMessagingTest, ReceivedFilesAreLinkedIntoAPrivateFolder) {
    std::shared_ptr<JYWMessage> got;
    messaging->registerMessageTypeHandler("log", [&](const auto& message) { got = message; });
    messaging->resume();
    peer->sendResource("watch.log", KQDataWithString("lines"), KQDictionary{{"msgType", "log"}});
    runUntilIdle();
    ASSERT_NE(got, nullptr);
    ASSERT_TRUE(got->path());
    const std::string folderPrefix = KQFileManager::defaultManager()->temporaryDirectory() + "/verifier_data.";
    // rfind with position 0 matches at the start alone, so this tests for a prefix. What follows
    // "verifier_data." varies and is left open.
    EXPECT_EQ(got->path()->rfind(folderPrefix, 0), 0u) << *got->path();
    EXPECT_EQ(got->path()->substr(got->path()->rfind('/')), "/watch.log");
    EXPECT_EQ(readFile(*got->path()), "lines");
}

TEST_F(JYWMessagingTest, CloudFallbackReachesTheSendOptions) {
    messaging->resume();
    // Both values go through the same messaging object, which shows that the option is read for
    // each send and not fixed at creation.
    for (bool fallback : {true, false}) {
        messaging->setCloudFallback(fallback);
        messaging->sendMessageResponseHandlerCompletion(typed("data", KQData{1}));
        writeFile("outbox/f.bin", "x");
        messaging->sendMessageResponseHandlerCompletion(JYWMessage::initWithFile(pathUnderRoot("outbox/f.bin")));
        runUntilIdle();
        auto messages = received();
        ASSERT_GE(messages.size(), 2u);
        // The peer's list keeps growing, so the two newest entries are checked: 0 and 1 in the
        // first pass, 2 and 3 in the second. One is a data message and the other a file, as both
        // ways of sending must carry the option.
        for (size_t i = messages.size() - 2; i < messages.size(); ++i) {
            auto options = QLXDeviceLinkTesting::sendOptions(messages[i].identifier);
            ASSERT_TRUE(options);
            EXPECT_EQ(options->get(QLXSendMessageOptionAllowCloudDeliveryKey), KQValue(fallback)) << i;
        }
    }
}

TEST_F(JYWMessagingTest, ReceivedFilesWithoutATypeOrWithAnEscapingNameReachNoOneOutside) {
    std::vector<std::shared_ptr<JYWMessage>> got;
    messaging->registerMessageTypeHandler("", [&](const auto& message) { got.push_back(message); });
    messaging->registerMessageTypeHandler("log", [&](const auto& message) { got.push_back(message); });
    messaging->resume();
    peer->sendResource("untyped.log", KQDataWithString("a"), KQDictionary{});
    runUntilIdle();
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(log().contains("Can't find a handler for this message"));

    const std::string folderPrefix = KQFileManager::defaultManager()->temporaryDirectory() + "/verifier_data.";
    // The names try to climb out of the folder, name its parent, or give an absolute path. Joined
    // to the folder, the first would end up above the temporary directory.
    for (const char* name : {"../../escape.log", "..", "/etc/escape.log"}) {
        got.clear();
        peer->sendResource(name, KQDataWithString("b"), KQDictionary{{"msgType", "log"}});
        runUntilIdle();
        // Dropping such a file and storing it under a harmless name are both accepted, so got may
        // be empty here. Whatever is delivered must lie inside the private folder with no parent
        // step in its path.
        for (const auto& message : got) {
            ASSERT_TRUE(message->path()) << name;
            EXPECT_EQ(message->path()->rfind(folderPrefix, 0), 0u) << *message->path();
            EXPECT_EQ(message->path()->find("/..", folderPrefix.size()), std::string::npos) << *message->path();
        }
    }
    EXPECT_FALSE(KQFileManager::defaultManager()->fileExistsAtPath(pathUnderRoot("escape.log")));
    EXPECT_FALSE(KQFileManager::defaultManager()->fileExistsAtPath(
        KQFileManager::defaultManager()->temporaryDirectory() + "/escape.log"));
}

TEST_F(JYWMessagingTest, RefusedSendsReportTheErrorAndNoIdentifier) {
    messaging->resume();
    std::vector<std::pair<KQErrorRef, std::optional<std::string>>> results;
    // Copies both arguments, because the checks run after the completions have returned.
    auto record = [&](const KQErrorRef& error, const std::optional<std::string>& identifier) {
        results.emplace_back(error, identifier);
    };
    bool answered = false;
    // The first message has no path at all and the second names a file that does not exist. Both
    // must fail through the completion, with an error and without an identifier.
    messaging->sendMessageResponseHandlerCompletion(JYWMessage::initWithFile(std::nullopt),
                                                    [&](const auto&) { answered = true; }, record);
    messaging->sendMessageResponseHandlerCompletion(JYWMessage::initWithFile(root() + "/missing"), {}, record);
    runUntilIdle();
    ASSERT_EQ(results.size(), 2u);
    for (const auto& [error, identifier] : results) {
        EXPECT_NE(error, nullptr);
        EXPECT_EQ(identifier, std::nullopt);
    }
    EXPECT_EQ(log().count("No identifier returned. Error: "), 2u);
    EXPECT_TRUE(received().empty());
    // A refused send has no reply to wait for, so its response handler must stay silent and the
    // completion alone reports the failure.
    EXPECT_FALSE(answered);
}

TEST_F(JYWMessagingTest, SendResultsAreLogged) {
    messaging->resume();
    std::optional<std::string> identifier;
    messaging->sendMessageResponseHandlerCompletion(typed("x", {}), {},
                                                    [&](const auto&, const auto& id) { identifier = id; });
    runUntilIdle();
    ASSERT_TRUE(identifier);
    // The identifier handed to the completion must also appear in the log line, so that a send can
    // be traced from either side.
    EXPECT_TRUE(log().contains(KQFormat("didSend:Y QLX id: %@, error: (null)", *identifier)));
}

}  // namespace
