#pragma once

// The simulated watch side of every phone process's device link. Phones
// connect to "<root>/run/devicelink.sock"; tests drive it through
// "<root>/run/watchsim.sock" with the same frames ({"op": ...}, each answered
// by {"op": "reply", "rid": n, ...}):
//   status                        watches, what each service received, the identifiers
//                                 of watch messages the phone acknowledged ("acknowledged"),
//                                 and each watch's synced domains {device: {domain: {key: value}}}
//   setLink {device, up}          bring a watch into or out of reach
//   setNearby {device, nearby}
//   setRule {service, rule, delay} rule: "ack" (default), "delay", "drop", "timeout"
//   send {device, service, type, bytes, kind, expectsResponse, inAnswerTo, subService,
//         fileName, metadata}     a protobuf (kind "data": raw data; kind "resource":
//                                 a file with its name and metadata) from the watch;
//                                 answers its identifier. What the phone sent is
//                                 listed in status "received" with "inAnswerTo"
//                                 (the watch message it answers), "expectsResponse" and "subService"
//   companionSync, companionSyncOpen, companionSyncSet, companionSyncEnd
//                                 the companion-sync peers (KQWatchSimulator.cpp)
//
// A script (a property list given with --script, or "<root>/etc/watchsim.plist"):
//   Watches  [{Device, Name, Build, LinkUp, Nearby, Default}]  (one default watch if absent)
//   Rules    {service: {Rule, Delay}}
//   Replies  [{Service, Type, ReplyType, ReplyBytes}]   on type T of S answer R with B
//   CompanionSyncServices [service]   a companion-sync watch peer for each
// A watch entry's "Radio" makes it advertise on the simulated radio, which
// phone processes reach through "<root>/run/radio.sock" (KQWatchRadio.h);
// control ops: radioPairingData {peer} the out-of-band key the watch shows,
// radioMagicCode {peer} the pairing code its pattern carries ("code"; the
// entry's "PairingVersion", "Material" and "Size" go into it),
// radioEvent {peer, event, rssi} what the watch does by itself (KQWatchRadio.h),
// radioPipeOpen {peer, endpoint} / radioPipeSend {pipe, data} / radioPipeClose {pipe}
// the watch's pipes to the phone's endpoints, and status "radio" (each peer's
// name, paired, pairingAttempts, phoneUnpairs) and "radioPipes" (KQWatchRadio.h).
// "Peers" [name] hosts the watch peers the components give (KQWatchPeer.h):
// "registry", "calendar", "contacts", "photos", "faces", "passes"; status "peers" {name: what it holds};
// peer {name, request} a request to one of them.
// Synced preference requests (the phone's QEJManager) update the receiving
// watch's copy of the domain.
// A send to a service that no phone process serves is held and the launch
// host is asked to wake the daemon that serves it.

#include <string>

namespace kq::watchsim {

// Serves until SIGTERM or SIGINT; prints "watchsim ready ..." once listening.
int runWatchSimulator(const std::string& scriptPath);

}  // namespace kq::watchsim
