// The connectivity daemon's watch side in the watch simulator ("Peers":
// ["connectivity"]): the watch answers the phone's complications paired-sync
// stage (type 15 on the class D service) with its acknowledgement (type 16),
// successful unless the watch entry's "Connectivity" {"RefuseComplications":
// true} makes it refuse. Status, per watch: {complicationsStages, refused}.

#include <map>

#include "platform/tools/watchsim/KQWatchPeer.h"
#include "watchapp-connectivity/daemon/WristlaneDaemon.h"
#include "watchapp-connectivity/messages/JVDProtoMessages.h"

namespace {

using kq::detail::QLXFrame;
using kq::detail::QLXFrameKind;

constexpr uint16_t kComplicationsStarted = 15;
constexpr uint16_t kComplicationsStartedAck = 16;

class ConnectivityPeer : public kq::watchsim::WatchPeer {
public:
    explicit ConnectivityPeer(kq::watchsim::WatchPeerHost& host) : host_(host) {}

    void receive(const KQUUID& watch, const QLXFrame& frame) override {
        if (frame.kind != QLXFrameKind::Protobuf || frame.isResponse || frame.type != kComplicationsStarted) return;
        const bool refuse =
            host_.watchEntry(watch).get("Connectivity").dictionaryValue().get("RefuseComplications").boolValue();
        State& state = states_[watch];
        ++state.stages;
        if (refuse) ++state.refused;
        auto ack = JVDProtoTwinSyncComplicationsStartedAck::init();
        ack->setVersion(1);
        ack->setSuccess(!refuse);
        host_.sendToPhone(watch, kq::watchsim::watchProtobufFrame(JVDClassDServiceIdentifier, kComplicationsStartedAck,
                                                                  ack->data(), &frame));
    }

    KQValue status() const override {
        KQDictionary out;
        for (const auto& [watch, s] : states_)
            out.set(watch.UUIDString(), KQDictionary{{"complicationsStages", s.stages}, {"refused", s.refused}});
        return out;
    }

private:
    struct State {
        int64_t stages = 0;
        int64_t refused = 0;
    };
    kq::watchsim::WatchPeerHost& host_;
    std::map<KQUUID, State> states_;
};

const kq::watchsim::WatchPeerRegistration kRegistration{kq::watchsim::WatchPeerKind{
    "connectivity", {JVDClassDServiceIdentifier},
    [](kq::watchsim::WatchPeerHost& host) { return std::make_unique<ConnectivityPeer>(host); }}};

}  // namespace
