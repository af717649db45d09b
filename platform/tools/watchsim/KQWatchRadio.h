#pragma once

// The watch's side of the simulated radio, for phone processes that reach it
// through "<root>/run/radio.sock". Each request is one dictionary answered by
// one {"op": "reply", ...}:
//   radioHello                      {"peers": [peer]} what the watches advertise (no expected keys),
//                                   each with "paired": whether the watch holds a bond with the phone
//   radioAtt {peer, service, characteristic, read, data}   {"att", "value"}
//   radioPair {peer, type, accept, passkey, oobKey}         {} or {"errorDomain", "errorCode"}
//   radioUnpair {peer}              the phone unpaired the peer (no reply)
//   radioPipeWrite {pipe, data}     the phone wrote on a pipe the watch opened (no reply)
//   radioPipeClosed {pipe}          no phone process holds that pipe's endpoint (no reply)
// Replies carry the request's "rid". What the watch does by itself goes to
// every phone process as {"op": "radioEvent", peer, event, rssi} (`event`),
// event one of "linkDrop", "unpaired" (the watch unpaired itself), "disappear",
// "appear", "rssi"; and the watch's pipes to the phone's endpoints:
// {"event": "pipeOpen", peer, endpoint, pipe}, "pipeData" {pipe, data}, "pipeClose" {pipe}.
// The watch as a central towards the phone's peripheral role: the control
// socket's radioCentral {peer, action, characteristic, data, oobKey} pushes
// {"event": "central<Action>", peer, characteristic, data}, action one of
// "connect", "disconnect", "read", "write", "subscribe", "unsubscribe",
// "pair"; "oobKey" is the key the phone shows, which the watch scanned, and
// becomes the key its pairing checks. The phone tells each read and write
// answer as radioCentralResult {peer, characteristic, att, value} (no reply),
// kept in the status as "centralResults".
// A watch advertises when its script entry has "Radio": a peer dictionary
// (identifier and name default to the watch's Device and Name) whose
// "pairing" may add "expectedPasskey" and "outcome" ("complete", "fail").
// A watch offering a bug report ("report": {"folder", "passkey"} in the
// entry) asks the phone to pair once the control socket's radioEvent
// "requestPairing" comes, showing that six-digit passkey (radioPairingData
// gives it out as "passkey"); once the phone answers it right the watch opens
// a pipe to "snagbookReporterEndpoint", streams a zip of the folder and ends
// its output ("pipeEnd").
// Out-of-band pairing checks the key the watch shows ("oobKey" in the entry,
// else random), which only the control socket's radioPairingData gives out.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/bluetooth/RVTesting.h"
#include "platform/core/KQValue.h"

namespace kq::watchsim {

class WatchRadio {
public:
    // False (with a message) for an entry that is not a peer.
    bool addWatch(const KQUUID& device, const std::string& name, const KQDictionary& entry, std::string& error);
    bool empty() const { return peers_.empty(); }

    // nullopt for a request that takes no reply.
    std::optional<KQDictionary> handle(const KQDictionary& request);
    // The event to push to the phones for the control socket's radioEvent
    // {peer, event, rssi}; nullopt for an unknown peer or event.
    std::optional<KQDictionary> event(const KQDictionary& request);
    // The control socket's radioPipeOpen {peer, endpoint} (answers "pipe"),
    // radioPipeSend {pipe, data} and radioPipeClose {pipe}: the event to push,
    // nullopt when refused (unknown peer, or a pipe that is not open).
    std::optional<KQDictionary> pipeControl(const std::string& op, const KQDictionary& request, KQDictionary& answer);
    // The control socket's radioCentral: the event to push, nullopt for an
    // unknown peer or action, or an empty key.
    std::optional<KQDictionary> central(const KQDictionary& request);
    // For the control socket: every peer's name and pairing state.
    KQArray status() const;
    // Every pipe the watch opened: {pipe, peer, endpoint, open, received}.
    KQArray pipes() const;
    std::optional<KQData> pairingKey(const std::string& peer) const;
    // The pairing code the watch shows as its pattern: its entry's
    // "PairingVersion" (11 when absent), advertised name, key, "Material",
    // "Size" and the OS version given; none for an unknown peer or a code too long.
    std::optional<std::string> magicCode(const std::string& peer, const std::string& osVersion) const;
    // The passkey a report watch shows.
    std::optional<uint32_t> reportPasskey(const std::string& peer) const;
    // What the watch does by itself after the last request (pushed to the phones).
    std::vector<KQDictionary> takeEvents() { return std::exchange(events_, {}); }

private:
    struct Peer {
        RVTestPeer script{};
        bool paired = false;
        uint64_t attempts = 0;
        uint64_t phoneUnpairs = 0;
        KQArray centralResults{};
        KQDictionary codeFields{};  // the entry's PairingVersion, Material and Size
        std::string reportFolder{};  // a watch offering a bug report
    };
    struct Pipe {
        std::string peer, endpoint;
        bool open = true;
        KQData received;  // what the phone wrote
    };
    Peer* find(const std::string& identifier);
    std::vector<Peer> peers_;
    std::map<int64_t, Pipe> pipes_;
    int64_t nextPipe_ = 1;
    std::vector<KQDictionary> events_;
    void streamReport(const Peer& peer);
};

}  // namespace kq::watchsim
