/*
 * Runs the camera message center against a simulated device link with one paired watch and one
 * peer. The fixture maps message ids and adds targets first, because the center refuses new
 * targets after resume. A test then resumes, sends a request or has the peer send one, drains the
 * queues with runUntilIdle() and moves the clock with advance(). Results are read from the peer's
 * received messages, the collected error codes, the owner's recorded callbacks and the log.
 */
#include "devicelink-requests/ZEKCameraMessageCenter.h"

#include "devicelink-requests/tests/ZEKTestSupport.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

constexpr const char kService[] = "com.orvane.private.test.camera";

// The target of incoming requests; "handle:" keeps each request.
class Handler : public KQObject {
    KQ_CLASS(Handler, KQObject)

public:
    static std::shared_ptr<Handler> init() { return std::shared_ptr<Handler>(new Handler()); }
    // These strong references keep incoming requests alive after the callback, so a test decides
    // when they are destroyed.
    std::vector<std::shared_ptr<ZEKIncomingRequest>> requests;
    std::function<void(const std::shared_ptr<ZEKIncomingRequest>&)> onRequest;

protected:
    Handler() = default;
};

// A valid message of a class that no id is mapped to, used to show that a response of the wrong
// type is refused.
class OtherMessage : public WPCodable {
    KQ_CLASS(OtherMessage, WPCodable)
    WP_MESSAGE_FACTORIES(OtherMessage)
    const WPFieldTable& fieldTable() const override {
        static const WPFieldTable table{};
        return table;
    }

protected:
    OtherMessage() = default;
};

// Has no "handle:" method registered, which makes it an unacceptable target.
class Other : public KQObject {
    KQ_CLASS(Other, KQObject)

public:
    static std::shared_ptr<Other> init() { return std::shared_ptr<Other>(new Other()); }

protected:
    Other() = default;
};

}  // namespace

KQ_REGISTER_CLASS(Handler)
KQ_REGISTER_CLASS(Other)
KQ_REGISTER_CLASS(OtherMessage)
KQ_REGISTER_METHOD(Handler, "handle:", [](Handler& self, const KQArray& args) {
    auto request = kq::as<ZEKIncomingRequest>(args.get(0).objectValue());
    // Runs before the request is stored, so a callback that raises leaves its request out of
    // `requests`.
    if (self.onRequest) self.onRequest(request);
    self.requests.push_back(request);
})

namespace {
class Owner : public ZEKCameraMessageCenterDelegate {
public:
    bool messageCenterDidChangeConnectedState(ZEKCameraMessageCenter&, bool connected) override {
        states.push_back(connected);
        return true;
    }
    bool messageCenterDidReceiveUnpairedResponse(ZEKCameraMessageCenter&,
                                                 const std::shared_ptr<ZEKUnpairedResponse>& r) override {
        unpaired.push_back(r);
        return true;
    }
    std::vector<bool> states;
    std::vector<std::shared_ptr<ZEKUnpairedResponse>> unpaired;
};

class ZEKCameraMessageCenterTest : public KQTestEnvironment {
protected:
    // The link and its peer are in place before the center is created, and mappings and targets
    // are added while it is still not resumed.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        link = QLXTestLink::install();
        link->pairWatch(watch, {}, {.makeDefault = true, .linkUp = true});
        peer = std::make_shared<QLXPeer>(kService);
        link->addPeer(watch, peer);
        owner = std::make_shared<Owner>();
        handler = Handler::init();
        center = ZEKCameraMessageCenter::initWithQLXServiceIdentifier(kService, KQLogCreate("com.test.zek", "camera"));
        center->setDelegate(owner);
        // The ids cover different setups: 8 has both classes and a target, 9 has a request class
        // but no response class, and 5 has a target but no mapping.
        center->mapPBRequestToResponseMessageID(ZEKTestMessage::kqClass(), ZEKTestMessage::kqClass(), 8);
        center->mapPBRequestToResponseMessageID(ZEKTestMessage::kqClass(), nullptr, 9);
        center->addTargetActionForMessageID(handler, "handle:", 8);
        center->addTargetActionForMessageID(handler, "handle:", 5);
    }
    // Kept out of SetUp so that a test can also check what is refused before the center is
    // resumed.
    void resume() {
        center->resume();
        runUntilIdle();
    }
    // With the default time-out of 0 no reply timer starts, so code 2 can appear in `errors` only
    // in tests that pass a time-out.
    std::shared_ptr<ZEKOutgoingRequest> request(uint16_t id, double replyTimeout = 0) {
        auto r = ZEKOutgoingRequest::request();
        r->messageID = id;
        r->setPbRequest(ZEKTestMessage::with("question"));
        r->replyTimeout = replyTimeout;
        r->errorHandler = [this](const KQErrorRef& e) { errors.push_back(e->code()); };
        return r;
    }
    const KQUUID watch = *KQUUID::initWithUUIDString("22222222-2222-4222-8222-222222222222");
    std::shared_ptr<QLXTestLink> link;
    std::shared_ptr<QLXPeer> peer;
    std::shared_ptr<Owner> owner;
    std::shared_ptr<Handler> handler;
    std::shared_ptr<ZEKCameraMessageCenter> center;
    std::vector<int64_t> errors;
};

// Gives the reason text of a misuse, "(none)" when nothing was raised, and a prefixed text for any
// other exception, so a different kind of failure cannot pass for the expected misuse.
std::string misuseText(const std::function<void()>& body) {
    try {
        body();
    } catch (const KQException& e) {
        return e.name() == ZEKMisuseException ? e.reason() : "other: " + e.reason();
    }
    return "(none)";
}

}  // namespace

TEST_F(ZEKCameraMessageCenterTest, MisuseIsRefusedOnTheCallersThreadWithItsText) {
    // The center has not been resumed yet at this point, which is what makes the send a misuse.
    EXPECT_EQ(misuseText([&] { center->sendRequest(request(8)); }),
              "Cannot use -[ZEKMessageCenter sendRequest:] after until -resume is used");
    EXPECT_EQ(misuseText([&] { center->addTargetActionForMessageID(Other::init(), "handle:", 3); }),
              "Target must respond to selector handle:");
    resume();
    EXPECT_EQ(misuseText([&] { center->addTargetActionForMessageID(handler, "handle:", 3); }),
              "Cannot use -[ZEKMessageCenter addTarget:action:forMessageID:] after using -resume");
    EXPECT_EQ(misuseText([&] { center->resume(); }), "Cannot use -[ZEKMessageCenter resume] after using -resume");

    auto twice = request(8);
    center->sendRequest(twice);
    EXPECT_EQ(misuseText([&] { center->sendRequest(twice); }),
              "You cannot call sendRequest twice for the same request object");
    // Draining the queue shows that the refusal is not limited to the time the send is queued: the
    // object stays used up after it has gone out. The count of one below confirms that neither
    // refused call sent anything.
    runUntilIdle();
    EXPECT_EQ(misuseText([&] { center->sendRequest(twice); }),
              "You cannot call sendRequest twice for the same request object");
    EXPECT_EQ(peer->received().size(), 1u);

    // Requests from the watch, answered inside the handler (on the queue).
    std::vector<std::string> refusals;
    handler->onRequest = [&](const std::shared_ptr<ZEKIncomingRequest>& r) {
        if (r->messageID == 5) {
            refusals.push_back(misuseText([&] { r->pbRequest(); }));
            return;
        }
        refusals.push_back(misuseText([&] { r->response->setPbResponse(OtherMessage::init()); }));
        // The refused message left the response untouched, so the same object can still take a
        // correct message and be sent.
        r->response->setPbResponse(ZEKTestMessage::with("answer"));
        r->response->send();
        refusals.push_back(misuseText([&] { r->response->send(); }));
    };
    peer->sendData(ZEKRequestFrame(8, 1, ZEKTestMessage::with("q")->data()), {}, true);
    peer->sendData(ZEKRequestFrame(5, 1, {}), {}, false);
    runUntilIdle();
    // Requests are handled in the order the peer sent them, so both texts from id 8 come before
    // the one from id 5.
    EXPECT_EQ(refusals, (std::vector<std::string>{"pbResponse needs to be of type ZEKTestMessage",
                                                  "You cannot call send twice for the same response object",
                                                  "Can't access -pbRequest without a mapping for messageID: 5"}));
    ASSERT_EQ(peer->received().size(), 2u);
    // A response frame has no priority byte, so the body follows the two id bytes 08 00 directly.
    // It is the peer's second message; the first was the request sent above.
    KQData answer = ZEKResponseFrame(8, ZEKTestMessage::with("answer")->data());
    EXPECT_EQ(peer->received()[1].payload, answer);

    // Our link always names the request; one without an identifier is refused, and an unanswered one is a fault line.
    auto unnamed = ZEKIncomingRequest::init();
    // Without this line send() would find no center and return silently, and the missing
    // identifier would not be noticed.
    unnamed->messageCenter = center;
    // Sets the back pointer through which send() reaches the request. This request comes from
    // plain init(), so its own release writes no fault line that could satisfy the log check
    // further down.
    unnamed->configureResponse();
    EXPECT_EQ(misuseText([&] { unnamed->response->send(); }), "Response's request needs an qlxIdentifier");
    // A misuse raised inside a handler stops at the queue as a fault line.
    handler->onRequest = [](const std::shared_ptr<ZEKIncomingRequest>& r) { r->pbRequest(); };
    peer->sendData(ZEKRequestFrame(5, 1, {}));
    runUntilIdle();
    EXPECT_TRUE(log().contains("ZEKMisuseException: Can't access -pbRequest without a mapping for messageID: 5"));
    handler->onRequest = nullptr;
    peer->sendData(ZEKRequestFrame(8, 1, {}), {}, true);
    runUntilIdle();
    // Dropping the stored references destroys the unanswered request, and its destructor writes
    // the fault line checked next.
    handler->requests.clear();
    EXPECT_TRUE(log().contains("Must not forget about an ZEKIncomingRequest without first responding to it."));

    // Id 7 was not mapped in the fixture, so there is no class to decode the response with.
    auto unpaired = ZEKUnpairedResponse::init();
    unpaired->messageCenter = center;
    unpaired->messageID = 7;
    EXPECT_EQ(misuseText([&] { unpaired->pbResponse(); }), "Can't access -pbResponse without a mapping for messageID: 7");
}

TEST_F(ZEKCameraMessageCenterTest, AResponseReachesItsHandlerOnceAndAnotherWithTheSameIdentifierIsUnpaired) {
    resume();
    std::vector<KQData> bodies;
    auto r = request(8, 10);
    // Having this handler is what makes the request expect a peer response, as checked after the
    // send.
    r->responseHandler = [&](const KQData& body) { bodies.push_back(body); };
    center->sendRequest(r);
    runUntilIdle();
    ASSERT_EQ(peer->received().size(), 1u);
    const auto sent = peer->received()[0];
    EXPECT_TRUE(sent.expectsPeerResponse);
    EXPECT_EQ(sent.priority, 200);  // a new request has priority 1
    EXPECT_TRUE(log().contains("Sent request ID 8 of size " + std::to_string(sent.payload.size()) + ". QLX Identifier " +
                               sent.identifier));
    peer->acknowledge(sent);
    // The reply comes 3 seconds into a 10 second time-out, before the timer can fire.
    advance(3);
    KQData reply = ZEKResponseFrame(8, ZEKTestMessage::with("answer")->data());
    peer->replyData(sent, reply);
    // The same reply a second time: its request has already been answered, so it goes to the
    // delegate as unpaired instead of to the handler.
    peer->replyData(sent, reply);
    runUntilIdle();
    // Brings the total to 23 seconds, well past the time-out, so a timer left running would have
    // added code 2 to `errors`.
    advance(20);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0], ZEKTestMessage::with("answer")->data());
    EXPECT_TRUE(errors.empty());  // the reply timer was stopped
    ASSERT_EQ(owner->unpaired.size(), 1u);
    EXPECT_EQ(owner->unpaired[0]->messageID, 8);
    EXPECT_EQ(owner->unpaired[0]->qlxIdentifier, sent.identifier);
    EXPECT_EQ(std::dynamic_pointer_cast<ZEKTestMessage>(owner->unpaired[0]->pbResponse())->text(), "answer");
    EXPECT_EQ(center->pendingRequestCount(), 0u);
}

TEST_F(ZEKCameraMessageCenterTest, WithoutAResponseHandlerTheSendIsConfirmedAndTheReplyTimerStillGivesCode2) {
    resume();
    int sentCalls = 0;
    auto r = request(8, 10);
    // Overrides the 1 that request() sets, to check the other end of the camera priority mapping.
    r->priority = 0;
    r->didSendHandler = [&] { ++sentCalls; };
    center->sendRequest(r);
    runUntilIdle();
    const auto sent = peer->received().at(0);
    EXPECT_FALSE(sent.expectsPeerResponse);
    EXPECT_EQ(sent.priority, 300);  // priority 0 in this flavour
    peer->acknowledge(sent);
    runUntilIdle();
    EXPECT_EQ(sentCalls, 1);
    // The request is no longer pending once the send is confirmed, yet its reply timer goes on
    // running. The two are separate, as the time-out below shows.
    EXPECT_EQ(center->pendingRequestCount(), 0u);
    // 9 seconds is still inside the 10 second time-out; the next step brings the total to 11.5.
    advance(9);
    EXPECT_TRUE(errors.empty());
    advance(2.5);
    EXPECT_EQ(errors, std::vector<int64_t>{2});
}

TEST_F(ZEKCameraMessageCenterTest, MessageObjectRepliesGiveCode4ForABadBodyAndCode5WithoutAResponseClass) {
    resume();
    std::vector<std::string> texts;
    // All three requests use the default time-out of 0, so the only codes that can show up come
    // from decoding the replies.
    auto undecodable = request(8);
    undecodable->setPbResponseHandler([&](const auto& m) { texts.push_back(kq::as<ZEKTestMessage>(m)->text().value_or("")); });
    auto unmapped = request(9);
    // The request can be sent because id 9 has a request class; only its reply has no class to be
    // decoded with.
    unmapped->setPbResponseHandler([&](const auto&) { texts.push_back("unexpected"); });
    auto good = request(8);
    good->setPbResponseHandler([&](const auto& m) { texts.push_back(kq::as<ZEKTestMessage>(m)->text().value_or("")); });
    for (const auto& r : {undecodable, unmapped, good}) center->sendRequest(r);
    runUntilIdle();
    ASSERT_EQ(peer->received().size(), 3u);
    // A well-formed frame whose three body bytes do not parse as a message, so the failure lies in
    // decoding and not in the frame.
    peer->replyData(peer->received()[0], ZEKResponseFrame(8, KQData{0xff, 0xff, 0xff}));
    peer->replyData(peer->received()[1], ZEKResponseFrame(9, ZEKTestMessage::with("x")->data()));
    peer->replyData(peer->received()[2], ZEKResponseFrame(8, ZEKTestMessage::with("fine")->data()));
    runUntilIdle();
    // The codes follow the order of the replies. The third reply adds no error and is the only one
    // to reach a message handler.
    EXPECT_EQ(errors, (std::vector<int64_t>{4, 5}));
    EXPECT_EQ(texts, std::vector<std::string>{"fine"});
    EXPECT_TRUE(log().contains(center->description() + ": Unmapped PB request/response pairing for messageID: 9"));
}

TEST_F(ZEKCameraMessageCenterTest, TheConnectedStateReachesTheDelegateOnceAtStart) {
    resume();
    EXPECT_EQ(owner->states, std::vector<bool>{true});

    auto other = std::make_shared<Owner>();
    // The link goes down before the second center exists, so its delegate should be told of the
    // disconnected state once, without a connected one first.
    link->setLinkUp(watch, false);
    runUntilIdle();
    auto second = ZEKCameraMessageCenter::initWithQLXServiceIdentifier("com.orvane.private.test.camera2", {});
    second->setDelegate(other);
    second->resume();
    runUntilIdle();
    EXPECT_EQ(other->states, std::vector<bool>{false});
}

TEST_F(ZEKCameraMessageCenterTest, TimeSinceLastDataReceivedFollowsTheMonotonicClock) {
    resume();
    // Id 6 has neither a mapping nor a target, yet its arrival still counts as data received.
    peer->sendData(ZEKRequestFrame(6, 1, {}));
    runUntilIdle();
    EXPECT_NEAR(center->timeSinceLastDataReceived(), 0, 0.01);
    advance(5);
    EXPECT_NEAR(center->timeSinceLastDataReceived(), 5, 0.01);
    sleep(3600);  // the wall clock jumps, the monotonic one stands
    EXPECT_NEAR(center->timeSinceLastDataReceived(), 5, 0.01);
}

TEST_F(ZEKCameraMessageCenterTest, AnInvalidateBeforeTheQueuedSendSilencesTheRequest) {
    resume();
    int answers = 0;
    // The 1 second time-out is short enough for the advance(2) below to expose a timer that was
    // started in spite of the invalidate.
    auto r = request(8, 1);
    r->responseHandler = [&](const KQData&) { ++answers; };
    center->sendRequest(r);
    r->invalidate();  // the send itself is still queued
    runUntilIdle();
    // The frame still reaches the peer: invalidating silences the request's handlers but does not
    // hold back a send that is already queued.
    const auto sent = peer->received().at(0);
    EXPECT_EQ(center->pendingRequestCount(), 0u);
    peer->replyData(sent, ZEKResponseFrame(8, ZEKTestMessage::with("answer")->data()));
    runUntilIdle();
    advance(2);
    EXPECT_EQ(answers, 0);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(owner->unpaired.size(), 1u);  // the late answer no longer has a request
}
