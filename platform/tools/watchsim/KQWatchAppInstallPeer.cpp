// The watch's app installer in the watch simulator ("Peers": ["appinstall"]):
// answers the phone's install requests of watch apps from the watch's script
// entry "AppInstall" (its steps and the apps it fails to install, see
// KQAppConduitInstall.h), reporting each progress step before the answer.
// Status, per watch: {requests, installed, failed} (bundle identifiers, in order).

#include <map>

#include "platform/kits/appconduit/KQAppConduitInstall.h"
#include "platform/plist/KQPlist.h"
#include "platform/tools/watchsim/KQWatchPeer.h"

namespace {

using kq::detail::QLXFrame;
using kq::detail::QLXFrameKind;

class WatchAppInstallPeer : public kq::watchsim::WatchPeer {
public:
    explicit WatchAppInstallPeer(kq::watchsim::WatchPeerHost& host) : host_(host) {}

    void receive(const KQUUID& watch, const QLXFrame& frame) override {
        if (frame.kind != QLXFrameKind::Protobuf || frame.isResponse || frame.type != KQAppConduitInstallMessageInstall) return;
        const KQDictionary request = KQPlist::valueFromData(frame.payload).dictionaryValue();
        const auto install = KQAppConduitWatchInstallFor(request, host_.watchEntry(watch).get("AppInstall").dictionaryValue());
        KQDictionary& record = records_[watch];
        const KQValue bundleID = install.answer.get(KQAppConduitInstallBundleIDKey);
        append(record, "requests", bundleID);
        append(record, install.answer.get(KQAppConduitInstallInstalledKey).boolValue() ? "installed" : "failed", bundleID);
        for (const auto& report : install.progress) send(watch, KQAppConduitInstallMessageProgress, report, nullptr);
        send(watch, KQAppConduitInstallMessageInstall, install.answer, &frame);
    }

    KQValue status() const override {
        KQDictionary out;
        for (const auto& [watch, record] : records_) out.set(watch.UUIDString(), record);
        return out;
    }

private:
    static void append(KQDictionary& record, const char* key, const KQValue& value) {
        KQArray list = record.get(key).arrayValue();
        list.add(value);
        record.set(key, list);
    }

    void send(const KQUUID& watch, uint16_t type, const KQDictionary& message, const QLXFrame* answering) {
        auto bytes = KQPlist::dataFromValue(KQValue(message), KQPlistFormat::Binary);
        host_.sendToPhone(watch, kq::watchsim::watchProtobufFrame(KQAppConduitInstallServiceName, type, bytes.value_or(KQData{}), answering));
    }

    kq::watchsim::WatchPeerHost& host_;
    std::map<KQUUID, KQDictionary> records_;
};

const kq::watchsim::WatchPeerRegistration kRegistration{kq::watchsim::WatchPeerKind{
    "appinstall", {KQAppConduitInstallServiceName},
    [](kq::watchsim::WatchPeerHost& host) { return std::make_unique<WatchAppInstallPeer>(host); }}};

}  // namespace
