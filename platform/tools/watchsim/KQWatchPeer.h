#pragma once

// The watch-side services that a component gives the watch simulator: each
// kind is compiled into the watchsim executable by its own folder and is
// hosted when the script names it under "Peers". Two shapes:
//   WatchPeerKind  a peer of its own on one or more device-link services;
//   WatchSyncKind  a companion-sync client's watch store: the simulator runs
//                  the session protocol (ZWTestPeer) on its service, answers
//                  the phone's offer with `metadataAnswer`, answers the
//                  phone's requests for a session with `source` and shows in
//                  status what the watch now holds.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/devicelink/QLXFrame.h"
#include "platform/kits/companionsync/ZWTestPeer.h"

namespace kq::watchsim {

class WatchPeerHost {
public:
    virtual ~WatchPeerHost() = default;
    // From the watch to the phone processes that serve the frame's service
    // (held, and their daemon woken, while none does). Fills the identifier when empty.
    virtual void sendToPhone(const KQUUID& watch, kq::detail::QLXFrame frame) = 0;
    // The watch's script entry; empty for a watch the script does not have.
    virtual KQDictionary watchEntry(const KQUUID& watch) const = 0;
};

class WatchPeer {
public:
    virtual ~WatchPeer() = default;
    // A message of the phone (protobuf, data or resource; request or response)
    // on one of the kind's services; the simulator has acknowledged it already.
    virtual void receive(const KQUUID& watch, const kq::detail::QLXFrame& frame) = 0;
    virtual KQValue status() const = 0;
    // The control socket's "peer" {name, request}: false for a request the peer does not know.
    virtual bool control(const KQUUID& watch, const KQDictionary& request, KQDictionary& answer) {
        (void)watch, (void)request, (void)answer;
        return false;
    }
};

struct WatchPeerKind {
    std::string name;
    std::vector<std::string> services;
    std::function<std::unique_ptr<WatchPeer>(WatchPeerHost& host)> make;
};

struct WatchSyncKind {
    std::string name;
    std::string service;
    KQDictionary metadataAnswer;
    // What the watch holds after these sessions (oldest first), for status; the
    // simulator adds the counts of the phone's sessions ("sessions", "endedSessions").
    std::function<KQValue(const std::vector<ZWTestPeer::Session>& sessions)> summary;
    // What the watch sends when the phone asks it for a session (the watch
    // holds the data); none ignores the request. Gets the default watch's
    // script entry.
    std::function<std::optional<ZWTestPeer::Offer>(const KQDictionary& watchEntry, bool reset)> source;
};

void addWatchPeerKind(WatchPeerKind kind);
void addWatchSyncKind(WatchSyncKind kind);
const std::vector<WatchPeerKind>& watchPeerKinds();
const std::vector<WatchSyncKind>& watchSyncKinds();

// A file-scope object of this type adds its kind before main runs.
struct WatchPeerRegistration {
    explicit WatchPeerRegistration(WatchPeerKind kind) { addWatchPeerKind(std::move(kind)); }
    explicit WatchPeerRegistration(WatchSyncKind kind) { addWatchSyncKind(std::move(kind)); }
};

// A protobuf of the watch with a fresh identifier; a response to `answering` when given.
kq::detail::QLXFrame watchProtobufFrame(std::string service, uint16_t type, KQData payload,
                                        const kq::detail::QLXFrame* answering = nullptr);

// A property list of the watch as one data message (binary); none when it cannot be encoded.
std::optional<kq::detail::QLXFrame> watchPropertyListFrame(std::string service, const KQValue& plist);

// The store a run of sessions leaves on the watch: a reset session replaces
// it, change type 3 removes the identifier, any other type adds or replaces.
std::vector<ZWTestPeer::Change> watchStoreAfter(const std::vector<ZWTestPeer::Session>& sessions);

}  // namespace kq::watchsim
