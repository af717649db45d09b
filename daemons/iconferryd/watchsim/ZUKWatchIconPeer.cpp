// The icon daemon's watch side in the watch simulator ("Peers": ["icons"]).
// The watch holds an icon for each app its script entry lists under
// "IconFerryApps" (every app when the entry lists none): it answers the
// phone's single-icon requests with it and a full sync with every listed app
// in the asked variants. The control request {op: "requestIcon", bundleID,
// variant} makes the watch ask the phone for a phone app's icon. Status, per
// watch: {iconRequests, fullSyncs, phoneIcons: [{bundleID, variant, data}]}.

#include <algorithm>
#include <cstring>
#include <map>

#include "daemons/iconferryd/RPC/proto/ZUKPBMessages.h"
#include "platform/fs/KQBitmapFile.h"
#include "platform/tools/icon-artwork/KQArtwork.h"
#include "platform/tools/watchsim/KQWatchPeer.h"

namespace {

using kq::detail::QLXFrame;
using kq::detail::QLXFrameKind;

constexpr const char kService[] = "com.orvane.private.meltra.iconferry";

// The watch's own icon of an app, 29 points at the variant's scale: the artwork of the watch app it
// is (the same as its settings pane's), else the app's own colour with its initial.
KQData watchIcon(const std::string& bundleID, int32_t variant) {
    return KQBitmapFileData(KQArtworkAppIcon(bundleID, variant == 48 ? 3 : 2));
}

class IconPeer : public kq::watchsim::WatchPeer {
public:
    explicit IconPeer(kq::watchsim::WatchPeerHost& host) : host_(host) {}

    void receive(const KQUUID& watch, const QLXFrame& frame) override {
        if (frame.kind != QLXFrameKind::Protobuf) return;
        State& state = states_[watch];
        if (frame.type == ZUKResourceMessageType && !frame.isResponse) {
            ++state.iconRequests;
            auto request = ZUKPBResourceRequest::initWithData(frame.payload);
            auto response = ZUKPBResourceResponse::init();
            if (request && request->type() == ZUKResourceTypeIcon && holds(watch, request->bundleID().value_or("")))
                response->setResource(watchIcon(request->bundleID().value_or(""), request->iconVariant()));
            reply(watch, frame, ZUKResourceMessageType, response->data());
        } else if (frame.type == ZUKResourceMessageType) {
            auto response = ZUKPBResourceResponse::initWithData(frame.payload);
            auto asked = state.asked.find(frame.peerResponseIdentifier);
            if (asked == state.asked.end()) return;
            KQDictionary received{{"bundleID", asked->second.first}, {"variant", int64_t(asked->second.second)}};
            if (response && response->hasResource()) received.set("data", *response->resource());
            state.phoneIcons.add(received);
        } else if (frame.type == ZUKFullSyncMessageType && !frame.isResponse) {
            ++state.fullSyncs;
            auto request = ZUKPBFullSyncRequest::initWithData(frame.payload);
            auto response = ZUKPBFullSyncResponse::init();
            for (const auto& app : listedApps(watch))
                for (int32_t variant : request ? request->iconVariants() : std::vector<int32_t>{}) {
                    auto icon = ZUKPBIcon::init();
                    icon->setBundleID(app);
                    icon->setIconVariant(variant);
                    icon->setData(watchIcon(app, variant));
                    response->addIcons(icon);
                }
            reply(watch, frame, ZUKFullSyncMessageType, response->data());
        }
    }

    bool control(const KQUUID& watch, const KQDictionary& request, KQDictionary& answer) override {
        if (request["op"].stringValue() != "requestIcon") return false;
        auto message = ZUKPBResourceRequest::init();
        message->setBundleID(request["bundleID"].stringValue());
        message->setType(ZUKResourceTypeIcon);
        message->setIconVariant(int32_t(request["variant"].integerValue()));
        QLXFrame frame = kq::watchsim::watchProtobufFrame(kService, ZUKResourceMessageType, message->data());
        frame.expectsPeerResponse = true;
        states_[watch].asked[frame.identifier] = {request["bundleID"].stringValue(),
                                                  int32_t(request["variant"].integerValue())};
        answer.set("identifier", frame.identifier);
        host_.sendToPhone(watch, frame);
        return true;
    }

    KQValue status() const override {
        KQDictionary out;
        for (const auto& [watch, s] : states_)
            out.set(watch.UUIDString(), KQDictionary{{"iconRequests", s.iconRequests},
                                                     {"fullSyncs", s.fullSyncs},
                                                     {"phoneIcons", s.phoneIcons}});
        return out;
    }

private:
    struct State {
        uint64_t iconRequests = 0;
        uint64_t fullSyncs = 0;
        std::map<std::string, std::pair<std::string, int32_t>> asked;  // identifier -> (bundle ID, variant)
        KQArray phoneIcons;
    };

    std::vector<std::string> listedApps(const KQUUID& watch) const {
        std::vector<std::string> apps;
        for (const auto& app : host_.watchEntry(watch)["IconFerryApps"].arrayValue())
            if (app.isString()) apps.push_back(app.stringValue());
        return apps;
    }
    bool holds(const KQUUID& watch, const std::string& bundleID) const {
        if (bundleID.empty()) return false;
        const auto apps = listedApps(watch);
        return apps.empty() || std::find(apps.begin(), apps.end(), bundleID) != apps.end();
    }
    void reply(const KQUUID& watch, const QLXFrame& request, uint16_t type, KQData payload) {
        host_.sendToPhone(watch, kq::watchsim::watchProtobufFrame(kService, type, std::move(payload), &request));
    }

    kq::watchsim::WatchPeerHost& host_;
    std::map<KQUUID, State> states_;
};

const kq::watchsim::WatchPeerRegistration kRegistration{kq::watchsim::WatchPeerKind{
    "icons", {kService}, [](kq::watchsim::WatchPeerHost& host) { return std::make_unique<IconPeer>(host); }}};

}  // namespace
