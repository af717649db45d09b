// The watch system settings' watch side ("Peers": ["watchsettings"]): answers
// the phone's requests from the watch's script entry ("SystemSettings") and
// keeps the commands it took. Status, per watch: {renames, purges, erases,
// accounts, queuedAccountSaves}. A control request {op: "queueAccountSave",
// type: account type, answer: "accept" | "proxied" | error code} decides the
// next save of that type, ahead of the script.

#include <map>

#include "platform/devicelink/QLXFrame.h"
#include "platform/kits/watchsettings/JUSManager.h"
#include "platform/plist/KQPlist.h"
#include "platform/tools/watchsim/KQWatchPeer.h"

namespace {

using kq::detail::QLXFrame;
using kq::detail::QLXFrameKind;

class WatchSettingsPeer : public kq::watchsim::WatchPeer {
public:
    explicit WatchSettingsPeer(kq::watchsim::WatchPeerHost& host) : host_(host) {}

    void receive(const KQUUID& watch, const QLXFrame& frame) override {
        if (frame.kind != QLXFrameKind::Protobuf || frame.isResponse) return;
        KQDictionary& record = records_[watch];
        const KQValue arguments = KQPlist::valueFromData(frame.payload);
        const KQDictionary answer =
            JUSWatchAnswer(frame.type, arguments.dictionaryValue(), host_.watchEntry(watch), record);
        if (!frame.expectsPeerResponse) return;
        auto bytes = KQPlist::dataFromValue(KQValue(answer), KQPlistFormat::Binary);
        host_.sendToPhone(watch, kq::watchsim::watchProtobufFrame(JUSServiceName, frame.type, bytes.value_or(KQData{}), &frame));
    }

    bool control(const KQUUID& watch, const KQDictionary& request, KQDictionary& reply) override {
        if (request["op"].stringValue() != "queueAccountSave") return false;
        if (!JUSQueueAccountSaveAnswer(request["type"].stringValue(), request["answer"], records_[watch])) return false;
        reply.set("queued", true);
        return true;
    }

    KQValue status() const override {
        KQDictionary out;
        for (const auto& [watch, record] : records_) out.set(watch.UUIDString(), record);
        return out;
    }

private:
    kq::watchsim::WatchPeerHost& host_;
    std::map<KQUUID, KQDictionary> records_;
};

const kq::watchsim::WatchPeerRegistration kRegistration{kq::watchsim::WatchPeerKind{
    "watchsettings", {JUSServiceName},
    [](kq::watchsim::WatchPeerHost& host) { return std::make_unique<WatchSettingsPeer>(host); }}};

}  // namespace
