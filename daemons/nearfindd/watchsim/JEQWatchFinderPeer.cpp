// The device finder's watch side in the watch simulator ("Peers": ["finder"]).
// The control request {op: "findPhone", age: seconds (default 0), flash: bool}
// makes the watch ask the phone to play its sound (type 1; type 2 with the
// flash) with a time stamp `age` seconds in the past. The phone's pings
// (its own type 1 and 2 requests) are answered with didPlay YES. Status, per
// watch: {answers: [{type, didPlay}], pings: [type]} (the latest 64 of each) and
// {answerCount, pingCount} (how many came in all).

#include "platform/kits/proximity/JEQSeekwell.h"
#include "platform/tools/watchsim/KQWatchPeer.h"

#include <chrono>
#include <map>

namespace {

using kq::detail::QLXFrame;
using kq::detail::QLXFrameKind;

double secondsSince1970() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

class FinderPeer : public kq::watchsim::WatchPeer {
public:
    explicit FinderPeer(kq::watchsim::WatchPeerHost& host) : host_(host) {}

    void receive(const KQUUID& watch, const QLXFrame& frame) override {
        if (frame.kind != QLXFrameKind::Protobuf) return;
        State& state = states_[watch];
        if (frame.isResponse) {
            bool didPlay = false;
            if (frame.type == JEQPlaySoundMessageType) {
                if (auto r = JEQProtoDidPlaySoundResponse::initWithData(frame.payload)) didPlay = r->didPlay();
            } else if (auto r = JEQProtoDidPlaySoundAndFlashLEDResponse::initWithData(frame.payload)) {
                didPlay = r->didPlay();
            }
            keep(state.answers, state.answerCount, KQDictionary{{"type", int64_t(frame.type)}, {"didPlay", didPlay}});
            return;
        }
        keep(state.pings, state.pingCount, int64_t(frame.type));
        KQData bytes;
        if (frame.type == JEQPlaySoundMessageType) {
            auto r = JEQProtoDidPlaySoundResponse::init();
            r->setDidPlay(true);
            bytes = r->data();
        } else {
            auto r = JEQProtoDidPlaySoundAndFlashLEDResponse::init();
            r->setDidPlay(true);
            bytes = r->data();
        }
        QLXFrame answer = kq::watchsim::watchProtobufFrame(JEQSeekwellServiceName, frame.type, std::move(bytes), &frame);
        answer.isResponse = true;
        host_.sendToPhone(watch, answer);
    }

    bool control(const KQUUID& watch, const KQDictionary& request, KQDictionary& answer) override {
        if (request["op"].stringValue() != "findPhone") return false;
        const double stamp = secondsSince1970() - request["age"].doubleValue();
        const bool flash = request["flash"].boolValue();
        KQData bytes;
        if (flash) {
            auto r = JEQProtoPlaySoundAndFlashLEDRequest::init();
            r->setTimeStamp(stamp);
            bytes = r->data();
        } else {
            auto r = JEQProtoPlaySoundRequest::init();
            r->setTimeStamp(stamp);
            bytes = r->data();
        }
        QLXFrame frame = kq::watchsim::watchProtobufFrame(
            JEQSeekwellServiceName, flash ? JEQPlaySoundAndFlashMessageType : JEQPlaySoundMessageType, std::move(bytes));
        answer.set("identifier", frame.identifier);
        host_.sendToPhone(watch, frame);
        (void)states_[watch];
        return true;
    }

    KQValue status() const override {
        KQDictionary out;
        for (const auto& [watch, s] : states_)
            out.set(watch.UUIDString(), KQDictionary{{"answers", s.answers},
                                                     {"pings", s.pings},
                                                     {"answerCount", s.answerCount},
                                                     {"pingCount", s.pingCount}});
        return out;
    }

private:
    // The latest of each list are kept, and how many came in all: a phone that keeps ringing must not
    // grow the watch without end.
    static constexpr size_t kKept = 64;
    struct State {
        KQArray answers;
        KQArray pings;
        uint64_t answerCount = 0;
        uint64_t pingCount = 0;
    };
    static void keep(KQArray& latest, uint64_t& count, KQValue value) {
        ++count;
        latest.add(std::move(value));
        if (latest.count() > kKept) latest.removeAt(0);
    }
    kq::watchsim::WatchPeerHost& host_;
    std::map<KQUUID, State> states_;
};

const kq::watchsim::WatchPeerRegistration kRegistration{kq::watchsim::WatchPeerKind{
    "finder", {JEQSeekwellServiceName}, [](kq::watchsim::WatchPeerHost& host) { return std::make_unique<FinderPeer>(host); }}};

}  // namespace
