// The pass agent's watch side in the watch simulator ("Peers": ["passes"]).
// The watch acknowledges every message of the agent on its three services
// (the simulator has already) and records it. The control request
// {op: "send", service: "general" | "relevancy" | "remoteadmin", type, bytes}
// makes the watch send a request of that type to the phone. Status, per
// watch: {received: [{service, type, bytes}]}.

#include <map>

#include "platform/tools/watchsim/KQWatchPeer.h"

namespace {

using kq::detail::QLXFrame;
using kq::detail::QLXFrameKind;

const std::map<std::string, std::string>& services() {
    static const std::map<std::string, std::string> names{
        {"general", "com.orvane.private.meltra.ledgra.general"},
        {"relevancy", "com.orvane.private.meltra.ledgra.relevancy"},
        {"remoteadmin", "com.orvane.private.meltra.ledgra.remoteadmin"},
    };
    return names;
}

std::string shortName(const std::string& service) {
    for (const auto& [name, full] : services())
        if (full == service) return name;
    return service;
}

class PassPeer : public kq::watchsim::WatchPeer {
public:
    explicit PassPeer(kq::watchsim::WatchPeerHost& host) : host_(host) {}

    void receive(const KQUUID& watch, const QLXFrame& frame) override {
        if (frame.kind != QLXFrameKind::Protobuf) return;
        received_[watch].add(KQDictionary{{"service", shortName(frame.service)},
                                          {"type", int64_t(frame.type)},
                                          {"bytes", frame.payload}});
    }

    bool control(const KQUUID& watch, const KQDictionary& request, KQDictionary& answer) override {
        if (request["op"].stringValue() != "send") return false;
        auto service = services().find(request["service"].stringValue());
        if (service == services().end()) return false;
        QLXFrame frame = kq::watchsim::watchProtobufFrame(service->second, uint16_t(request["type"].integerValue()),
                                                          request["bytes"].dataValue());
        answer.set("identifier", frame.identifier);
        host_.sendToPhone(watch, frame);
        return true;
    }

    KQValue status() const override {
        KQDictionary out;
        for (const auto& [watch, received] : received_)
            out.set(watch.UUIDString(), KQDictionary{{"received", received}});
        return out;
    }

private:
    kq::watchsim::WatchPeerHost& host_;
    std::map<KQUUID, KQArray> received_;
};

const kq::watchsim::WatchPeerRegistration kRegistration{kq::watchsim::WatchPeerKind{
    "passes",
    {"com.orvane.private.meltra.ledgra.general", "com.orvane.private.meltra.ledgra.relevancy",
     "com.orvane.private.meltra.ledgra.remoteadmin"},
    [](kq::watchsim::WatchPeerHost& host) { return std::make_unique<PassPeer>(host); }}};

}  // namespace
