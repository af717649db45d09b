// The watch's side of its backups in the watch simulator ("Peers":
// ["backup"]). The watch's settings start as its script entry's
// "BackupSettings" ({domain: {key: value}}) and its face picture is the
// entry's "FacePicture" (PNG data). Asked for them by a capture, it answers
// with both; the phone's synced domains (a restore's among them) land in its
// settings. Status, per watch: {settings, captures, applied: [each domain changed, once]}.

#include <map>

#include "platform/kits/backup/JXWatchLink.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/QEJManager.h"
#include "platform/tools/watchsim/KQWatchPeer.h"

namespace {

using kq::detail::QLXFrame;
using kq::detail::QLXFrameKind;

class BackupPeer : public kq::watchsim::WatchPeer {
public:
    explicit BackupPeer(kq::watchsim::WatchPeerHost& host) : host_(host) {}

    void receive(const KQUUID& watch, const QLXFrame& frame) override {
        if (frame.kind != QLXFrameKind::Data) return;
        State& s = state(watch);
        KQDictionary message = KQPlist::valueFromData(frame.payload).dictionaryValue();
        if (frame.service == QEJSyncedPreferencesServiceName) {
            const std::string domain = message.get("domain").stringValue();
            if (domain.empty()) return;
            KQDictionary values = s.settings.get(domain).dictionaryValue();
            for (const auto& [key, value] : message.get("values").dictionaryValue()) values.set(key, value);
            for (const KQValue& key : message.get("removed").arrayValue()) values.remove(key);
            s.settings.set(domain, values);
            // Each domain once: a phone that keeps changing one must not grow the status.
            if (!s.applied.indexOf(KQValue(domain))) s.applied.add(domain);
            return;
        }
        if (message.get("kind").stringValue() != "capture") return;
        ++s.captures;
        JXWatchState answer;
        for (const auto& [domain, values] : s.settings)
            if (domain.isString() && values.isDictionary()) answer.domains[domain.stringValue()] = values.dictionaryValue();
        if (s.facePicture.isData()) answer.facePicture = s.facePicture.dataValue();
        if (auto reply = kq::watchsim::watchPropertyListFrame(JXWatchBackupServiceName, JXWatchStateMessage(answer)))
            host_.sendToPhone(watch, *reply);
    }

    KQValue status() const override {
        KQDictionary out;
        for (const auto& [watch, s] : states_)
            out.set(watch.UUIDString(), KQDictionary{{"settings", s.settings}, {"captures", s.captures}, {"applied", s.applied}});
        return out;
    }

private:
    struct State {
        KQDictionary settings;
        KQValue facePicture;
        KQArray applied;
        int64_t captures = 0;
    };

    State& state(const KQUUID& watch) {
        auto [it, made] = states_.try_emplace(watch);
        if (made) {
            KQDictionary entry = host_.watchEntry(watch);
            it->second.settings = entry.get("BackupSettings").dictionaryValue();
            it->second.facePicture = entry.get("FacePicture");
        }
        return it->second;
    }

    kq::watchsim::WatchPeerHost& host_;
    std::map<KQUUID, State> states_;
};

const kq::watchsim::WatchPeerRegistration kRegistration{kq::watchsim::WatchPeerKind{
    "backup", {JXWatchBackupServiceName, QEJSyncedPreferencesServiceName},
    [](kq::watchsim::WatchPeerHost& host) { return std::make_unique<BackupPeer>(host); }}};

}  // namespace
