// The messages companion daemon's watch side in the watch simulator
// ("Peers": ["replysync"]): the watch keeps what the phone sends it on the
// two messages services. Status, per watch: {salts: [data], quipwell:
// [{name, data, metadata}], removals: count}.

#include <map>

#include "daemons/replysyncd/QCVeskaMessagesProto.h"
#include "platform/tools/watchsim/KQWatchPeer.h"

namespace {

using kq::detail::QLXFrame;
using kq::detail::QLXFrameKind;

constexpr const char kClassA[] = "com.orvane.private.meltra.tapslate.classa";
constexpr const char kClassC[] = "com.orvane.private.meltra.messages";

class ReplySyncPeer : public kq::watchsim::WatchPeer {
public:
    void receive(const KQUUID& watch, const QLXFrame& frame) override {
        // Indexing creates the entry on a watch's first frame, even a frame that no branch below
        // keeps, so status() then lists that watch with empty arrays and a count of 0.
        State& state = states_[watch];
        if (frame.service == kClassA && frame.kind == QLXFrameKind::Protobuf &&
            frame.type == QCSyncDeviceSaltMessageType) {
            auto salt = VeskaMessagesProtoSyncDeviceSalt::initWithData(frame.payload);
            // A payload that does not parse, or that carries no salt, adds nothing; a salt sent
            // again is not checked against the earlier ones.
            if (salt && salt->deviceSalt()) state.salts.add(*salt->deviceSalt());
        } else if (frame.service == kClassC && frame.kind == QLXFrameKind::Protobuf &&
                   frame.type == QCRemoveDynamicDictionariesMessageType) {
            // Parsing serves only as a check that the payload is well formed: the content is
            // dropped and the count goes up by one.
            if (VeskaMessagesProtoRemoveDynamicDictionaries::initWithData(frame.payload)) ++state.removals;
        } else if (frame.service == kClassC && frame.kind == QLXFrameKind::Resource) {
            // Resources are kept whatever their frame.type, and nothing looks for an earlier entry
            // of the same name.
            state.quipwell.add(KQDictionary{{"name", frame.resourceName}, {"data", frame.payload}, {"metadata", frame.metadata}});
        }
    }

    KQValue status() const override {
        KQDictionary out;
        for (const auto& [watch, s] : states_)
            out.set(watch.UUIDString(), KQDictionary{{"salts", s.salts}, {"quipwell", s.quipwell}, {"removals", s.removals}});
        return out;
    }

private:
    struct State {
        KQArray salts;
        KQArray quipwell;
        uint64_t removals = 0;
    };
    std::map<KQUUID, State> states_;
};

// Constructed at static initialization, so no code has to call into this peer by name; the factory
// ignores the host because this peer only receives.
const kq::watchsim::WatchPeerRegistration kRegistration{kq::watchsim::WatchPeerKind{
    "replysync", {kClassA, kClassC}, [](kq::watchsim::WatchPeerHost&) { return std::make_unique<ReplySyncPeer>(); }}};

}  // namespace
