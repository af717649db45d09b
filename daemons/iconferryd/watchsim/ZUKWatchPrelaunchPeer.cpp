// The icon daemon's prelaunch stage, watch side, in the watch simulator
// ("Peers": ["prelaunch"]): when the phone's synced preferences bring the
// watch a "StartDate" of the prelaunch domain, the watch runs its prelaunch
// at once and its end reaches the phone as the domain's end-date change
// notification, posted through the launch host's broker (the simulator has
// no phone-side receiver of the watch's preferences to post it). Status, per
// watch: {starts, ends}.

#include <map>

#include "daemons/iconferryd/ZUKSync.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/QEJManager.h"
#include "platform/tools/watchsim/KQWatchPeer.h"

namespace {

using kq::detail::QLXFrame;
using kq::detail::QLXFrameKind;

class PrelaunchPeer : public kq::watchsim::WatchPeer {
public:
    void receive(const KQUUID& watch, const QLXFrame& frame) override {
        if (frame.kind != QLXFrameKind::Data) return;
        KQDictionary request = KQPlist::valueFromData(frame.payload).dictionaryValue();
        if (request.get("domain").stringValue() != ZUKPrelaunchDomain ||
            request.get("values").dictionaryValue().get("StartDate").isNil())
            return;
        State& state = states_[watch];
        ++state.starts;
        if (KQLaunchHostClient::request({{"op", "post"}, {"name", ZUKPrelaunchEndDateChangedNotification}})) ++state.ends;
    }

    KQValue status() const override {
        KQDictionary out;
        for (const auto& [watch, s] : states_)
            out.set(watch.UUIDString(), KQDictionary{{"starts", s.starts}, {"ends", s.ends}});
        return out;
    }

private:
    struct State {
        int64_t starts = 0;
        int64_t ends = 0;
    };
    std::map<KQUUID, State> states_;
};

const kq::watchsim::WatchPeerRegistration kRegistration{kq::watchsim::WatchPeerKind{
    "prelaunch", {QEJSyncedPreferencesServiceName},
    [](kq::watchsim::WatchPeerHost&) { return std::make_unique<PrelaunchPeer>(); }}};

}  // namespace
