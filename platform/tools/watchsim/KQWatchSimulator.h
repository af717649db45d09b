#pragma once

// The simulated watch side of every phone process's device link. Phones
// connect to "<root>/run/devicelink.sock"; tests drive it through
// "<root>/run/watchsim.sock" with the same frames ({"op": ...}, each answered
// by {"op": "reply", "rid": n, ...}):
//   status                        watches, the latest messages each service received
//                                 ("received", KQWatchReceived.h, within the script's "ReceivedLimits"
//                                 {Messages, Bytes, TotalBytes}: 64, 1 MiB, 3 MiB; a message over
//                                 Bytes by itself listed without its payload and metadata, their
//                                 size as "omittedBytes") and how many ("receivedCounts"),
//                                 the identifiers of watch messages the phone acknowledged
//                                 ("acknowledged"), and each watch's synced domains
//                                 {device: {domain: {key: value}}}
// An answer that does not fit in one frame (only larger "ReceivedLimits" allow it) is {"ok": false,
// "error": "the answer is over the frame limit", "bytes": n}; the asker keeps its connection.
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
// watch's copy of the domain; one that would take every watch's copies past
// 1 MiB (as the status shows them) is refused, one that shrinks them never.
// A frame of the phone whose service, sub-service, identifier, identifier it
// answers or resource name is over 1,024 bytes is refused too (and a `send`
// with such a name, {"ok": false, "error"}). A refused frame gets no
// acknowledgement but {"op": "refused", "device", "error", "identifier"
// (when it fits)}.
// A phone process serves only the services its executable's entitlement
// "com.orvane.private.devicelink.services" lists: a hello naming any other is
// refused for that name (logged, and listed under the answer's "refused").
// A send to a service that no phone process serves is held and the launch
// host is asked to wake the daemon that serves it (one attempt a window for
// every such service). The script's "WaitingLimits" {Frames, Bytes, Seconds,
// WakeSeconds, TotalFrames, TotalBytes, Services} bound the frames held per
// service, their age, that window, and the frames, bytes and services held in
// all (128, 32 MB, 120 s, 2 s, 1024, 64 MB, 64), the oldest going first;
// status "waiting" and "wakeAttempts" count them per service, "waitingTotals"
// {frames, bytes, services} in all. What the watch handed to a phone process
// that went before acknowledging it waits again for the next one
// ("unacknowledged" counts those in the air); the watch takes a message the
// phone sends again only once.

#include <string>

namespace kq::watchsim {

// Serves until SIGTERM or SIGINT; prints "watchsim ready ..." once listening.
int runWatchSimulator(const std::string& scriptPath);

}  // namespace kq::watchsim
