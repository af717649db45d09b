/*
 * Runs the class D, C, A and cloud services against a scripted peer on a test link, in both
 * directions. A test either sends through a service and reads what the peer received and which
 * send options went with it, or sends from the peer and reads what the fake delegate recorded.
 * Work is queued, so runUntilIdle has to drain it before a result is read, and advance moves time
 * on to bring about time-outs. The start helper joins a service to a peer of the same name, and
 * lastReceived and the replies work on that peer. Message types, priorities, time-outs and error
 * domains are asserted as literal values, so a change to one in a service shows up here.
 */
#include <gtest/gtest.h>

#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/devicelink/QLXTestLink.h"
#include "registry/devicelink/tests/VXTestWatch.h"
#include "platform/core/KQDate.h"
#include "platform/kits/registry/VXTermsEvent.h"
#include "platform/testing/KQTestEnvironment.h"
#include "registry/devicelink/VXRemoteObjectClassA.h"
#include "registry/devicelink/VXRemoteObjectClassC.h"
#include "registry/devicelink/VXRemoteObjectClassD.h"
#include "registry/devicelink/VXRemoteObjectCloud.h"
#include "registry/devicelink/VXRemoteObjectServiceSupport.h"
#include "registry/devicelink/wire/VXPBMessages.h"

namespace {

// The daemon controller as all four services see it.
class FakeController : public VXRemoteObjectDelegate,
                       public VXRemoteObjectClassDDelegate,
                       public VXRemoteObjectClassCDelegate,
                       public VXRemoteObjectCloudDelegate {
public:
    // One will-unpair call with its arguments. The code and the reason stay optional so that a
    // test can tell a field the watch left out from one it sent as zero or empty, and the request
    // is kept because it carries the sender.
    struct Unpair {
        std::optional<std::string> name;
        bool obliterate, brick, preserveESim;
        std::optional<int32_t> failureCode;
        std::optional<std::string> abortReason;
        VXRemoteObjectMessageRef request;
    };
    // Records and sends nothing back, which is what lets the class D test expect that the peer has
    // received no message at the end.
    void remoteObjectReceivedUnpairRequest(const std::shared_ptr<VXRemoteObjectClassD>&,
                                           const std::optional<std::string>& name, bool obliterate, bool brick,
                                           bool preserveESim, std::optional<int32_t> code,
                                           const std::optional<std::string>& reason,
                                           const VXRemoteObjectMessageRef& request,
                                           const std::optional<KQUUID>&) override {
        unpairs.push_back({name, obliterate, brick, preserveESim, code, reason, request});
    }
    // These two bounds travel inside the pairing mode request, where the compatibility test looks
    // for 21 as the maximum and 4 as the minimum. They differ so that swapping them would be
    // noticed.
    int64_t maxPairingCompatibilityVersion() override { return 21; }
    int64_t minPairingCompatibilityVersion() override { return 4; }
    void receivedPingRequestOfType(int32_t type) override { pings.push_back(type); }
    void remoteObjectReceivedWatchMigrationCompletion(uint64_t status) override { completions.push_back(status); }

    // The flag is stored with the dictionary because it tells whether the properties are the whole
    // set or only those that changed.
    void remoteObjectReceivedPropertyChanges(const std::shared_ptr<VXRemoteObjectClassC>&, const KQDictionary& p,
                                             bool all, const std::optional<KQUUID>&) override {
        changes.push_back({p, all});
    }
    // Answers from inside the callback, through the service that made the call, and passes the
    // request along so the answer can be tied to it. A test must set answerProperties before the
    // watch asks.
    void remoteObjectReceivedPropertyRequest(const std::shared_ptr<VXRemoteObjectClassC>& service,
                                             const VXRemoteObjectMessageRef& request,
                                             const std::optional<KQUUID>&) override {
        service->sendPropertyResponseWithTimeout(20, answerProperties, request, nullptr);
    }
    // Runs the response before returning, with whatever termsError holds at that moment, so a test
    // sets the error before the peer sends its request.
    void remoteObjectReceivedAddTermsEvent(const std::shared_ptr<VXRemoteObjectClassC>&,
                                           const std::shared_ptr<VXTermsEvent>& event, const std::optional<KQUUID>&,
                                           std::function<void(const KQErrorRef&)> response) override {
        termsEvents.push_back(event);
        response(termsError);
    }
    // The acknowledgement is false in every case, which lets the test prove that a false answer is
    // still written into the message and not left out as a default.
    void remoteObjectReceivedCheckTermsEvent(const std::shared_ptr<VXRemoteObjectClassC>&,
                                             const std::shared_ptr<VXTermsEvent>& event, const std::optional<KQUUID>&,
                                             std::function<void(bool, const KQErrorRef&)> response) override {
        termsEvents.push_back(event);
        response(false, termsError);
    }
    // Drops the response callback without running it. No test here has the peer send a migration
    // request.
    void remoteObjectReceivedMigrationRequestWithShouldCancel(const std::shared_ptr<VXRemoteObjectCloud>&, bool,
                                                              std::function<void(int32_t)>) override {}
    // A missing name becomes an empty string, so a call without a name still adds an entry and can
    // be counted.
    void remoteObjectReceivedMigratedAwayWithAdvertisedName(const std::shared_ptr<VXRemoteObjectCloud>&,
                                                            const std::optional<std::string>& name) override {
        migratedAway.push_back(name.value_or(""));
    }

    std::vector<Unpair> unpairs;
    std::vector<int32_t> pings;
    std::vector<uint64_t> completions;
    std::vector<std::pair<KQDictionary, bool>> changes;
    KQDictionary answerProperties;
    std::vector<std::shared_ptr<VXTermsEvent>> termsEvents;
    // An input, not a record: the test sets it, and both terms callbacks hand it back. Null means
    // no error.
    KQErrorRef termsError;
    std::vector<std::string> migratedAway;
};

// Fixture with one test link and one paired watch. A service has to be in the services list to be
// invalidated at the end; start adds it, and a test that builds a service by itself must add it
// too.
class VXRemoteObjectServicesTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // The link has to be installed before the watch can be paired on it.
        link = QLXTestLink::install();
        watch = VXPairTestWatch(*link);
    }
    void TearDown() override {
        // Services go before the base environment does. Invalidating an object runs the callbacks
        // of its pending requests, as VXRemoteObjectTest shows, and the callbacks in these tests
        // refer to locals of the test body, so a test must have its requests settled before it
        // returns.
        for (auto& s : services) s->invalidate();
        services.clear();
        KQTestEnvironment::TearDown();
    }
    // The service switched on, with the watch-side peer of its name.
    template <class S>
    std::shared_ptr<S> start(std::shared_ptr<S> service) {
        // Taking the name from the service makes the two meet on the link. This also replaces the
        // peer member, so after a second start in one test lastReceived and the replies would
        // concern the newer service only.
        peer = std::make_shared<QLXScriptedPeer>(service->serviceName());
        link->addPeer(watch, peer);
        services.push_back(service);
        // Lets the service finish coming up while it is still switched off. The second drain,
        // after switching on, lets the service find the watch, so a test can send in either
        // direction straight away.
        runUntilIdle();
        service->setDisconnected(false);
        runUntilIdle();
        return service;
    }
    // The newest message of any type, so it should be read right after the drain that belongs to
    // the send in question. With nothing received it records a failure and returns an empty
    // message, since back() on an empty vector is undefined.
    QLXPeerMessage lastReceived() {
        auto all = peer->received();
        EXPECT_FALSE(all.empty());
        return all.empty() ? QLXPeerMessage{} : all.back();
    }
    // Looks up the options recorded for a send by the identifier of the message the peer received.
    // Callers dereference the result without a check.
    std::optional<KQDictionary> optionsOf(const QLXPeerMessage& m) { return QLXDeviceLinkTesting::sendOptions(m.identifier); }
    // An event in the form the wire uses: the device as 16 raw UUID bytes, the text as bytes, and
    // the date in seconds from the 2001 reference. The 1000 set here must therefore reach the
    // delegate as kKQTimeIntervalSince1970 + 1000.
    static std::shared_ptr<VXPBTermsEvent> wireEvent() {
        auto event = VXPBTermsEvent::init();
        event->setDisplayDeviceName("Ann's watch");
        event->setDocumentationID("doc");
        KQData device(16);
        wireDevice.getUUIDBytes(device.data());
        event->setDeviceID(device);
        event->setEventType(4);
        event->setTermsText(KQData{'t'});
        event->setEventDate(1000);
        return event;
    }
    // Static because wireEvent is, and kept so that the test can compare the device the delegate
    // got with the bytes that were sent.
    inline static const KQUUID wireDevice = KQUUID::random();

    std::shared_ptr<QLXTestLink> link;
    KQUUID watch;
    std::shared_ptr<QLXScriptedPeer> peer;
    std::shared_ptr<FakeController> controller = std::make_shared<FakeController>();
    std::vector<VXRemoteObjectRef> services;
};

// ---- class D

TEST_F(VXRemoteObjectServicesTest, ClassDPassesWillUnpairOnAndDropsWhatDoesNotDecode) {
    auto service = start(VXRemoteObjectClassD::initWithDelegateAndQueue(controller, nullptr));
    EXPECT_EQ(service->serviceName(), std::string(VXRemoteObjectClassD::kServiceName));
    EXPECT_FALSE(service->isAlwaysConnected());

    // The bare request carries a name only, to show what absent fields turn into: false for the
    // flags and nullopt for the code. The full one leaves brick unset between two flags that are
    // set, so passing the flags on in the wrong order would fail.
    auto bare = VXPBDeviceWillUnpairRequest::init();
    bare->setAdvertisedName("Watch");
    auto full = VXPBDeviceWillUnpairRequest::init();
    full->setShouldObliterate(true);
    full->setShouldPreserveESim(true);
    full->setPairingFailureCode(17);
    full->setAbortReason("user");
    peer->sendProtobuf(1, bare->data());
    peer->sendProtobuf(1, full->data());
    // These bytes are no valid protobuf. The delegate must hear of two requests out of three, and
    // the log must name the message type that failed to decode.
    peer->sendProtobuf(1, KQData{0xff, 0xff, 0xff});
    runUntilIdle();

    ASSERT_EQ(controller->unpairs.size(), 2u);
    const auto& a = controller->unpairs[0];
    EXPECT_EQ(a.name, "Watch");
    EXPECT_FALSE(a.obliterate || a.brick || a.preserveESim);
    EXPECT_EQ(a.failureCode, std::nullopt);
    // The payload holds no sender. The UUID comes with the message from the link, and the service
    // relies on it to tell who is asking.
    EXPECT_EQ(a.request->qlxBTUUID(), watch);
    const auto& b = controller->unpairs[1];
    EXPECT_TRUE(b.obliterate);
    EXPECT_FALSE(b.brick);
    EXPECT_TRUE(b.preserveESim);
    EXPECT_EQ(b.failureCode, 17);
    EXPECT_EQ(b.abortReason, "user");
    EXPECT_TRUE(log().contains("does not decode as VXPBDeviceWillUnpairRequest"));
    // A will-unpair request can obliterate or brick: one from a device the service does not know is dropped.
    full->setShouldBrick(true);
    // Handed to the handler directly, since the peer sends as the paired watch. The payload
    // decodes well and only the random sender is strange, so a count that stays at 2 is owed to
    // the sender check and not to a decoding failure.
    service->qlxHandleWillUnpair(VXRemoteObjectMessage::initWithProtobufAndQLXBTUUID(
        QLXProtobuf::initWithProtobufData(full->data(), 1, false), KQUUID::random()));
    runUntilIdle();
    EXPECT_EQ(controller->unpairs.size(), 2u);
    EXPECT_TRUE(log().contains("dropping a will-unpair request from an unknown sender"));
    // Nothing is answered here: the unpair step answers later.
    EXPECT_TRUE(peer->received().empty());
}

TEST_F(VXRemoteObjectServicesTest, ClassDSendsCompatibilityStateAndMigrationCompletion) {
    auto service = start(VXRemoteObjectClassD::initWithDelegateAndQueue(controller, nullptr));
    std::vector<bool> sent;
    // Only the mode and the destination are passed in. The phone's version range in the message is
    // filled from the delegate's answers, 21 and 4.
    service->sendPairingModeRequestToQLXBTUUIDWithSentBlock(2, watch, [&](bool ok) { sent.push_back(ok); });
    runUntilIdle();
    QLXPeerMessage m = lastReceived();
    EXPECT_EQ(m.type, 3);
    EXPECT_EQ(m.priority, 300);
    auto request = VXPBPairingModeRequest::initWithData(m.payload);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->pairingMode(), 2);
    EXPECT_EQ(request->watchPairingProtocolVersion(), 12);
    EXPECT_EQ(request->phonePairingProtocolVersionMax(), 21);
    EXPECT_EQ(request->phonePairingProtocolVersionMin(), 4);
    EXPECT_EQ(optionsOf(m)->get(QLXSendMessageOptionQueueOneIdentifierKey), KQValue("compatibilityState"));

    service->sendMigrationCompletionWithStatusToQLXBTUUIDWithResponseBlock(5, watch, [&](bool ok) { sent.push_back(ok); });
    runUntilIdle();
    // Read before the third send so that m is the completion message, type 6, when it is checked
    // below.
    m = lastReceived();
    service->sendPairingModeRequestToQLXBTUUIDWithSentBlock(1, KQUUID::random(), [&](bool ok) { sent.push_back(ok); });
    runUntilIdle();
    EXPECT_EQ(m.type, 6);
    EXPECT_DOUBLE_EQ(optionsOf(m)->get(QLXSendMessageOptionTimeoutKey).doubleValue(), 60);
    // One entry for each send, in order. The completion's block hears true although the test
    // scripts no reply to it, and the send to an unknown watch hears false.
    EXPECT_EQ(sent, (std::vector<bool>{true, true, false}));

    // Incoming completion waits for a connected watch, then reaches the delegate.
    auto completion = VXPBWatchMigrationCompletionRequest::init();
    completion->setStatus(3);
    peer->sendProtobuf(6, completion->data());
    runUntilIdle();
    EXPECT_EQ(controller->completions, (std::vector<uint64_t>{3}));
}

TEST_F(VXRemoteObjectServicesTest, PingPadsMeasuresBothLegsAndReportsNoAnswer) {
    auto service = start(VXRemoteObjectClassD::initWithDelegateAndQueue(controller, nullptr));
    // What the ping callback reports: whether an answer came, then the seconds spent on the way
    // out and on the way back.
    struct Result {
        bool answered;
        double out, back;
    };
    std::vector<Result> results;
    // Taken before the send, so the scripted answer can be dated relative to it.
    const double sentAt = VXRemoteObjectNow();
    // Asks for ping type 4, priority 200 for the request and for its answer, a size of 100 bytes
    // and a time-out of 30 seconds.
    service->sendPingRequestType(4, 200, 100, 30, watch,
                                 [&](bool a, double o, double b) { results.push_back({a, o, b}); });
    runUntilIdle();
    QLXPeerMessage m = lastReceived();
    auto request = VXPBPingRequest::initWithData(m.payload);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->pingType(), 4);
    EXPECT_EQ(request->responseQLXPriority(), 200);
    EXPECT_EQ(m.priority, 200);
    // Decoding the message again and clearing the payload gives the size of all other fields. If
    // those took 30 bytes, the padding would have to be 70. The payload field's own tag and length
    // come on top of that, so the whole message is checked as at least 100 bytes, not exactly 100.
    auto unpadded = VXPBPingRequest::initWithData(m.payload);
    unpadded->setPayload(std::nullopt);
    EXPECT_EQ(request->payload()->size(), 100 - unpadded->data().size());
    EXPECT_GE(m.payload.size(), 100u);

    // The answer claims to be written at sentAt + 2 and arrives at sentAt + 5, which makes 2
    // seconds out and 5 - 2 = 3 seconds back.
    advance(5);
    auto answer = VXPBPingResponse::init();
    answer->setResponseDate(sentAt + 2);
    peer->replyProtobuf(m, 5, answer->data());
    runUntilIdle();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].answered);
    EXPECT_NEAR(results[0].out, 2, 1e-6);
    EXPECT_NEAR(results[0].back, 3, 1e-6);

    // With no answer, the 10 second time-out passes within the 11 seconds advanced. The callback
    // must still run, once, with both legs at zero.
    peer->setSilent(true);
    service->sendPingRequestType(4, 300, 0, 10, watch, [&](bool a, double o, double b) { results.push_back({a, o, b}); });
    runUntilIdle();
    advance(11);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[1].answered);
    EXPECT_EQ(results[1].out, 0);
    EXPECT_EQ(results[1].back, 0);
}

TEST_F(VXRemoteObjectServicesTest, PingResponderPadsToTheRequestAndClampsWhatThePeerAsks) {
    auto service = start(VXRemoteObjectClassD::initWithDelegateAndQueue(controller, nullptr));
    // The first pair is what the peer asks for, the second what the answer must be sent with.
    struct Case {
        double timeout;
        int32_t priority;
        double sentTimeout;
        int64_t sentPriority;
    };
    // The first case lies in range and is taken as asked. A negative, NaN or infinite time-out
    // turns into QLXMaxMessageTimeout, and priorities are held between 100 and 300, so 99999
    // becomes 300 and -5 becomes 100. NaN needs a case of its own because it compares false with
    // every bound and can slip through a simple range check.
    for (const Case& c : {Case{25, 200, 25, 200}, Case{-1, 99999, QLXMaxMessageTimeout, 300},
                          Case{std::numeric_limits<double>::quiet_NaN(), -5, QLXMaxMessageTimeout, 100},
                          Case{std::numeric_limits<double>::infinity(), 100, QLXMaxMessageTimeout, 100}}) {
        auto request = VXPBPingRequest::init();
        request->setPingType(8);
        request->setTimeout(c.timeout);
        request->setResponseQLXPriority(c.priority);
        // Makes the request longer than 64 bytes, so an answer without padding would fall short of
        // it and fail.
        request->setPayload(KQData(64, 7));
        const size_t requestLength = request->data().size();
        peer->sendProtobuf(5, request->data(), false, {}, true);
        runUntilIdle();
        QLXPeerMessage m = lastReceived();
        EXPECT_TRUE(m.isResponse);
        EXPECT_EQ(m.type, 5);
        EXPECT_GE(m.payload.size(), requestLength);
        // The answer may run a few bytes over the request's length, which leaves room for the tag
        // and length of the padding field itself, but not further.
        EXPECT_LT(m.payload.size(), requestLength + 8);
        EXPECT_EQ(m.priority, c.sentPriority) << c.priority;
        EXPECT_DOUBLE_EQ(optionsOf(m)->get(QLXSendMessageOptionTimeoutKey).doubleValue(), c.sentTimeout) << c.timeout;
    }
    // The limits touch only how the answer is sent. All four pings reach the delegate with the
    // type they came with.
    EXPECT_EQ(controller->pings, (std::vector<int32_t>{8, 8, 8, 8}));
}

// ---- class C

TEST_F(VXRemoteObjectServicesTest, ClassCPropertiesBothWays) {
    auto service = start(VXRemoteObjectClassC::initWithDelegateAndQueue(controller, nullptr));
    std::vector<bool> sent;
    // An empty set of changes that is not the full set has nothing to tell, so the callback
    // reports success and no message goes to the watch.
    service->sendPropertyChangesIsAllPropertiesToQLXBTUUIDWithSentBlock({}, false, watch, [&](bool ok) { sent.push_back(ok); });
    runUntilIdle();
    EXPECT_EQ(sent, (std::vector<bool>{true}));
    EXPECT_TRUE(peer->received().empty());
    // The same empty dictionary does mean something when it is the full set, namely that there are
    // no properties at all, so this one has to be sent.
    service->sendPropertyChangesIsAllPropertiesToQLXBTUUIDWithSentBlock({}, true, watch, [&](bool ok) { sent.push_back(ok); });
    runUntilIdle();
    QLXPeerMessage m = lastReceived();
    EXPECT_EQ(m.type, 2);
    EXPECT_EQ(m.priority, 300);
    auto changed = VXPBPropertiesChanged::initWithData(m.payload);
    ASSERT_NE(changed, nullptr);
    EXPECT_TRUE(changed->thisIsAllOfThem());
    EXPECT_TRUE(changed->properties().empty());

    // The watch tells its changes; the phone hears them unpacked.
    auto incoming = VXRemoteObjectClassC::packPropertiesThisIsAllOfThem({{"name", KQValue("W")}}, false);
    // Type 2 is used for changes in both directions. The message is built with the service's own
    // packing, so this checks packing and unpacking against each other.
    peer->sendProtobuf(2, incoming->data());
    runUntilIdle();
    ASSERT_EQ(controller->changes.size(), 1u);
    EXPECT_EQ(controller->changes[0].first, (KQDictionary{{"name", KQValue("W")}}));
    EXPECT_FALSE(controller->changes[0].second);

    // The watch asks; the delegate answers through the service.
    controller->answerProperties = {{"color", KQValue("red")}};
    // The request has an empty body; type 4 alone says what is wanted. The delegate answers within
    // its callback, so the same drain also brings the answer to the peer.
    peer->sendProtobuf(4, KQData{}, false, {}, true);
    runUntilIdle();
    m = lastReceived();
    EXPECT_TRUE(m.isResponse);
    auto answer = VXPBPropertyResponse::initWithData(m.payload);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(VXRemoteObjectClassC::_unpackProperties(answer->properties()), controller->answerProperties);

    // The phone asks: the answer, then none for silence and none once for a failed send.
    std::vector<std::optional<KQDictionary>> got;
    auto collect = [&](const std::optional<KQDictionary>& p) { got.push_back(p); };
    service->sendPropertyRequestWithTimeoutToQLXBTUUIDWithResponseBlock(30, watch, collect);
    runUntilIdle();
    m = lastReceived();
    EXPECT_EQ(m.type, 4);
    // A reply without properties must give an empty dictionary. Callers can then tell a watch that
    // has none from a watch that did not answer, which gives nullopt.
    auto reply = VXPBPropertyResponse::init();
    peer->replyProtobuf(m, 4, reply->data());
    runUntilIdle();
    peer->setSilent(true);
    service->sendPropertyRequestWithTimeoutToQLXBTUUIDWithResponseBlock(30, watch, collect);
    // Goes out before the silent request above has timed out. Both end in nullopt, so the checks
    // below hold in whichever order they finish, and the count of 3 shows that neither callback
    // ran twice.
    service->sendPropertyRequestWithTimeoutToQLXBTUUIDWithResponseBlock(30, KQUUID::random(), collect);
    runUntilIdle();
    advance(31);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], KQDictionary{});
    EXPECT_EQ(got[1], std::nullopt);
    EXPECT_EQ(got[2], std::nullopt);
}

TEST_F(VXRemoteObjectServicesTest, TermsRequestsGiveTheWatchsAnswerOrTheFailure) {
    auto service = start(VXRemoteObjectClassC::initWithDelegateAndQueue(controller, nullptr));
    // The calls are made through the relay interface, so the test also proves that the service can
    // be used behind it.
    VXTermsEventRelay& relay = *service;
    const KQUUID device = KQUUID::random();
    auto event = VXTermsEvent::initWithDeviceID(device);
    event->setDisplayDeviceName("Ann's watch");
    event->setDocumentationID("doc");
    event->setEventType(VXTermsEvent::kAcceptedEventType);
    event->setTermsText("t");
    event->setPresentationReason("r");
    // The event counts from 1970 and the wire from 2001. Adding the offset here makes 1000 the
    // date expected in the message.
    event->setEventDate(kKQTimeIntervalSince1970 + 1000);
    std::vector<KQErrorRef> added;
    std::vector<std::pair<bool, KQErrorRef>> checked;

    relay.addTermsEventToQLXBTUUIDWithResponseBlock(event, watch, [&](KQErrorRef e) { added.push_back(e); });
    runUntilIdle();
    QLXPeerMessage m = lastReceived();
    EXPECT_EQ(m.type, 7);
    auto request = VXPBAddTermsEventRequest::initWithData(m.payload);
    // Has to stop the test on failure, because the event is dereferenced next.
    ASSERT_TRUE(request && request->hasEvent());
    // The watch gets the whole record: which document, as shown, of which type, when.
    const auto& sent = *request->event();
    EXPECT_EQ(sent.displayDeviceName(), std::optional<std::string>("Ann's watch"));
    KQData deviceBytes(16);
    device.getUUIDBytes(deviceBytes.data());
    EXPECT_EQ(sent.deviceID(), std::optional<KQData>(deviceBytes));
    EXPECT_EQ(sent.documentationID(), std::optional<std::string>("doc"));
    EXPECT_EQ(sent.termsText(), std::optional<KQData>(KQData{'t'}));
    EXPECT_EQ(sent.eventType(), 4);
    EXPECT_EQ(sent.eventDate(), 1000.0);  // on the 2001 reference
    EXPECT_EQ(sent.presentationReason(), std::optional<std::string>("r"));
    EXPECT_DOUBLE_EQ(optionsOf(m)->get(QLXSendMessageOptionTimeoutKey).doubleValue(), 10);
    // An error the watch puts into its answer must reach the callback with its domain and code
    // unchanged, here terms and 4.
    auto withError = VXPBAddTermsEventResponse::init();
    auto wireError = VXPBKQError::init();
    wireError->setDomain("terms");
    wireError->setCode(4);
    withError->setError(wireError);
    peer->replyProtobuf(m, 7, withError->data());

    // The reply to the first request is still queued at this point; the drain below delivers it
    // together with this send.
    relay.checkTermsEventToQLXBTUUIDWithResponseBlock(event, watch, [&](bool a, KQErrorRef e) { checked.push_back({a, e}); });
    runUntilIdle();
    m = lastReceived();
    EXPECT_EQ(m.type, 8);
    auto acknowledged = VXPBCheckTermsEventResponse::init();
    acknowledged->setAcknowledged(true);
    peer->replyProtobuf(m, 8, acknowledged->data());
    runUntilIdle();

    // A failed send, then no answer (the watch takes the requests in but never replies), each reported once.
    relay.addTermsEventToQLXBTUUIDWithResponseBlock(event, KQUUID::random(), [&](KQErrorRef e) { added.push_back(e); });
    runUntilIdle();
    relay.addTermsEventToQLXBTUUIDWithResponseBlock(event, watch, [&](KQErrorRef e) { added.push_back(e); });
    relay.checkTermsEventToQLXBTUUIDWithResponseBlock(event, watch, [&](bool a, KQErrorRef e) { checked.push_back({a, e}); });
    runUntilIdle();
    // Long enough for both unanswered requests to give up waiting.
    advance(31);

    // In order: the error the watch sent, the unknown watch, the missing answer. The last two have
    // different domains, so a caller can tell a request that could not be sent from one that met
    // with silence.
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(added[0]->domain(), "terms");
    EXPECT_EQ(added[0]->code(), 4);
    EXPECT_EQ(added[1]->domain(), kVXRemoteObjectNoDefaultPairedDeviceErrorDomain);
    EXPECT_EQ(added[2]->domain(), kVXRemoteObjectNoResponseErrorDomain);
    EXPECT_EQ(added[2]->code(), 0);
    ASSERT_EQ(checked.size(), 2u);
    EXPECT_TRUE(checked[0].first);
    EXPECT_EQ(checked[0].second, nullptr);
    EXPECT_FALSE(checked[1].first);
    EXPECT_EQ(checked[1].second->domain(), kVXRemoteObjectNoResponseErrorDomain);
}

TEST_F(VXRemoteObjectServicesTest, IncomingTermsRequestsAreAnsweredAndEventlessOnesDropped) {
    auto service = start(VXRemoteObjectClassC::initWithDelegateAndQueue(controller, nullptr));
    controller->termsError = KQError::make("why", 9);
    // The first request decodes but holds no event, and the second does not decode. Neither may
    // reach the delegate or be answered, even though termsError is set and a delegate that was
    // called would have sent it back.
    peer->sendProtobuf(7, VXPBAddTermsEventRequest::init()->data(), false, {}, true);
    peer->sendProtobuf(8, KQData{0xff, 0x01}, false, {}, true);
    runUntilIdle();
    EXPECT_TRUE(controller->termsEvents.empty());
    EXPECT_TRUE(peer->received().empty());

    auto add = VXPBAddTermsEventRequest::init();
    add->setEvent(wireEvent());
    peer->sendProtobuf(7, add->data(), false, {}, true);
    runUntilIdle();
    QLXPeerMessage m = lastReceived();
    EXPECT_TRUE(m.isResponse);
    EXPECT_EQ(m.type, 7);
    auto added = VXPBAddTermsEventResponse::initWithData(m.payload);
    ASSERT_TRUE(added && added->hasError());
    EXPECT_EQ(added->error()->domain(), "why");
    EXPECT_EQ(added->error()->code(), 9);

    // Cleared so that the next answer carries the acknowledgement without an error.
    controller->termsError = nullptr;
    auto check = VXPBCheckTermsEventRequest::init();
    check->setEvent(wireEvent());
    peer->sendProtobuf(8, check->data(), false, {}, true);
    runUntilIdle();
    m = lastReceived();
    auto checked = VXPBCheckTermsEventResponse::initWithData(m.payload);
    ASSERT_NE(checked, nullptr);
    EXPECT_TRUE(checked->hasAcknowledged());  // set also when false
    EXPECT_FALSE(checked->acknowledged());
    EXPECT_FALSE(checked->hasError());
    ASSERT_EQ(controller->termsEvents.size(), 2u);
    // Both requests carried the same wireEvent, so both must come out alike, with the device bytes
    // turned back into a UUID and the date moved from the 2001 to the 1970 reference.
    for (const auto& event : controller->termsEvents) {
        EXPECT_EQ(event->displayDeviceName(), "Ann's watch");
        EXPECT_EQ(event->documentationID(), "doc");
        EXPECT_EQ(event->eventType(), 4);
        EXPECT_EQ(event->deviceID(), wireDevice);
        EXPECT_EQ(event->termsText(), "t");
        EXPECT_EQ(event->eventDate(), kKQTimeIntervalSince1970 + 1000);
    }
}

// ---- class A and cloud

TEST_F(VXRemoteObjectServicesTest, MigrationKeyAndCloudRequestsReportThePeersCodeOrAFailure) {
    auto classA = start(VXRemoteObjectClassA::initWithDelegateAndQueue(controller, nullptr));
    EXPECT_TRUE(classA->isAlwaysConnected());
    std::vector<std::pair<KQErrorRef, int32_t>> results;
    // Shared by all requests, so the order of results is the order of outcomes: a reply, silence,
    // then a failed send.
    auto collect = [&](const KQErrorRef& e, int32_t code) { results.push_back({e, code}); };
    classA->sendMigrationSetKeyRequestToBTUUID(watch, KQData{1, 2}, 7, collect);
    runUntilIdle();
    QLXPeerMessage m = lastReceived();
    auto request = VXPBMigrationSetKeyRequest::initWithData(m.payload);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->key(), (KQData{1, 2}));
    EXPECT_EQ(request->revision(), 7);
    EXPECT_EQ(optionsOf(m)->get(QLXSendMessageOptionQueueOneIdentifierKey), KQValue("migrationSetKey"));
    auto response = VXPBMigrationSetKeyResponse::init();
    response->setErrorCode(12);
    // The answer is tied to its request through m, the message it replies to.
    peer->replyProtobuf(m, 0, response->data());
    runUntilIdle();
    classA->sendMigrationSetKeyRequestToBTUUID(watch, KQData{3}, 1, collect);
    runUntilIdle();
    // Nobody replies to the second request, so it must have timed out by now. The third, to an
    // unknown watch, fails without any waiting.
    advance(31);
    classA->sendMigrationSetKeyRequestToBTUUID(KQUUID::random(), KQData{3}, 1, collect);
    runUntilIdle();
    ASSERT_EQ(results.size(), 3u);
    // An answer with an error code still counts as an answer: the error is null and the peer's 12
    // is handed on as it is. The error is filled in when no answer came or the send failed.
    EXPECT_EQ(results[0].first, nullptr);
    EXPECT_EQ(results[0].second, 12);
    ASSERT_NE(results[1].first, nullptr);
    EXPECT_EQ(results[1].first->domain(), VXRemoteObjectClassA::kErrorDomain);
    EXPECT_EQ(results[1].first->code(), 1);
    EXPECT_EQ(results[1].first->localizedDescription(), "QLX response failure");
    EXPECT_EQ(results[2].first->domain(), kVXRemoteObjectNoDefaultPairedDeviceErrorDomain);

    // The cloud service: a failed send reaches the sent callback only.
    auto cloud = VXRemoteObjectCloud::initWithDelegateAndQueue(controller, nullptr);
    // Built without start, because this part needs no peer: the request has no destinations and
    // must fail. Adding it by hand gets it invalidated in TearDown.
    services.push_back(cloud);
    runUntilIdle();
    EXPECT_TRUE(cloud->messagesShouldHaveValidSender());
    std::vector<KQErrorRef> sent;
    // The collector is reused, so the class A results have to go before an empty list can prove
    // that it was not called.
    results.clear();
    cloud->sendMigrationRequestToDestinations({}, true, [&](const KQErrorRef& e) { sent.push_back(e); }, collect);
    runUntilIdle();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0], nullptr);
    EXPECT_TRUE(results.empty());
    // Logged here although the send failed, so the line cannot be taken as a sign that the request
    // went out.
    EXPECT_TRUE(log().contains("Cloud migration sent"));
}

TEST_F(VXRemoteObjectServicesTest, CloudPassesMigratedAwayFromItsDevices) {
    // The peer belongs to the paired watch, which makes the sender one of the service's devices.
    // That matters because this service asks for a valid sender.
    auto cloud = start(VXRemoteObjectCloud::initWithDelegateAndQueue(controller, nullptr));
    auto away = VXPBMigratedAwayRequest::init();
    away->setAdvertisedName("Old phone");
    peer->sendProtobuf(1, away->data());
    runUntilIdle();
    EXPECT_EQ(controller->migratedAway, (std::vector<std::string>{"Old phone"}));
}

}  // namespace
