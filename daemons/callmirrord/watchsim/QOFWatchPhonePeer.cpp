// The watch's phone app in the watch simulator ("Peers": ["phone"]): it
// keeps the calls the phone replicates and sends the watch's requests. The
// control requests {op: "dial", destination} and {op: "answer", identifier?}
// send them. Status, per watch: {calls: the last list [{identifier,
// destination, status, outgoing}], callUpdates, dialed: [{destination,
// identifier?}], answered: [{answered, identifier?}], malformed}.

#include <map>

#include "platform/kits/watchphone/QOFCallReplication.h"
#include "platform/plist/KQPlist.h"
#include "platform/tools/watchsim/KQWatchPeer.h"

namespace {

using kq::detail::QLXFrame;
using kq::detail::QLXFrameKind;

class PhonePeer : public kq::watchsim::WatchPeer {
public:
    explicit PhonePeer(kq::watchsim::WatchPeerHost& host) : host_(host) {}

    void receive(const KQUUID& watch, const QLXFrame& frame) override {
        if (frame.kind != QLXFrameKind::Data) return;
        State& s = states_[watch];
        KQValue message = KQPlist::valueFromData(frame.payload);
        const std::string kind = message.dictionaryValue().get("kind").stringValue();
        if (kind == "calls") {
            s.calls = message.dictionaryValue().get("calls").arrayValue();
            ++s.callUpdates;
        } else if (kind == "dialed" || kind == "answered") {
            KQDictionary outcome = message.dictionaryValue();
            outcome.remove("kind");
            (kind == "dialed" ? s.dialed : s.answered).add(outcome);
        } else {
            ++s.malformed;
        }
    }

    bool control(const KQUUID& watch, const KQDictionary& request, KQDictionary& answer) override {
        const std::string op = request.get("op").stringValue();
        KQDictionary message;
        if (op == "dial") message = {{"kind", "dial"}, {"destination", request.get("destination")}};
        else if (op == "answer") {
            message = {{"kind", "answer"}};
            if (request.get("identifier").isString()) message.set("identifier", request.get("identifier"));
        } else return false;
        auto frame = kq::watchsim::watchPropertyListFrame(QOFCallReplicationServiceName, message);
        if (!frame) return false;
        host_.sendToPhone(watch, *frame);
        answer.set("sent", op);
        return true;
    }

    KQValue status() const override {
        KQDictionary out;
        for (const auto& [watch, s] : states_)
            out.set(watch.UUIDString(), KQDictionary{{"calls", s.calls},
                                                     {"callUpdates", s.callUpdates},
                                                     {"dialed", s.dialed},
                                                     {"answered", s.answered},
                                                     {"malformed", s.malformed}});
        return out;
    }

private:
    struct State {
        KQArray calls, dialed, answered;
        int64_t callUpdates = 0;
        int64_t malformed = 0;
    };

    kq::watchsim::WatchPeerHost& host_;
    std::map<KQUUID, State> states_;
};

const kq::watchsim::WatchPeerRegistration kRegistration{kq::watchsim::WatchPeerKind{
    "phone", {QOFCallReplicationServiceName},
    [](kq::watchsim::WatchPeerHost& host) { return std::make_unique<PhonePeer>(host); }}};

}  // namespace
