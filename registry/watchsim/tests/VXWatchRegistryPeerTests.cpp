// The registry's watch side in the watch simulator, seen from a bare phone
// process on the device-link socket: frames in, frames out.

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <functional>

#include "platform/devicelink/QLXFrame.h"
#include "platform/ipc/KQSocketFrames.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQIntegrationTest.h"
#include "registry/devicelink/VXRemoteObjectClassC.h"
#include "registry/devicelink/VXRemoteObjectClassD.h"
#include "registry/devicelink/wire/VXPBMessages.h"

namespace {

using kq::detail::QLXFrame;
using kq::detail::QLXFrameKind;

const std::string kWatch = "5A1D0E2C-0000-4000-8000-0000000B1E02";
const std::string kClassC = VXRemoteObjectClassC::kServiceName;
const std::string kClassD = VXRemoteObjectClassD::kServiceName;

// The fixture scripts one watch that hosts the registry peer, then plays the phone by hand: it
// connects to the device-link socket, says hello, and keeps the state message for the tests. Tests
// write with send() and read with watchProtobuf(), both over the same descriptor, so reads have to
// follow the order in which the watch talks.
class WatchRegistryPeerTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        // The scripted values come back in the first test: the three versions in the state
        // message, and the name, build and product type in the watch's own property set.
        startSimulator({{"Peers", KQArray{"registry"}},
                        {"Watches", KQArray{KQDictionary{{"Device", kWatch},
                                                         {"Name", "Wrist"},
                                                         {"Build", "9Z99"},
                                                         {"PairingProtocolVersion", int64_t(11)},
                                                         {"MaxCompatibilityVersion", int64_t(11)},
                                                         {"MinCompatibilityVersion", int64_t(10)},
                                                         {"Properties", KQDictionary{{"productType", "Wrist62,11"}}}}}}});
        // This process speaks for the registry daemon, whose services it is entitled to.
        grantEntitlements({{"com.orvane.private.devicelink.services", KQArray{kClassC, kClassD}}});
        auto path = kq::detail::runSocketPath("devicelink.sock");
        ASSERT_TRUE(path);
        fd = kq::detail::socketConnectGreeted(*path);
        ASSERT_GE(fd, 0);
        // A blocked read gives up after 30 seconds, so an answer that does not come makes next()
        // return false and fails the test instead of hanging it.
        timeval limit{30, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ASSERT_TRUE(kq::detail::socketWriteDictionary(fd, {{"op", "hello"}, {"services", KQArray{kClassC, kClassD}}}));
        // The hello has to go out first; the first "state" message after it is kept, and messages
        // with another op are read and dropped.
        ASSERT_TRUE(next([&](const KQDictionary& m) {
            if (m["op"].stringValue() != "state") return false;
            state = m["watches"].arrayValue()[0].dictionaryValue();
            return true;
        }));
    }
    void TearDown() override {
        // A fatal assertion in SetUp() skips the test body but not TearDown(), so fd can still be
        // -1 here.
        if (fd >= 0) ::close(fd);
        KQIntegrationTest::TearDown();
    }

    // Sends a protobuf of the phone; answers its identifier.
    std::string send(const std::string& service, uint16_t type, KQData bytes, const std::string& answering = {}) {
        QLXFrame frame;
        frame.kind = QLXFrameKind::Protobuf;
        frame.service = service;
        frame.identifier = KQUUID::random().UUIDString();
        frame.type = type;
        frame.payload = std::move(bytes);
        // A frame counts as a response exactly when the caller names the identifier it answers;
        // the default empty string makes it a fresh request.
        frame.isResponse = !answering.empty();
        frame.peerResponseIdentifier = answering;
        auto encoded = kq::detail::encodeFrame(frame);
        // An expectation, not an assertion, because fatal assertions cannot be used in a function
        // that returns a value. A frame that fails to encode is not written, yet its identifier is
        // still returned.
        EXPECT_TRUE(encoded && kq::detail::socketWriteDictionary(fd, {{"op", "frame"}, {"device", kWatch}, {"bytes", *encoded}}));
        return frame.identifier;
    }
    // Reads until `match` takes a message; false when the simulator stops talking.
    bool next(const std::function<bool(const KQDictionary&)>& match) {
        for (;;) {
            KQDictionary message;
            if (kq::detail::socketReadDictionary(fd, message) != kq::detail::SocketReadStatus::Frame) return false;
            // A message that `match` refuses is gone: there is no queue to put it back in. Waiting
            // on one service therefore loses what arrives for the other.
            if (match(message)) return true;
        }
    }
    // The next protobuf of the watch on `service`.
    std::optional<QLXFrame> watchProtobuf(const std::string& service) {
        std::optional<QLXFrame> found;
        bool ok = next([&](const KQDictionary& m) {
            if (m["op"].stringValue() != "frame") return false;
            auto frame = kq::detail::decodeFrame(m["bytes"].dataValue());
            // Frames that do not decode, are no protobuf or belong to another service are passed
            // over, so a test that gets nothing here has waited until the read limit.
            if (!frame || frame->kind != QLXFrameKind::Protobuf || frame->service != service) return false;
            found = *frame;
            return true;
        });
        return ok ? found : std::nullopt;
    }
    KQDictionary peerStatus() {
        auto status = simulator({{"op", "status"}});
        // A failed status call gives an empty dictionary, so the expectations on the values report
        // the failure and nothing is dereferenced.
        return status ? (*status)["peers"].dictionaryValue()["registry"].dictionaryValue()[kWatch].dictionaryValue() : KQDictionary{};
    }

    int fd = -1;
    KQDictionary state;
};

// Plays the phone's side of a whole exchange: property sets, a property request, a pairing mode
// and a will-unpair. The frames are checked as they come, and the peer's counters at the end show
// what it took in without answering.
TEST_F(WatchRegistryPeerTest, ThePhonesFullSetIsAnsweredWithTheWatchsOwnAndRequestsAreAnswered) {
    // The device link reports the scripted versions.
    EXPECT_EQ(state["pairingProtocolVersion"].integerValue(), 11);
    EXPECT_EQ(state["maxCompatibilityVersion"].integerValue(), 11);
    EXPECT_EQ(state["minCompatibilityVersion"].integerValue(), 10);

    // A partial set is only taken.
    send(kClassC, 2, VXRemoteObjectClassC::packPropertiesThisIsAllOfThem({{"name", "Phone"}}, false)->data());
    // The flag `true` marks this set as complete, and that is what draws the watch's set. The
    // partial set before it must draw none, which watchFullSets being 1 confirms below.
    send(kClassC, 2,
         VXRemoteObjectClassC::packPropertiesThisIsAllOfThem({{"name", "Phone"}, {"systemVersion", "20.1"}}, true)->data());
    auto answer = watchProtobuf(kClassC);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->type, 2);
    // The watch's set is a message in its own right, linked to the phone's by type 2 and not by a
    // response identifier.
    EXPECT_FALSE(answer->isResponse);
    auto record = VXPBPropertiesChanged::initWithData(answer->payload);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->thisIsAllOfThem());
    const KQDictionary watchSet = VXRemoteObjectClassC::_unpackProperties(record->properties());
    // Traced from the script: Name gives name, Build gives systemBuildVersion, the protocol
    // version 11 gives pairingCompatibilityVersion, and the limits 11 and 10 give the maximum and
    // minimum.
    EXPECT_EQ(watchSet, (KQDictionary{{"name", "Wrist"},
                                      {"systemBuildVersion", "9Z99"},
                                      {"maxPairingCompatibilityVersion", int64_t(11)},
                                      {"pairingCompatibilityVersion", int64_t(11)},
                                      {"minPairingCompatibilityVersion", int64_t(10)},
                                      {"productType", "Wrist62,11"}}));

    const std::string request = send(kClassC, 4, VXPBPropertyRequest::init()->data());
    auto response = watchProtobuf(kClassC);
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->isResponse);
    // Unlike the pushed set, the reply to a request has to name the request's identifier.
    EXPECT_EQ(response->peerResponseIdentifier, request);
    auto responseRecord = VXPBPropertyResponse::initWithData(response->payload);
    ASSERT_TRUE(responseRecord);
    EXPECT_EQ(VXRemoteObjectClassC::_unpackProperties(responseRecord->properties()), watchSet);

    auto mode = VXPBPairingModeRequest::init();
    mode->setPairingMode(4);
    // Nothing is read for the pairing mode. If the watch did answer it, that frame would come
    // first on this service and the identifier check on the unpair answer would fail.
    send(kClassD, 3, mode->data());
    auto unpair = VXPBDeviceWillUnpairRequest::init();
    unpair->setShouldObliterate(true);
    const std::string unpairRequest = send(kClassD, 1, unpair->data());
    auto unpairAnswer = watchProtobuf(kClassD);
    ASSERT_TRUE(unpairAnswer);
    EXPECT_TRUE(unpairAnswer->isResponse);
    EXPECT_EQ(unpairAnswer->peerResponseIdentifier, unpairRequest);

    const KQDictionary status = peerStatus();
    // "name" was sent in both sets and is listed once; "systemVersion" came with the full set.
    EXPECT_EQ(status["phoneProperties"], (KQArray{"name", "systemVersion"}));
    EXPECT_EQ(status["phoneFullSets"].integerValue(), 1);
    EXPECT_EQ(status["watchFullSets"].integerValue(), 1);
    EXPECT_EQ(status["propertyRequests"].integerValue(), 1);
    EXPECT_EQ(status["compatibilityStates"], (KQArray{int64_t(4)}));
    // The request set obliterate but not brick, so brick is expected to read as false.
    EXPECT_EQ(status["unpairRequests"], (KQArray{KQDictionary{{"obliterate", true}, {"brick", false}}}));
}

// Covers the opposite direction: the control socket makes the watch send a will-unpair, and the
// test answers it as the phone.
TEST_F(WatchRegistryPeerTest, TheWatchAsksToBeUnpairedAndSeesThePhonesAnswer) {
    auto sent = simulator({{"op", "peer"}, {"device", kWatch}, {"name", "registry"}, {"request", KQDictionary{{"op", "willUnpair"}}}});
    ASSERT_TRUE(sent);
    EXPECT_TRUE((*sent)["ok"].boolValue());
    auto request = watchProtobuf(kClassD);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->type, 1);
    // The control reply carries the identifier of the frame it caused, which ties the two sockets
    // together.
    EXPECT_EQ(request->identifier, (*sent)["identifier"].stringValue());
    auto record = VXPBDeviceWillUnpairRequest::initWithData(request->payload);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->advertisedName().value_or(""), "Wrist");
    EXPECT_TRUE(record->shouldObliterate());
    EXPECT_FALSE(peerStatus()["willUnpairAnswered"].boolValue());

    // Passing the request's identifier turns this frame into a response; without it the watch
    // would see a new request of type 1.
    send(kClassD, 1, VXPBDeviceWillUnpairResponse::init()->data(), request->identifier);
    // The control socket is served after the frame that came before it.
    EXPECT_TRUE(peerStatus()["willUnpairAnswered"].boolValue());

    auto unknown = simulator({{"op", "peer"}, {"device", kWatch}, {"name", "registry"}, {"request", KQDictionary{{"op", "nonsense"}}}});
    ASSERT_TRUE(unknown);
    // An unknown op still gets a reply, with ok false, so the two checks tell a refusal from a
    // dead control socket.
    EXPECT_FALSE((*unknown)["ok"].boolValue());
}

// Held, the watch keeps its answer to the phone's will-unpair until it is released; then it answers, and
// answers the next at once.
TEST_F(WatchRegistryPeerTest, AHeldAnswerToThePhonesUnpairComesOnlyOnceReleased) {
    // Switches the hold and gives back how many requests the watch holds afterwards. Without a
    // reply it gives -1, which no expected count matches.
    const auto hold = [&](bool on) {
        auto answer = simulator({{"op", "peer"}, {"device", kWatch}, {"name", "registry"},
                                 {"request", KQDictionary{{"op", "holdWillUnpair"}, {"hold", on}}}});
        EXPECT_TRUE(answer && (*answer)["ok"].boolValue());
        return answer ? (*answer)["held"].integerValue() : -1;
    };
    EXPECT_EQ(hold(true), 0);
    const std::string first = send(kClassD, 1, VXPBDeviceWillUnpairRequest::init()->data());
    // The control socket is served after the frame that came before it.
    EXPECT_EQ(peerStatus()["heldWillUnpairs"].integerValue(), 1);
    EXPECT_EQ(peerStatus()["unpairRequests"].arrayValue().count(), 1u) << "taken, only not answered";
    // Releasing sends the held answer before the count is taken, so 1 held request becomes 0.
    EXPECT_EQ(hold(false), 0);
    auto answer = watchProtobuf(kClassD);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->isResponse);
    EXPECT_EQ(answer->peerResponseIdentifier, first) << "the held request's answer is the first to come";

    const std::string second = send(kClassD, 1, VXPBDeviceWillUnpairRequest::init()->data());
    auto next = watchProtobuf(kClassD);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->peerResponseIdentifier, second) << "released, the watch answers at once again";
    EXPECT_EQ(peerStatus()["heldWillUnpairs"].integerValue(), 0);
}

// The shipped script of the pairing road's watch starts a watch that advertises
// the pairing service and hosts every peer the road talks to.
class PairingWatchScriptTest : public KQIntegrationTest {};

TEST_F(PairingWatchScriptTest, TheShippedScriptAdvertisesThePairingServiceAndHostsThePeers) {
    // The script's path is fixed at build time by the macro; the check for an empty dictionary
    // stops the test before the simulator starts with nothing to run.
    const KQDictionary script = KQPlist::read(KQ_PAIRING_WATCH_SCRIPT).dictionaryValue();
    ASSERT_FALSE(script.empty());
    startSimulator(script);
    auto status = simulator({{"op", "status"}});
    ASSERT_TRUE(status);
    const KQDictionary radio = status->get("radio").arrayValue().firstObject().dictionaryValue();
    EXPECT_EQ(radio.get("name").stringValue(), "WatchCAA");
    EXPECT_FALSE(radio.get("paired").boolValue());
    const KQDictionary peers = status->get("peers").dictionaryValue();
    for (const char* name : {"registry", "calendar", "contacts", "photos", "faces"}) EXPECT_TRUE(peers.contains(name)) << name;
    auto shown = simulator({{"op", "radioPairingData"}, {"peer", radio.get("peer").stringValue()}});
    ASSERT_TRUE(shown);
    // The out-of-band key shown for the radio peer has to be 16 bytes long.
    EXPECT_EQ(shown->get("oobKey").dataValue().size(), 16u);
}

}  // namespace
