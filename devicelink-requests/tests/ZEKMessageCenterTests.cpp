/*
 * Drives a ZEKMessageCenter from end to end over a test link. The fixture installs the link, pairs
 * one default watch, attaches a recording peer to it, and builds centers whose handlers append to
 * a shared RecordingOwner. A test sends through the center or pushes data from the peer, lets
 * queued work finish with runUntilIdle or moves the clock with advance, and then reads what the
 * peer, the owner and the log captured. Contexts of outstanding messages live in a store that
 * survives the center, so a second center in the same test can report what the first one left
 * behind.
 */
#include "devicelink-requests/ZEKMessageCenter.h"

#include <filesystem>

#include "devicelink-requests/KQError+ZEKError.h"
#include "devicelink-requests/tests/ZEKTestSupport.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/fs/KQRoot.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

constexpr const char kService[] = "com.orvane.private.test.photos";

// Serves as the delegate and as the sink for the handlers: the two overrides fill the first two
// lists, and the lambdas set up in makeCenter fill the other four. Entries stay in order of
// arrival and are not reset between sends, so a count covers the whole test so far.
class RecordingOwner : public ZEKMessageCenterDelegate {
public:
    bool messageCenterDidChangeConnectedState(ZEKMessageCenter&, bool connected) override {
        connectedStates.push_back(connected);
        return true;
    }
    bool messageCenterDidResolveQLXIdentifierForRequest(ZEKMessageCenter&,
                                                        const std::shared_ptr<ZEKOutgoingRequest>& r) override {
        // The identifier is read from the request during the callback, so a match with the peer's
        // identifier proves it was already set on the request when the delegate was told.
        resolved.push_back(r->qlxIdentifier);
        return true;
    }
    std::vector<bool> connectedStates;
    std::vector<std::string> resolved;
    std::vector<std::shared_ptr<ZEKIncomingRequest>> requests;
    std::vector<std::shared_ptr<ZEKIncomingResponse>> responses;
    std::vector<KQErrorRef> errors;
    std::vector<std::shared_ptr<ZEKIncomingFile>> files;
};

class ZEKMessageCenterTest : public KQTestEnvironment {
protected:
    // The order matters: the link has to exist before the watch can be paired on it, and the peer
    // is attached to that watch. With linkUp true, a center finds the watch reachable unless a
    // test takes the link down first.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        link = QLXTestLink::install();
        link->pairWatch(watch, {}, {.makeDefault = true, .linkUp = true});
        peer = std::make_shared<QLXPeer>(kService);
        link->addPeer(watch, peer);
        owner = std::make_shared<RecordingOwner>();
        // makeCenter gives the center a path below this directory.
        std::filesystem::create_directories(KQUserCachesDirectory());
    }
    // Registers the mapping and the handlers before resume, because resume itself can report
    // contexts that are already overdue; a handler added later would miss them.
    std::shared_ptr<ZEKMessageCenter> makeCenter(bool withResponseHandler = true) {
        auto c = ZEKMessageCenter::initWithQLXServiceIdentifierLaunchOnDemandNotification(
            kService, "", {KQLogCreate("com.test.zek", "center"), KQUserCachesDirectory() + "/com.orvane.VeskaPhotos", {}});
        c->setDelegate(owner);
        // The handlers hold a plain pointer. The fixture's owner member keeps the object alive,
        // and the centers are locals of the test body, so they go away first.
        auto o = owner.get();
        c->mapPBRequestToResponseMessageID(ZEKTestMessage::kqClass(), ZEKTestMessage::kqClass(), 8);
        c->addRequestHandlerForMessageID([o](const auto& r) { o->requests.push_back(r); }, 8);
        if (withResponseHandler) c->addResponseHandlerForMessageID([o](const auto& r) { o->responses.push_back(r); }, 8);
        // The ids differ on purpose: 8 has request, response and error handlers, 9 has an error
        // handler alone, and 12 is the file id. Whether a send asks the peer for a reply depends
        // on this difference.
        for (uint16_t id : {8, 9, 12}) c->addErrorHandlerForMessageID([o](const KQErrorRef& e) { o->errors.push_back(e); }, id);
        c->addIncomingFileHandlerForMessageID([o](const auto& f) { o->files.push_back(f); }, 12);
        c->resume();
        // Lets the work started by resume finish, so a test begins with the startup callbacks
        // already delivered.
        runUntilIdle();
        return c;
    }
    std::shared_ptr<ZEKOutgoingRequest> request(uint16_t id, const std::string& text, double responseTimeout = 0) {
        auto r = ZEKOutgoingRequest::requestWithMessageID(id);
        r->setPbRequest(ZEKTestMessage::with(text));
        r->responseTimeout = responseTimeout;
        // The text is also stored under "asked", so a later response or error can be traced to the
        // request that caused it.
        r->persistentUserInfo = KQDictionary{{KQValue("asked"), KQValue(text)}};
        return r;
    }
    const KQUUID watch = *KQUUID::initWithUUIDString("11111111-1111-4111-8111-111111111111");
    std::shared_ptr<QLXTestLink> link;
    std::shared_ptr<QLXPeer> peer;
    std::shared_ptr<RecordingOwner> owner;
};

// A peer that takes nothing: sends stay unacknowledged.
class DeafPeer : public QLXPeer {
public:
    using QLXPeer::QLXPeer;

protected:
    // Without an acknowledgement a context stays pending until its time-out passes, which the
    // failed-send, file-expiry and drop tests depend on.
    void didReceive(const QLXPeerMessage&) override {}
};

}  // namespace

TEST_F(ZEKMessageCenterTest, ARequestGoesOutFramedAndItsResponseIsDispatchedByTheStoredId) {
    auto center = makeCenter();
    auto r = request(8, "question");
    r->priority = 2;
    r->queueOnly1 = true;
    center->sendRequest(r);
    runUntilIdle();
    ASSERT_EQ(peer->received().size(), 1u);
    const auto sent = peer->received()[0];
    // Message id 8 takes two bytes, low byte first, and the priority 2 takes the third; the
    // encoded message follows directly.
    KQData expected{0x08, 0x00, 0x02};
    KQData body = ZEKTestMessage::with("question")->data();
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(sent.payload, expected);
    // The frame carries the library's own priority, 2, while the link is given the mapped value,
    // 100.
    EXPECT_EQ(sent.priority, 100);
    EXPECT_TRUE(sent.expectsPeerResponse);  // a response handler is registered
    EXPECT_EQ(r->qlxIdentifier, sent.identifier);
    EXPECT_EQ(owner->resolved, std::vector<std::string>{sent.identifier});
    EXPECT_TRUE(log().contains("For message: 8 sending data of length: "));

    // The header says 99; the stored context says 8.
    KQData reply = ZEKResponseFrame(99, ZEKTestMessage::with("answer")->data());
    // The reply is matched to its request by the identifier in sent, which leads to the stored
    // context. The 99 in the frame appears in the log but does not choose the handler.
    peer->replyData(sent, reply);
    runUntilIdle();
    ASSERT_EQ(owner->responses.size(), 1u);
    const auto& response = owner->responses[0];
    EXPECT_EQ(response->messageID, 8);
    EXPECT_EQ(std::dynamic_pointer_cast<ZEKTestMessage>(response->pbResponse)->text(), "answer");
    EXPECT_EQ(response->requestQLXIdentifier, sent.identifier);
    // The reply frame holds just an id and a body, so this value can only have come from the
    // stored context.
    EXPECT_EQ(response->requestPersistentUserInfo.get(KQValue("asked")), KQValue("question"));
    EXPECT_TRUE(log().contains("Received incoming response for message: 99 of size "));
    EXPECT_FALSE(center->persistentContextStore().path().empty());

    // A second answer finds no context.
    peer->replyData(sent, reply);
    // The first reply used up the context, so the same reply sent again is logged and dropped, and
    // the list stays at one.
    runUntilIdle();
    EXPECT_EQ(owner->responses.size(), 1u);
    EXPECT_TRUE(log().contains("Could not find context for message: 99 identifier " + sent.identifier));
}

TEST_F(ZEKMessageCenterTest, ARequestWithOnlyAnErrorHandlerLosesItsContextOnTheSendConfirmation) {
    auto center = makeCenter();
    center->sendRequest(request(9, "tell"));
    runUntilIdle();
    ASSERT_EQ(peer->received().size(), 1u);
    // Id 9 has no response handler, so no reply is requested and the confirmation of the send ends
    // the context's life.
    EXPECT_FALSE(peer->received()[0].expectsPeerResponse);
    // The request kept its default priority 0, which maps to 200 here.
    EXPECT_EQ(peer->received()[0].priority, 200);
    advance(3600 * 2);
    EXPECT_TRUE(owner->errors.empty());  // nothing left to expire

    // A failed send reaches the error handler with the service's error and the context.
    auto deaf = std::make_shared<DeafPeer>(kService);
    // Same watch and same service, so the next send goes to the peer that does not acknowledge.
    link->addPeer(watch, deaf);
    auto r = request(9, "lost");
    r->sendTimeout = 5;
    center->sendRequest(r);
    // One second past the send time-out of 5.
    advance(6);
    ASSERT_EQ(owner->errors.size(), 1u);
    // The domain tells the two failures apart: a failed send keeps the link service's domain,
    // while an expired context is reported in ZEKErrorDomain, as the next test shows.
    EXPECT_EQ(owner->errors[0]->domain(), QLXErrorDomain);
    EXPECT_EQ(ZEKErrorMessageID(owner->errors[0]), 9);
    EXPECT_TRUE(ZEKErrorIsFromRequest(owner->errors[0]));
}

TEST_F(ZEKMessageCenterTest, TheExpiryTimerStaysArmedForTheEarliestContext) {
    auto center = makeCenter();
    // The peer confirms both sends but does not answer. Id 8 has a response handler, so the
    // contexts outlive the confirmation and wait for a reply.
    center->sendRequest(request(8, "short", 10));
    center->sendRequest(request(8, "long", 3600));
    runUntilIdle();
    // The limits are 10 and 3600 seconds. At 9 nothing is due, at 11 "short" has expired, and at
    // 3611 "long" has too. The second report shows that the timer was armed again after the first,
    // and the later send must not have pushed back the earlier deadline.
    advance(9);
    EXPECT_TRUE(owner->errors.empty());
    advance(2);
    ASSERT_EQ(owner->errors.size(), 1u);
    EXPECT_EQ(owner->errors[0]->domain(), ZEKErrorDomain);
    EXPECT_EQ(owner->errors[0]->code(), 2);
    EXPECT_EQ(ZEKErrorPersistentUserInfo(owner->errors[0]).get(KQValue("asked")), KQValue("short"));
    EXPECT_TRUE(log().contains("Expire: <ZEKMessagePersistentContext:"));
    advance(3600);
    ASSERT_EQ(owner->errors.size(), 2u);
    EXPECT_EQ(ZEKErrorPersistentUserInfo(owner->errors[1]).get(KQValue("asked")), KQValue("long"));
}

TEST_F(ZEKMessageCenterTest, AContextThatExpiredWhileNoCenterRanIsReportedAtResume) {
    {
        // The inner scope destroys this center while its context, due after 10 seconds, is still
        // in the store.
        auto first = makeCenter();
        first->sendRequest(request(8, "before", 10));
        runUntilIdle();
    }
    // Lets the work left over from the first center finish before the clock moves.
    runUntilIdle();
    advance(30);
    EXPECT_TRUE(owner->errors.empty());
    // The new center opens the same path and finds a context 20 seconds overdue. The report
    // arrives although this center did not send the request.
    auto second = makeCenter();
    runUntilIdle();
    ASSERT_EQ(owner->errors.size(), 1u);
    EXPECT_EQ(owner->errors[0]->code(), 2);
    EXPECT_EQ(ZEKErrorPersistentUserInfo(owner->errors[0]).get(KQValue("asked")), KQValue("before"));
}

TEST_F(ZEKMessageCenterTest, FilesCarryTheirIdAndAreUnlinkedOnDeliveryOrExpiry) {
    auto center = makeCenter();
    writeFile("/tmp/out.jpg", "pixels");
    auto file = ZEKOutgoingFile::init();
    file->messageID = 12;
    file->URL = KQURL::fileURLWithPath(pathUnderRoot("/tmp/out.jpg"));
    // The caller's "_id" collides with the key the center uses for the message id. The peer must
    // see 12, not 7, while the other entries pass through unchanged.
    file->metadata = KQDictionary{{KQValue("_id"), KQValue(7)}, {KQValue("kept"), KQValue("yes")}};
    file->unlinkWhenSent = true;
    std::vector<std::pair<std::string, KQErrorRef>> completions;
    center->sendFileCompletionHandler(file, [&](const std::string& id, const KQErrorRef& e) { completions.emplace_back(id, e); });
    runUntilIdle();
    ASSERT_EQ(peer->received().size(), 1u);
    EXPECT_EQ(peer->received()[0].metadata.get(KQValue("_id")).integerValue(), 12);
    EXPECT_EQ(peer->received()[0].metadata.get(KQValue("kept")), KQValue("yes"));
    EXPECT_EQ(file->metadata.get(KQValue("_id")), KQValue(7));  // the caller's copy is untouched
    EXPECT_EQ(peer->received()[0].priority, 100);
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].first, peer->received()[0].identifier);
    // A null error means success. The identifier passed with it is the one the peer saw.
    EXPECT_FALSE(completions[0].second);
    EXPECT_FALSE(fileExists("/tmp/out.jpg"));

    // A context that expires (time-out 0: at once) deletes the file and reports code 2 to both.
    writeFile("/tmp/late.jpg", "pixels");
    link->addPeer(watch, std::make_shared<DeafPeer>(kService));
    auto late = ZEKOutgoingFile::init();
    late->messageID = 12;
    late->URL = KQURL::fileURLWithPath(pathUnderRoot("/tmp/late.jpg"));
    late->timeout = 0;
    late->unlinkWhenSent = true;
    // Both completion lambdas append to the same vector, so the first result has to go before the
    // second is counted.
    completions.clear();
    center->sendFileCompletionHandler(late, [&](const std::string& id, const KQErrorRef& e) { completions.emplace_back(id, e); });
    advance(2);
    ASSERT_EQ(completions.size(), 1u);
    ASSERT_TRUE(completions[0].second);
    EXPECT_EQ(completions[0].second->code(), 2);
    EXPECT_TRUE(ZEKErrorContext(completions[0].second));
    // The error handler for id 12 is told as well as the completion. A count of one also shows
    // that the successful send before it reported no error.
    ASSERT_EQ(owner->errors.size(), 1u);
    EXPECT_EQ(owner->errors[0]->code(), 2);
    EXPECT_FALSE(fileExists("/tmp/late.jpg"));
}

TEST_F(ZEKMessageCenterTest, IncomingRequestsAreAnsweredOrDroppedAndShortFramesReachNobody) {
    auto center = makeCenter();
    // Of the three frames just the first reaches a handler. A request header is three bytes, two
    // for the id and one for the priority, so the two-byte frame cannot be parsed.
    peer->sendData(ZEKRequestFrame(8, 2, ZEKTestMessage::with("hello")->data()));
    peer->sendData(ZEKRequestFrame(40, 0, {}));  // nobody handles 40
    peer->sendData(KQData{0x08, 0x00});           // too short for a request
    runUntilIdle();
    ASSERT_EQ(owner->requests.size(), 1u);
    auto incoming = owner->requests[0];
    EXPECT_EQ(std::dynamic_pointer_cast<ZEKTestMessage>(incoming->pbRequest())->text(), "hello");
    EXPECT_EQ(incoming->response->priority, 2u);
    EXPECT_TRUE(log().contains("Received unhandle-able incoming message 40 of size 0"));
    // The line for id 40 reads "unhandle-able incoming message" and does not contain this phrase,
    // so the count covers the handled request alone.
    EXPECT_EQ(log().count("Received incoming message"), 1u);

    incoming->response->setPbResponse(ZEKTestMessage::with("hi back"));
    incoming->response->send();
    EXPECT_TRUE(incoming->response->isSent());
    runUntilIdle();
    auto received = peer->received();
    ASSERT_EQ(received.size(), 1u);
    // This identifier lets the peer pair the answer with the request it sent.
    EXPECT_EQ(received[0].incomingResponseIdentifier, incoming->qlxIdentifier);
    EXPECT_EQ(received[0].priority, 100);
    // A response header is the id alone. Unlike a request it has no priority byte, so the body
    // starts at the third byte.
    KQData expected{0x08, 0x00};
    KQData body = ZEKTestMessage::with("hi back")->data();
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(received[0].payload, expected);
}

TEST_F(ZEKMessageCenterTest, TheConnectedStateIsReportedOnlyWhenTheDeviceChanges) {
    // The link goes down before the center exists, so the absent watch is its starting state and
    // not a change to report.
    link->setLinkUp(watch, false);
    runUntilIdle();
    auto center = makeCenter();
    EXPECT_TRUE(owner->connectedStates.empty());  // the watch is away at start
    link->setLinkUp(watch, true);
    runUntilIdle();
    EXPECT_EQ(owner->connectedStates, std::vector<bool>{true});
    // A device notification without an actual change must not repeat the last reported state.
    center->serviceDevicesChanged(center->qlxService(), {});
    runUntilIdle();
    EXPECT_EQ(owner->connectedStates, std::vector<bool>{true});
    link->setLinkUp(watch, false);
    runUntilIdle();
    EXPECT_EQ(owner->connectedStates, (std::vector<bool>{true, false}));
}

TEST_F(ZEKMessageCenterTest, IncomingFilesAreDispatchedByTheirIdWithAPrivateCopy) {
    auto center = makeCenter();
    // The message id is the low 16 bits of this number: 0x1000c becomes 0x000c, which is 12.
    peer->sendResource("photo.jpg", KQData{1, 2, 3}, KQDictionary{{KQValue("_id"), KQValue(uint64_t{0x1000c})}});
    peer->sendResource("other.jpg", KQData{1}, {});  // no "_id": message 0, nobody handles it
    runUntilIdle();
    ASSERT_EQ(owner->files.size(), 1u);
    EXPECT_EQ(owner->files[0]->messageID, 12);
    ASSERT_TRUE(owner->files[0]->URL);
    // A result of 0 from rfind with start 0 means the path begins with this prefix, so the file
    // lies in the center's own directory and not where it was delivered.
    EXPECT_EQ(owner->files[0]->URL->path().rfind(center->incomingDirectory() + "/incoming-", 0), 0u);
    EXPECT_TRUE(log().contains("Received unknown incoming resourceURL 0 "));
}

TEST_F(ZEKMessageCenterTest, DroppingExtantMessagesForgetsContextsAndTellsWaitingFiles) {
    link->addPeer(watch, std::make_shared<DeafPeer>(kService));
    auto center = makeCenter();
    center->sendRequest(request(8, "pending", 10));
    writeFile("/tmp/f.jpg", "x");
    auto file = ZEKOutgoingFile::init();
    file->messageID = 12;
    file->URL = KQURL::fileURLWithPath(pathUnderRoot("/tmp/f.jpg"));
    std::vector<KQErrorRef> completions;
    center->sendFileCompletionHandler(file, [&](const std::string&, const KQErrorRef& e) { completions.push_back(e); });
    runUntilIdle();
    center->dropExtantMessages();
    // The completion has run by the time dropExtantMessages returns; no runUntilIdle comes
    // between.
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0]->code(), 2);
    // This goes past the request's limit of 10 seconds, so an empty list proves its context is
    // gone. It also shows that the dropped file was reported to its completion and not to the
    // error handler for id 12.
    advance(20);
    EXPECT_TRUE(owner->errors.empty());  // nothing left to expire
}
