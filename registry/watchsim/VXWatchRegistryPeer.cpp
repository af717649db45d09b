// The registry's watch side in the watch simulator ("Peers": ["registry"]):
// the property exchange on the class-C service and the class-D requests.
//
//   class C  the phone's full property set is answered with the watch's own
//            full set (the milestone pairing waits for); a property request
//            with a property response.
//   class D  compatibility states are recorded, pings answered, and a
//            will-unpair request is answered and marks the watch unpaired.
//
// The watch's set is its script entry's "Properties" over defaults made from
// its Name, OSVersion, Build and compatibility versions. Control: "peer"
// {name: "registry", request: {op: "willUnpair", obliterate}} sends the
// watch's own will-unpair request (a watch-initiated unpair);
// {op: "holdWillUnpair", hold} (hold: true unless false) has the watch keep its
// answers to the phone's will-unpair requests until it is released again, which
// answers those it kept: the phone's unpair waits on them meanwhile, as it does
// for a slow watch ("held" in the answer: how many it keeps now).
// Status, per watch: phone property names, full sets each way, compatibility
// states, pings, unpair requests, the answers held and whether the phone
// answered the watch's.

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/tools/watchsim/KQWatchPeer.h"
#include "registry/devicelink/VXRemoteObjectClassC.h"
#include "registry/devicelink/VXRemoteObjectClassD.h"
#include "registry/devicelink/wire/VXPBMessages.h"

namespace {

using kq::detail::QLXFrame;

constexpr uint16_t kPropertiesChangedType = 2, kPropertyType = 4;
constexpr uint16_t kWillUnpairType = 1, kPairingModeType = 3, kPingType = 5;

struct WatchState {
    KQDictionary phoneProperties;
    uint64_t phoneFullSets = 0;
    uint64_t watchFullSets = 0;
    uint64_t propertyRequests = 0;
    KQArray compatibilityStates;
    uint64_t pings = 0;
    KQArray unpairRequests;
    std::string willUnpairSent;  // the identifier of the watch's own request
    bool willUnpairAnswered = false;
    bool holdsWillUnpairAnswers = false;
    std::vector<QLXFrame> heldWillUnpairs;  // the phone's requests not answered yet
};

class RegistryPeer : public kq::watchsim::WatchPeer {
public:
    explicit RegistryPeer(kq::watchsim::WatchPeerHost& host) : host_(host) {}

    void receive(const KQUUID& watch, const QLXFrame& frame) override {
        if (frame.kind != kq::detail::QLXFrameKind::Protobuf) return;
        WatchState& state = states_[watch];
        if (frame.service == VXRemoteObjectClassC::kServiceName) {
            if (frame.isResponse) return;
            if (frame.type == kPropertiesChangedType) {
                auto record = VXPBPropertiesChanged::initWithData(frame.payload);
                if (!record) return;
                KQDictionary changes = VXRemoteObjectClassC::_unpackProperties(record->properties());
                if (record->thisIsAllOfThem()) state.phoneProperties = {};
                for (const auto& [key, value] : changes) {
                    if (value.isNil()) state.phoneProperties.remove(key);
                    else state.phoneProperties.set(key, value);
                }
                if (!record->thisIsAllOfThem()) return;
                ++state.phoneFullSets;
                // The watch answers the phone's full set with its own.
                auto mine = VXRemoteObjectClassC::packPropertiesThisIsAllOfThem(watchProperties(watch), true);
                send(watch, VXRemoteObjectClassC::kServiceName, kPropertiesChangedType, mine->data());
                ++state.watchFullSets;
            } else if (frame.type == kPropertyType) {
                ++state.propertyRequests;
                auto packed = VXRemoteObjectClassC::packPropertiesThisIsAllOfThem(watchProperties(watch), true);
                auto response = VXPBPropertyResponse::init();
                response->setProperties(packed->properties());
                send(watch, VXRemoteObjectClassC::kServiceName, kPropertyType, response->data(), &frame);
            }
            return;
        }
        if (frame.service != VXRemoteObjectClassD::kServiceName) return;
        if (frame.type == kWillUnpairType && frame.isResponse) {
            if (frame.peerResponseIdentifier == state.willUnpairSent) state.willUnpairAnswered = true;
            return;
        }
        if (frame.isResponse) return;
        if (frame.type == kPairingModeType) {
            if (auto request = VXPBPairingModeRequest::initWithData(frame.payload))
                state.compatibilityStates.add(int64_t(request->pairingMode()));
        } else if (frame.type == kPingType) {
            ++state.pings;
            auto response = VXPBPingResponse::init();
            response->setResponseDate(KQDate::now().timeIntervalSinceReferenceDate());
            send(watch, VXRemoteObjectClassD::kServiceName, kPingType, response->data(), &frame);
        } else if (frame.type == kWillUnpairType) {
            auto request = VXPBDeviceWillUnpairRequest::initWithData(frame.payload);
            if (!request) return;
            state.unpairRequests.add(KQDictionary{{"obliterate", request->shouldObliterate()},
                                                  {"brick", request->shouldBrick()}});
            if (state.holdsWillUnpairAnswers) state.heldWillUnpairs.push_back(frame);
            else answerWillUnpair(watch, frame);
        }
    }

    bool control(const KQUUID& watch, const KQDictionary& request, KQDictionary& answer) override {
        if (request["op"].stringValue() == "holdWillUnpair") {
            WatchState& state = states_[watch];
            state.holdsWillUnpairAnswers = request["hold"].isNil() || request["hold"].boolValue();
            if (!state.holdsWillUnpairAnswers)
                for (const QLXFrame& held : std::exchange(state.heldWillUnpairs, {})) answerWillUnpair(watch, held);
            answer.set("held", uint64_t(state.heldWillUnpairs.size()));
            return true;
        }
        if (request["op"].stringValue() != "willUnpair") return false;
        auto message = VXPBDeviceWillUnpairRequest::init();
        message->setAdvertisedName(host_.watchEntry(watch)["Name"].stringValue());
        message->setShouldObliterate(request["obliterate"].isNil() || request["obliterate"].boolValue());
        message->setShouldBrick(false);
        message->setShouldPreserveESim(false);
        WatchState& state = states_[watch];
        state.willUnpairSent = send(watch, VXRemoteObjectClassD::kServiceName, kWillUnpairType, message->data());
        state.willUnpairAnswered = false;
        answer.set("identifier", state.willUnpairSent);
        return true;
    }

    KQValue status() const override {
        KQDictionary out;
        for (const auto& [watch, s] : states_) {
            KQArray names;
            for (const auto& [key, value] : s.phoneProperties) names.add(key);
            out.set(watch.UUIDString(), KQDictionary{{"phoneProperties", names},
                                                     {"phoneFullSets", s.phoneFullSets},
                                                     {"watchFullSets", s.watchFullSets},
                                                     {"propertyRequests", s.propertyRequests},
                                                     {"compatibilityStates", s.compatibilityStates},
                                                     {"pings", s.pings},
                                                     {"unpairRequests", s.unpairRequests},
                                                     {"heldWillUnpairs", uint64_t(s.heldWillUnpairs.size())},
                                                     {"willUnpairAnswered", s.willUnpairAnswered}});
        }
        return out;
    }

private:
    KQDictionary watchProperties(const KQUUID& watch) const {
        const KQDictionary entry = host_.watchEntry(watch);
        KQDictionary properties;
        auto copyString = [&](const char* from, const char* to) {
            if (entry[from].isString()) properties.set(to, entry[from]);
        };
        copyString("Name", "name");
        copyString("OSVersion", "systemVersion");
        copyString("Build", "systemBuildVersion");
        if (entry["MaxCompatibilityVersion"].isNumber()) {
            properties.set("maxPairingCompatibilityVersion", entry["MaxCompatibilityVersion"].integerValue());
            properties.set("pairingCompatibilityVersion", entry["MaxCompatibilityVersion"].integerValue());
        }
        if (entry["MinCompatibilityVersion"].isNumber())
            properties.set("minPairingCompatibilityVersion", entry["MinCompatibilityVersion"].integerValue());
        for (const auto& [key, value] : entry["Properties"].dictionaryValue()) properties.set(key, value);
        return properties;
    }

    void answerWillUnpair(const KQUUID& watch, const QLXFrame& request) {
        send(watch, VXRemoteObjectClassD::kServiceName, kWillUnpairType, VXPBDeviceWillUnpairResponse::init()->data(), &request);
    }

    // Answers `request` when given; returns the message's identifier.
    std::string send(const KQUUID& watch, const char* service, uint16_t type, KQData bytes,
                     const QLXFrame* request = nullptr) {
        QLXFrame frame = kq::watchsim::watchProtobufFrame(service, type, std::move(bytes), request);
        host_.sendToPhone(watch, frame);
        return frame.identifier;
    }

    kq::watchsim::WatchPeerHost& host_;
    std::map<KQUUID, WatchState> states_;
};

const kq::watchsim::WatchPeerRegistration kRegistration{kq::watchsim::WatchPeerKind{
    "registry",
    {VXRemoteObjectClassC::kServiceName, VXRemoteObjectClassD::kServiceName},
    [](kq::watchsim::WatchPeerHost& host) { return std::make_unique<RegistryPeer>(host); }}};

}  // namespace
