/*
 * Exercises the base remote object through a small subclass: how incoming protobufs find a handler
 * or a waiting request, how sends, time-outs and invalidation end in callbacks, and how changes on
 * the link reach a delegate and an observer. The handler and both recorders write into one global
 * journal, so a test can check the order between receivers as well as what each one heard. The
 * makeObject helper builds the object, lets it settle and wipes those records, leaving a test with
 * the effects of its own steps. Work is queued here, so results are read after runUntilIdle, and
 * time-outs are brought about with advance.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/devicelink/QLXLocalPairing.h"
#include "platform/devicelink/QLXTestLink.h"
#include "registry/devicelink/tests/VXTestWatch.h"
#include "platform/testing/KQTestEnvironment.h"
#include "registry/devicelink/VXRemoteObject.h"
#include "registry/devicelink/wire/VXPBMessages.h"

namespace {

// Shared by the object, the peer and the expected journal entry for a switch, which have to agree
// on the name.
constexpr const char* kService = "com.orvane.private.meltra.bluetoothregistry";
// One type for each kind of registration: a request held until the watch is available, a request
// handled at once, a response that is only matched, and a response with a handler.
constexpr uint16_t kConnectedRequest = 1, kAlwaysRequest = 2, kMatchOnlyResponse = 3, kHandledResponse = 4;

// What every receiver hears, in one order.
std::vector<std::string> gJournal;

// One handler stands behind every selector, so only the selector's name in the log tells which
// registration was used.
class TestRemoteObject : public VXRemoteObject {
public:
    TestRemoteObject(const std::string& name, bool always, KQQueueRef queue, std::weak_ptr<VXRemoteObjectDelegate> d)
        : VXRemoteObject(name, always, std::move(queue), std::move(d)) {}

    void registerProtobufHandlers() override {
        // Here only to be replaced. The availability test looks for the selector name connected:
        // in the log, which fails if this first entry stays in force.
        setConnectedProtobufActionForIncomingRequestsOfType(VXSelector::make("wrong:", &TestRemoteObject::handle),
                                                            kConnectedRequest);
        // Registering again replaces the first item.
        setConnectedProtobufActionForIncomingRequestsOfType(VXSelector::make("connected:", &TestRemoteObject::handle),
                                                            kConnectedRequest);
        setAlwaysProtobufActionForIncomingRequestsOfType(VXSelector::make("always:", &TestRemoteObject::handle),
                                                         kAlwaysRequest);
        // Without a selector this type serves matching only. The waiting callback still gets the
        // response, and the log then notes that no selector was found.
        setConnectedProtobufActionForIncomingResponsesOfType(std::nullopt, kMatchOnlyResponse);
        setConnectedProtobufActionForIncomingResponsesOfType(VXSelector::make("response:", &TestRemoteObject::handle),
                                                             kHandledResponse);
    }
    // The journal gets the type, for comparing order with the recorders; the whole message is kept
    // for checks on its payload and sender.
    void handle(const VXRemoteObjectMessageRef& message) {
        gJournal.push_back("handler type " + std::to_string(message->protobuf()->type()));
        received.push_back(message);
    }
    std::vector<VXRemoteObjectMessageRef> received;
};

// Used both as the delegate and as the connectivity observer. The name keeps the two apart in the
// journal, while events holds one recorder's entries without it.
class Recorder : public VXRemoteObjectDelegate {
public:
    explicit Recorder(std::string name) : name_(std::move(name)) {}
    void remoteObjectQLXServiceAvailableWithQLXDevice(const VXRemoteObjectRef&, const VXImmutableQLXDeviceRef& d) override {
        note("available " + (d ? d->kquuid().UUIDString() : "none"));
    }
    void remoteObjectQLXServiceUnavailable(const VXRemoteObjectRef&) override { note("unavailable"); }
    void remoteObjectIsNearby(const VXRemoteObjectRef&, bool b) override { note(std::string("nearby ") + (b ? "YES" : "NO")); }
    void remoteObjectIsConnected(const VXRemoteObjectRef&, bool b) override {
        note(std::string("connected ") + (b ? "YES" : "NO"));
    }
    void remoteObjectDefaultPairedDeviceDidChange(const VXRemoteObjectRef&, const VXImmutableQLXDeviceRef& d) override {
        // The link's journal has to be read during the call, because afterwards the
        // acknowledgement would be found there whatever the order had been. An entry from an
        // earlier switch would also match, so a test should read the flag right after the first
        // switch.
        const auto journal = QLXDeviceLinkTesting::journal();
        acknowledgedFirst = std::find(journal.begin(), journal.end(), std::string("acknowledged switch ") + kService) !=
                            journal.end();
        note(std::string("switched ") + (d ? "device" : "none"));
    }
    void remoteObjectDevicesChanged(const VXRemoteObjectRef&) override { note("devices changed"); }
    std::optional<VXRemoteObjectTrafficClassesRef> remoteObjectNeedsTrafficClassesWithQLXDevice(
        const VXRemoteObjectRef&, const VXImmutableQLXDeviceRef&) override {
        // With no classes set the answer is nullopt instead of an optional holding a null
        // reference. Only the switching test sets any.
        if (!classes) return std::nullopt;
        return classes;
    }

    // Each event is recorded twice: plain, for one receiver's sequence and counts, and with the
    // name in front, for the order between receivers.
    void note(const std::string& event) {
        events.push_back(event);
        gJournal.push_back(name_ + ": " + event);
    }
    size_t count(const std::string& event) const { return size_t(std::count(events.begin(), events.end(), event)); }

    std::vector<std::string> events;
    VXRemoteObjectTrafficClassesRef classes;
    bool acknowledgedFirst = false;

private:
    std::string name_;
};

// Fixture with one link, one paired watch and one peer under kService. The delegate and the
// observer are separate recorders, so tests can show which events go to both and which to the
// delegate alone.
class VXRemoteObjectTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        // The journal is global and outlives a test, so entries left by the one before have to go
        // first.
        gJournal.clear();
        link = QLXTestLink::install();
        watch = VXPairTestWatch(*link);
        peer = std::make_shared<QLXScriptedPeer>(kService);
        link->addPeer(watch, peer);
    }
    void TearDown() override {
        // An object the test has already invalidated is invalidated again here, so invalidate has
        // to bear a second call.
        for (auto& o : objects) o->invalidate();
        objects.clear();
        KQTestEnvironment::TearDown();
    }

    // With switchOn false the object stays disconnected, for tests that watch messages being held
    // or the switching on itself.
    std::shared_ptr<TestRemoteObject> makeObject(bool alwaysConnected = false, bool switchOn = true) {
        auto object = VXRemoteObject::make<TestRemoteObject>(kService, alwaysConnected, nullptr, delegate);
        object->addConnectivityObserver(observer);
        objects.push_back(object);
        runUntilIdle();
        if (switchOn) {
            object->setDisconnected(false);
            runUntilIdle();
        }
        // Coming up and switching on produce events of their own. They are cleared only after the
        // drain, so none can turn up late among those a test is waiting for.
        delegate->events.clear();
        observer->events.clear();
        gJournal.clear();
        return object;
    }
    // What it holds does not matter to these tests, but its type name does: the log check for a
    // failed send looks for VXPBPingRequest.
    static std::shared_ptr<VXPBPingRequest> ping() {
        auto p = VXPBPingRequest::init();
        p->setPingType(3);
        return p;
    }
    QLXPeerMessage lastReceived() {
        auto all = peer->received();
        EXPECT_FALSE(all.empty());
        return all.empty() ? QLXPeerMessage{} : all.back();
    }

    std::shared_ptr<QLXTestLink> link;
    KQUUID watch;
    std::shared_ptr<QLXScriptedPeer> peer;
    std::shared_ptr<Recorder> delegate = std::make_shared<Recorder>("delegate");
    std::shared_ptr<Recorder> observer = std::make_shared<Recorder>("observer");
    std::vector<std::shared_ptr<TestRemoteObject>> objects;
};

// ---- sending

TEST_F(VXRemoteObjectTest, SendFailuresCallEachCallbackOnceWithTheirError) {
    auto object = makeObject(true);
    // Counts and not flags, so that a callback that runs twice is noticed.
    struct Outcome {
        int sent = 0, responses = 0;
        KQErrorRef error;
    };
    // Makes both callbacks for one request. They refer to the outcome, which must therefore live
    // until the drain below. A failed send has to run the response callback too, with null, so
    // that a caller waiting only there is not left hanging.
    auto track = [](Outcome& o) {
        return std::pair{VXRemoteObject::SentCallback([&o](const KQErrorRef& e) {
                             ++o.sent;
                             o.error = e;
                         }),
                         VXRemoteObject::ResponseCallback([&o](const VXRemoteObjectMessageRef& r) {
                             ++o.responses;
                             EXPECT_EQ(r, nullptr);
                         })};
    };
    Outcome unknownWatch, noDestinations, strangerAmongThem;
    auto [s1, r1] = track(unknownWatch);
    object->sendRequestTypeWithTimeoutWithResponseTimeoutWithDescriptionOnlyOneForPriorityToQLXBTUUIDDidSendAndResponse(
        *ping(), 7, std::nullopt, 30, std::nullopt, std::nullopt, 300, KQUUID::random(), s1, r1);
    auto [s2, r2] = track(noDestinations);
    object->sendCloudRequestTypeWithTimeoutWithResponseTimeoutWithDescriptionOnlyOneForPriorityToDestinationsDidSendAndResponse(
        *ping(), 7, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 300, std::set<std::string>{}, s2, r2);
    // One known identifier among three does not save the request: it fails as a whole and the
    // watch gets nothing either.
    auto [s3, r3] = track(strangerAmongThem);
    object->sendCloudRequestTypeWithTimeoutWithResponseTimeoutWithDescriptionOnlyOneForPriorityToDestinationsDidSendAndResponse(
        *ping(), 7, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 300,
        std::set<std::string>{"watch-unique", "someone-else", "third"}, s3, r3);
    runUntilIdle();

    struct Expected {
        const Outcome& outcome;
        const char* domain;
    };
    // An unknown watch has an error domain of its own, while an empty destination set and one with
    // strangers share the general one. The code is 2 in all three.
    for (const Expected& e : {Expected{unknownWatch, kVXRemoteObjectNoDefaultPairedDeviceErrorDomain},
                              Expected{noDestinations, kVXRemoteObjectFailErrorDomain},
                              Expected{strangerAmongThem, kVXRemoteObjectFailErrorDomain}}) {
        EXPECT_EQ(e.outcome.sent, 1) << e.domain;
        EXPECT_EQ(e.outcome.responses, 1) << e.domain;
        ASSERT_NE(e.outcome.error, nullptr) << e.domain;
        EXPECT_EQ(e.outcome.error->domain(), e.domain);
        EXPECT_EQ(e.outcome.error->code(), 2);
    }
    EXPECT_TRUE(log().contains("Failed to send QLX request VXPBPingRequest bytes="));
    // Only the two cloud sends look for destinations; the first request names a watch by UUID.
    EXPECT_EQ(log().count("destinations not found"), 2u);
    EXPECT_TRUE(peer->received().empty());
}

TEST_F(VXRemoteObjectTest, TimeOutsDecideFireAndForgetAndTheConvenienceFormsSendAtPriority300) {
    auto object = makeObject();
    struct Case {
        std::optional<double> timeout;
        bool fireAndForget;
        double sentTimeout;
    };
    // Ten seconds is the limit and is included: 5 and 10 are sent as fire-and-forget, 10.5 is not.
    // A missing time-out becomes QLXMaxMessageTimeout and is not fire-and-forget either.
    for (const Case& c : {Case{10, true, 10}, Case{5, true, 5}, Case{10.5, false, 10.5},
                          Case{std::nullopt, false, QLXMaxMessageTimeout}}) {
        object->sendRequestTypeWithTimeoutToQLXBTUUIDDidSend(*ping(), 7, c.timeout, watch, nullptr);
        runUntilIdle();
        const QLXPeerMessage sent = lastReceived();
        EXPECT_EQ(sent.priority, 300);
        EXPECT_FALSE(sent.isResponse);
        auto options = QLXDeviceLinkTesting::sendOptions(sent.identifier);
        ASSERT_TRUE(options);
        EXPECT_EQ(options->get(QLXSendMessageOptionFireAndForgetKey).boolValue(), c.fireAndForget)
            << c.timeout.value_or(-1);
        EXPECT_DOUBLE_EQ(options->get(QLXSendMessageOptionTimeoutKey).doubleValue(), c.sentTimeout);
        EXPECT_EQ(options->get(QLXSendMessageOptionEnforceRemoteTimeoutsKey), KQValue(false));
        EXPECT_TRUE(options->get(QLXSendMessageOptionQueueOneIdentifierKey).isNil());
        // This form takes no response callback, so there is nothing to wait for and no timer may
        // be left behind.
        EXPECT_EQ(object->_responseTimerForSendIdentifier(sent.identifier), nullptr);
    }
    EXPECT_TRUE(log().contains("fireAndForget is ON"));
}

TEST_F(VXRemoteObjectTest, EachResponseCallbackRunsOnceWhicheverComesFirst) {
    auto object = makeObject();
    std::vector<VXRemoteObjectMessageRef> responses;
    std::vector<KQErrorRef> sent;
    // Sends one request with both callbacks and returns it as the peer saw it, ready to be replied
    // to. The send time-out stays at 30; only the wait for the response is chosen by the caller.
    auto send = [&](std::optional<double> responseTimeout) {
        object->sendRequestTypeWithTimeoutWithResponseTimeoutWithDescriptionOnlyOneForPriorityToQLXBTUUIDDidSendAndResponse(
            *ping(), 7, 30, responseTimeout, std::string("ping"), std::string("dedupe"), 200, watch,
            [&](const KQErrorRef& e) { sent.push_back(e); }, [&](const VXRemoteObjectMessageRef& r) { responses.push_back(r); });
        runUntilIdle();
        return lastReceived();
    };

    // Answered in time: the response, no time-out later.
    QLXPeerMessage first = send(60);
    // A waiting request has a timer that is found by the message's identifier, so several requests
    // can wait side by side.
    auto timer = object->_responseTimerForSendIdentifier(first.identifier);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->serviceIdentifier(), "com.orvane.request." + first.identifier);
    peer->replyProtobuf(first, kMatchOnlyResponse, KQData{1});
    runUntilIdle();
    // Well past the 60 second wait. The match has removed the timer, so no second call with null
    // may follow.
    advance(120);
    ASSERT_EQ(responses.size(), 1u);
    ASSERT_NE(responses[0], nullptr);
    EXPECT_EQ(responses[0]->qlxBTUUID(), watch);
    EXPECT_EQ(object->_responseTimerForSendIdentifier(first.identifier), nullptr);
    EXPECT_TRUE(log().contains("matched response " + first.identifier + ", executing block"));
    EXPECT_TRUE(log().contains("No selector found for type=3"));  // matching only: no handler after it
    EXPECT_EQ(QLXDeviceLinkTesting::sendOptions(first.identifier)->get(QLXSendMessageOptionQueueOneIdentifierKey),
              KQValue("dedupe"));

    // Too late: none at the time-out, then the response goes to its type's handler.
    peer->setSilent(true);
    QLXPeerMessage second = send(60);
    // One second past the wait, the callback gets null and is used up.
    advance(61);
    ASSERT_EQ(responses.size(), 2u);
    EXPECT_EQ(responses[1], nullptr);
    peer->setSilent(false);
    // A reply to a request already given up finds no callback and goes to the handler of its type.
    // The type with a handler is needed here, because the match-only type has none that could show
    // the message arriving.
    peer->replyProtobuf(second, kHandledResponse, KQData{2});
    runUntilIdle();
    EXPECT_EQ(responses.size(), 2u);
    EXPECT_TRUE(log().contains("no ack block found for response " + second.identifier + ", ignoring"));
    ASSERT_EQ(object->received.size(), 1u);
    EXPECT_EQ(object->received[0]->protobuf()->type(), kHandledResponse);
}

TEST_F(VXRemoteObjectTest, ConnectedOnlyHandlersWaitForAvailabilityAndAlwaysHandlersDoNot) {
    auto object = makeObject(false, false);
    // Payloads 1 and 3 are connected-only and must be held; 2 goes through although it was sent
    // between them. After switching on, the held ones follow in the order they were sent, so
    // received ends up as 2, 1, 3.
    peer->sendProtobuf(kConnectedRequest, KQData{1});
    peer->sendProtobuf(kAlwaysRequest, KQData{2});
    peer->sendProtobuf(kConnectedRequest, KQData{3});
    runUntilIdle();
    EXPECT_EQ(gJournal, (std::vector<std::string>{"handler type 2"}));

    object->setDisconnected(false);
    runUntilIdle();
    const auto available = "available " + watch.UUIDString();
    // Gives the entry's position, or the journal's size if it is missing. A missing entry would
    // look like a late one, which is why the observer's entry is asserted to exist before any
    // order is compared.
    auto at = [&](const std::string& entry) { return std::find(gJournal.begin(), gJournal.end(), entry) - gJournal.begin(); };
    ASSERT_LT(size_t(at("observer: " + available)), gJournal.size());
    EXPECT_LT(at("delegate: " + available), at("observer: " + available));
    // Held messages are let through only after both receivers have heard of the watch, so a
    // handler never runs ahead of the announcement.
    EXPECT_LT(at("observer: " + available), at("handler type 1"));
    ASSERT_EQ(object->received.size(), 3u);
    EXPECT_EQ(object->received[1]->protobuf()->data(), KQData{1});
    EXPECT_EQ(object->received[2]->protobuf()->data(), KQData{3});
    EXPECT_TRUE(log().contains("Calling selector connected: for type=1"));
}

TEST_F(VXRemoteObjectTest, TurningAlwaysConnectedOnReleasesHeldConnectedOnlyTraffic) {
    auto object = makeObject(false, false);
    peer->sendProtobuf(kConnectedRequest, KQData{1});
    runUntilIdle();
    EXPECT_TRUE(object->received.empty());

    // The object is still switched off at this point. Becoming always connected must be enough by
    // itself to let held messages through.
    object->setIsAlwaysConnected(true);
    runUntilIdle();
    EXPECT_TRUE(object->isAlwaysConnected());
    ASSERT_EQ(object->received.size(), 1u);
    EXPECT_EQ(object->received[0]->protobuf()->data(), KQData{1});
}

TEST_F(VXRemoteObjectTest, AResponseGoesBackTheWayItsRequestCame) {
    auto object = makeObject();
    // The returned identifier is what the answer must later carry as incomingResponseIdentifier.
    const std::string asked = peer->sendProtobuf(kAlwaysRequest, KQData{9}, false, {}, true);
    runUntilIdle();
    ASSERT_EQ(object->received.size(), 1u);
    auto request = object->received[0];
    EXPECT_EQ(request->qlxBTUUID(), watch);
    // Starts as an error because null is the sign of success. Starting from null would hide a
    // callback that never ran.
    KQErrorRef sentError = KQError::make("unset", 0);
    // No destination is passed; the request stands in for it, since it holds both the sender and
    // the identifier to answer to.
    object->sendResponseTypeWithRequestWithTimeoutWithDescriptionOnlyOneForPriorityDidSend(
        *ping(), 8, request, 20, std::nullopt, std::nullopt, 300, [&](const KQErrorRef& e) { sentError = e; });
    runUntilIdle();
    const QLXPeerMessage answer = lastReceived();
    EXPECT_TRUE(answer.isResponse);
    EXPECT_EQ(answer.type, 8);
    EXPECT_EQ(answer.incomingResponseIdentifier, asked);
    EXPECT_EQ(sentError, nullptr);
}

TEST_F(VXRemoteObjectTest, InvalidationFailsPendingRequestsOnceAndEveryLaterSend) {
    auto object = makeObject();
    // A silent peer and 600 second time-outs keep both requests pending until the object is
    // invalidated. There are two of them to show that more than the first gets failed.
    peer->setSilent(true);
    std::vector<KQErrorRef> sent;
    int responses = 0;
    for (int i = 0; i < 2; ++i)
        object->sendRequestTypeWithTimeoutWithResponseTimeoutWithDescriptionOnlyOneForPriorityToQLXBTUUIDDidSendAndResponse(
            *ping(), 7, 600, 600, std::nullopt, std::nullopt, 300, watch, [&](const KQErrorRef& e) { sent.push_back(e); },
            [&](const VXRemoteObjectMessageRef& r) {
                ++responses;
                EXPECT_EQ(r, nullptr);
            });
    runUntilIdle();
    object->invalidate();
    runUntilIdle();
    // Neither callback has run by the time of invalidation, so it has to call both for each
    // request: the sent one with the daemon error and the response one with null.
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& e : sent) {
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->domain(), kVXRemoteObjectDaemonErrorDomain);
        EXPECT_EQ(e->code(), 567);
        EXPECT_EQ(e->localizedDescription(), "VXRemoteObject invalidated");
    }
    EXPECT_EQ(responses, 2);
    // Invalidation lets go of the link service, so code that may run afterwards has to expect null
    // here.
    EXPECT_EQ(object->service(), nullptr);

    int later = 0;
    object->sendRequestTypeToQLXBTUUIDDidSend(*ping(), 7, watch, [&](const KQErrorRef& e) {
        ++later;
        EXPECT_NE(e, nullptr);
    });
    // Twice the 600 second time-outs. The old requests must not be told a second time, and the
    // later send must fail exactly once.
    advance(1200);
    EXPECT_EQ(later, 1);
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(responses, 2);
}

// ---- connectivity

TEST_F(VXRemoteObjectTest, AWatchIsChosenOnlyWithAnAccountAndKnownVersionsUnlessAlwaysConnected) {
    const KQUUID unknown = KQUUID::random();
    link->pairWatch(unknown, {});  // versions unknown; becomes the default
    struct Case {
        bool always;
        bool account;
        bool chosen;
    };
    // The watch with unknown versions is chosen only when the object is always connected and an
    // account is active; taking away either one leaves no device. Objects from earlier rounds stay
    // alive until TearDown.
    for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        // Set before the object is made, so that it comes up with this account state.
        QLXDeviceLinkTesting::setAccountActive(c.account);
        auto object = makeObject(c.always);
        EXPECT_EQ(object->hasAccounts(), c.account);
        auto device = object->defaultPairedDevice();
        EXPECT_EQ(device != nullptr, c.chosen) << c.always << c.account;
        if (device) {
            EXPECT_EQ(device->kquuid(), unknown);
        }
        EXPECT_EQ(object->isQLXConnectedNotification(), c.chosen);
    }
}

TEST_F(VXRemoteObjectTest, SwitchingOffAndOnToldInOrderAndTrafficClassesFollow) {
    auto classes = VXRemoteObjectTrafficClasses::init();
    classes->setTrafficClasses({"com.orvane.qlx.trafficclass.veskaregistry.check"});
    delegate->classes = classes;
    // Switched on by the test and not by makeObject, which would clear the very events checked
    // next.
    auto object = makeObject(false, false);
    object->setDisconnected(false);
    runUntilIdle();
    const std::string available = "available " + watch.UUIDString();
    // The order is part of the contract: nearby, then connected, then the device. Switching off
    // below follows the same order and not the reverse.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"nearby YES", "connected YES", available}));
    EXPECT_EQ(QLXDeviceLinkTesting::allowedTrafficClassifiers(watch),
              (std::set<std::string>{"com.orvane.qlx.trafficclass.veskaregistry.check"}));

    delegate->events.clear();
    observer->events.clear();
    object->setDisconnected(true);
    runUntilIdle();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"nearby NO", "connected NO", "unavailable"}));
    EXPECT_EQ(observer->events, delegate->events);
    EXPECT_EQ(object->defaultPairedDevice(), nullptr);
    // While switched off the object withholds the watch but has not forgotten it: the public
    // accessor gives null and the raw one still gives the device.
    ASSERT_NE(object->_rawDefaultPairedDevice(), nullptr);
    EXPECT_FALSE(object->isQLXNearby());
    EXPECT_TRUE(object->isIncomingMessageDeliveryQueueSuspended());

    // Without the reset, the classes left from the first switching on would satisfy the check
    // after the second.
    QLXDeviceLinkTesting::resetAllowedTrafficClassifiers();
    delegate->events.clear();
    object->setDisconnected(false);
    runUntilIdle();
    EXPECT_EQ(delegate->count("nearby YES"), 1u);
    EXPECT_EQ(delegate->count("connected YES"), 1u);
    // At least once and not exactly once, because each evaluation that finds the watch announces
    // it and switching on may evaluate more than once.
    EXPECT_GE(delegate->count(available), 1u);
    EXPECT_EQ(QLXDeviceLinkTesting::allowedTrafficClassifiers(watch),
              (std::set<std::string>{"com.orvane.qlx.trafficclass.veskaregistry.check"}));

    // Every evaluation that finds the watch announces again.
    const size_t before = delegate->count(available);
    // The device list is the unchanged one and is passed in on the object's own queue, yet both
    // receivers must hear exactly one more announcement.
    object->qlxQueue()->async([object] { object->serviceDevicesChanged(object->service(), object->service()->devices()); });
    runUntilIdle();
    EXPECT_EQ(delegate->count(available), before + 1);
    EXPECT_EQ(observer->count(available), before + 1);
}

TEST_F(VXRemoteObjectTest, AnotherServicesDevicesChangeIsIgnoredAndEqualIdentifierSetsTellOnce) {
    auto object = makeObject();
    EXPECT_EQ(object->deviceUniqueIdentifiers(), (std::set<std::string>{"watch-unique"}));
    auto other = QLXService::initWithService("com.orvane.other");
    object->qlxQueue()->async([object, other] { object->serviceDevicesChanged(other, {}); });  // would otherwise withdraw the watch
    runUntilIdle();
    EXPECT_TRUE(delegate->events.empty());
    EXPECT_NE(object->defaultPairedDevice(), nullptr);

    // The first call differs from the set holding watch-unique and the second changes nothing, so
    // there is one event. It goes to the delegate only; the observer is not told of device
    // changes.
    object->setDeviceUniqueIdentifiers({"a"});
    object->setDeviceUniqueIdentifiers({"a"});
    runUntilIdle();
    EXPECT_EQ(delegate->count("devices changed"), 1u);
    EXPECT_EQ(observer->count("devices changed"), 0u);
    // The lookup still gives watch-unique after the identifier set was replaced, so it does not
    // depend on that set. An unknown UUID gives nullopt.
    EXPECT_EQ(object->qlxDeviceIdentifierForBTUUID(watch), "watch-unique");
    EXPECT_EQ(object->qlxDeviceIdentifierForBTUUID(KQUUID::random()), std::nullopt);
}

TEST_F(VXRemoteObjectTest, ASwitchIsAcknowledgedBeforeTheDelegateHearsAndNoWatchWithdrawsAvailability) {
    auto object = makeObject();
    // Switches to no watch at all. The delegate hears this once as a switch and once as the loss
    // of availability.
    QLXLocalPairingSwitchActivePairedDevice(std::nullopt, nullptr, nullptr);
    runUntilIdle();
    EXPECT_EQ(delegate->count("switched none"), 1u);
    EXPECT_TRUE(delegate->acknowledgedFirst);
    EXPECT_EQ(delegate->count("unavailable"), 1u);
    EXPECT_FALSE(object->isQLXConnectedNotification());

    // Redelivery is asked for a particular watch, the one whose UUID appears in the journal entry,
    // so one has to be active again first.
    QLXLocalPairingSwitchActivePairedDevice(watch, nullptr, nullptr);
    runUntilIdle();
    object->redeliverMessages();
    runUntilIdle();
    const auto journal = QLXDeviceLinkTesting::journal();
    EXPECT_NE(std::find(journal.begin(), journal.end(), "QLXLocalPairingRedeliverMessages " + watch.UUIDString()),
              journal.end());
}

}  // namespace
