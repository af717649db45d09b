// The watch media app's side in the watch simulator ("Peers": ["media"]).
// The control request {op: "request", type, originIdentifier?, command?,
// bundleID?} sends the media app's request of that type (get state carries
// no digests, so it is always answered); {op: "audio", request} sends an
// audio-control request (JAKServers.h) as it is. Status, per watch:
// {proxiedOrigins: [{uniqueIdentifier, displayName}], setStates:
// [{originIdentifier, title, artist, bundleIdentifier, hasPlaybackQueue}],
// artworks: [{originIdentifier, data?}], commandResults: [{errorCode,
// statuses}], originUpdates, cloudAvailability, audio: [the phone's
// audio-control answers], malformed}.

#include <map>

#include "platform/kits/watchmedia/JAKServers.h"
#include "platform/kits/watchmedia/QOBMessages.h"
#include "platform/media/KQMediaRemote.h"
#include "platform/plist/KQPlist.h"
#include "platform/tools/watchsim/KQWatchPeer.h"

namespace {

using kq::detail::QLXFrame;
using kq::detail::QLXFrameKind;

constexpr const char kService[] = "com.orvane.private.meltra.razorezav";

class MediaPeer : public kq::watchsim::WatchPeer {
public:
    explicit MediaPeer(kq::watchsim::WatchPeerHost& host) : host_(host) {}

    void receive(const KQUUID& watch, const QLXFrame& frame) override {
        State& s = states_[watch];
        if (frame.service == JAKAudioControlServiceName) {
            KQValue answer = KQPlist::valueFromData(frame.payload);
            if (answer.isDictionary()) s.audio.add(answer);
            else ++s.malformed;
            return;
        }
        if (frame.kind != QLXFrameKind::Protobuf) return;
        switch (frame.type) {
            case QOBMessageTypeProxiedOrigins:
            case QOBMessageTypeOriginUpdates: {
                auto infos = QOBOriginInfoArrayFromProtobuf(frame.payload);
                if (!infos) break;
                KQArray list;
                for (const auto& info : *infos)
                    list.add(KQDictionary{{"uniqueIdentifier", int64_t(info.uniqueIdentifier)},
                                          {"displayName", info.displayName}});
                if (frame.type == QOBMessageTypeProxiedOrigins)
                    s.proxiedOrigins = list;
                else
                    s.originUpdates.add(list);
                return;
            }
            case QOBMessageTypeSetState: {
                auto message = QOBRazorezavSetStateMessage::initWithProtobufData(frame.payload);
                if (!message) break;
                KQDictionary entry{{"originIdentifier", message->originIdentifier},
                                   {"hasPlaybackQueue", bool(message->playbackQueue)}};
                if (message->nowPlayingInfo)
                    if (auto info = QOBNowPlayingInfoFromProtobuf(*message->nowPlayingInfo)) {
                        entry.set("title", (*info)[KQNowPlayingInfoTitle]);
                        entry.set("artist", (*info)[KQNowPlayingInfoArtist]);
                    }
                if (message->applicationInfo)
                    if (auto app = QOBNowPlayingApplicationInfo::initWithProtobufData(*message->applicationInfo))
                        entry.set("bundleIdentifier", app->companionBundleIdentifier);
                s.setStates.add(entry);
                return;
            }
            case QOBMessageTypeSetArtwork: {
                auto message = QOBRazorezavSetArtworkMessage::initWithProtobufData(frame.payload);
                if (!message) break;
                KQDictionary entry{{"originIdentifier", message->originIdentifier}};
                if (message->jpegArtwork) entry.set("data", *message->jpegArtwork);
                s.artworks.add(entry);
                return;
            }
            case QOBMessageTypeCommandResult: {
                auto message = QOBSendCommandResultMessage::initWithProtobufData(frame.payload);
                if (!message) break;
                KQArray statuses;
                for (int64_t status : message->handlerReturnStatuses) statuses.add(status);
                s.commandResults.add(KQDictionary{{"errorCode", int64_t(message->errorCode)}, {"statuses", statuses}});
                return;
            }
            case QOBMessageTypeCloudAvailability: {
                auto message = QOBCloudAvailabilityMessage::initWithProtobufData(frame.payload);
                if (!message) break;
                s.cloudAvailability.add(KQDictionary{{"canShowCloudMusic", message->canShowCloudMusic},
                                                     {"network", message->hasProperNetworkConditionsToPlayMedia}});
                return;
            }
            default: return;
        }
        ++s.malformed;
    }

    bool control(const KQUUID& watch, const KQDictionary& request, KQDictionary& answer) override {
        if (request["op"].stringValue() == "audio") {
            auto frame = kq::watchsim::watchPropertyListFrame(JAKAudioControlServiceName, request["request"]);
            if (!request["request"].isDictionary() || !frame) return false;
            host_.sendToPhone(watch, *frame);
            return true;
        }
        if (request["op"].stringValue() != "request") return false;
        const auto type = uint16_t(request["type"].unsignedValue());
        std::optional<int64_t> origin;
        if (request.contains("originIdentifier")) origin = request["originIdentifier"].integerValue();
        KQData payload;
        if (type == QOBMessageTypeSendCommand) {
            QOBSendCommandMessage command;
            command.command = uint32_t(request["command"].unsignedValue());
            if (request["bundleID"].isString()) command.bundleID = request["bundleID"].stringValue();
            command.originIdentifier = origin;
            payload = command.protobufData();
        } else if (type == QOBMessageTypeGetState || type == QOBMessageTypeGetArtwork) {
            QOBRazorezavGetStateMessage get;
            get.originIdentifier = origin;
            payload = get.protobufData();
        }
        QLXFrame frame = kq::watchsim::watchProtobufFrame(kService, type, std::move(payload));
        answer.set("identifier", frame.identifier);
        host_.sendToPhone(watch, frame);
        return true;
    }

    KQValue status() const override {
        KQDictionary out;
        for (const auto& [watch, s] : states_)
            out.set(watch.UUIDString(), KQDictionary{{"proxiedOrigins", s.proxiedOrigins},
                                                     {"setStates", s.setStates},
                                                     {"artworks", s.artworks},
                                                     {"commandResults", s.commandResults},
                                                     {"originUpdates", s.originUpdates},
                                                     {"cloudAvailability", s.cloudAvailability},
                                                     {"audio", s.audio},
                                                     {"malformed", s.malformed}});
        return out;
    }

private:
    struct State {
        KQArray proxiedOrigins, setStates, artworks, commandResults, originUpdates, cloudAvailability, audio;
        uint64_t malformed = 0;
    };

    kq::watchsim::WatchPeerHost& host_;
    std::map<KQUUID, State> states_;
};

const kq::watchsim::WatchPeerRegistration kRegistration{kq::watchsim::WatchPeerKind{
    "media", {kService, JAKAudioControlServiceName}, [](kq::watchsim::WatchPeerHost& host) { return std::make_unique<MediaPeer>(host); }}};

}  // namespace
