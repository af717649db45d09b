// The photos' watch side in the watch simulator ("Peers": ["photos"]): it
// answers the phone's library snapshot (message 8) with the assets it holds,
// and holds every photo file the phone sends. Status, per watch:
// {requests, photos: [uuid], files: [name]}.

#include <algorithm>
#include <map>

#include "devicelink-requests/ZEKRecords.h"
#include "photos-sync/daemon/ZIVATandemlinkDaemon.h"
#include "photos-sync/library/ZIVALibraryRecords.h"
#include "platform/tools/watchsim/KQWatchPeer.h"

namespace {

using kq::detail::QLXFrame;
using kq::detail::QLXFrameKind;

// One peer serves all watches of its host and keeps their state apart by watch identifier.
// Resource frames add to what a watch holds; a later snapshot request is answered from that. held_
// has no lock, so receive and status must not overlap.
class PhotosPeer : public kq::watchsim::WatchPeer {
public:
    // Only a reference is kept, so the host must outlive the peer.
    explicit PhotosPeer(kq::watchsim::WatchPeerHost& host) : host_(host) {}

    void receive(const KQUUID& watch, const QLXFrame& frame) override {
        // Creates an empty entry on a watch's first frame, so even an ignored frame makes the
        // watch show up in status().
        Held& held = held_[watch];
        if (frame.kind == QLXFrameKind::Resource) {
            // Each arrival is listed here, but an identifier enters photos once: a photo sent
            // twice gives two files and one photo.
            held.files.push_back(frame.resourceName);
            const std::string uuid = frame.metadata["uuid"].stringValue();
            if (!uuid.empty() && std::find(held.photos.begin(), held.photos.end(), uuid) == held.photos.end())
                held.photos.push_back(uuid);
            return;
        }
        // Responses are dropped too; only requests from the phone are answered.
        if (frame.kind != QLXFrameKind::Data || frame.isResponse) return;
        auto request = ZEKParseRequestFrame(frame.payload);
        // Neither an unreadable request nor one with another message number is counted or
        // answered.
        if (!request || request->messageID != ZIVASyncMessageID) return;
        auto snapshot = ZIVASyncRequest::initWithData(request->body);
        if (!snapshot) return;
        ++held.requests;
        // The watch holds those of the phone's assets whose files it has.
        auto holds = ZIVALibrary::init();
        // A snapshot without a library still gets an answer, with nothing added to it.
        if (auto library = snapshot->library()) {
            for (size_t i = 0; i < library->assetsCount(); ++i) {
                auto asset = library->assetsAtIndex(i);
                auto uuid = asset ? asset->uuidAsUUID() : std::nullopt;
                // A plain text comparison: the identifier in the file's metadata must be spelled
                // just as UUIDString() spells it.
                if (uuid && std::find(held.photos.begin(), held.photos.end(), uuid->UUIDString()) != held.photos.end())
                    holds->addAssets(asset);
            }
        }
        auto response = ZIVASyncResponse::init();
        response->setLibrary(holds);
        QLXFrame answer;
        answer.kind = QLXFrameKind::Data;
        answer.service = frame.service;
        answer.payload = ZEKResponseFrame(ZIVASyncMessageID, response->data());
        // Lets the phone match the answer to its request.
        answer.peerResponseIdentifier = frame.identifier;
        host_.sendToPhone(watch, answer);
    }

    KQValue status() const override {
        KQDictionary out;
        for (const auto& [watch, held] : held_) {
            KQArray photos, files;
            for (const auto& p : held.photos) photos.add(p);
            for (const auto& f : held.files) files.add(f);
            out.set(watch.UUIDString(), KQDictionary{{"requests", held.requests}, {"photos", photos}, {"files", files}});
        }
        return out;
    }

private:
    struct Held {
        uint64_t requests = 0;
        std::vector<std::string> photos;  // asset identifiers, in arrival order
        std::vector<std::string> files;
    };
    kq::watchsim::WatchPeerHost& host_;
    std::map<KQUUID, Held> held_;
};

// Constructed at load time, which ties the "photos" kind to its service and to the function that
// makes a peer for a host.
const kq::watchsim::WatchPeerRegistration kRegistration{kq::watchsim::WatchPeerKind{
    "photos", {ZIVAPhotosServiceIdentifier},
    [](kq::watchsim::WatchPeerHost& host) { return std::make_unique<PhotosPeer>(host); }}};

}  // namespace
