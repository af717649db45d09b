#pragma once

// The scripted watch peer as both radios run it: the in-process radio of the
// unit tests and the watch simulator behind "<root>/run/radio.sock". A peer
// travels between the two as a dictionary (its handlers stay behind).

#include <functional>
#include <optional>

#include "platform/bluetooth/RVTesting.h"

namespace kq::detail {

KQErrorRef rvError(const char* domain, int64_t code, const char* description = nullptr);

KQDictionary rvPeerToDictionary(const RVTestPeer& peer);
// nullopt for a dictionary without a valid identifier.
std::optional<RVTestPeer> rvPeerFromDictionary(const KQDictionary& dict);

// How the peer's script judges the phone's answer to its pairing request:
// nil when pairing goes on to its scripted outcome.
KQErrorRef rvJudgePairingAnswer(const RVTestPairing& script, RVPairingType type, bool accept, const KQValue& passkey,
                                const KQValue& oobKey);

// One attribute operation on a scripted characteristic: its handlers when
// set, else reads answer the value and writes replace it. Split at a lock:
// `rvPrepareScriptedAtt` reads or replaces the value and takes the handler
// (under the caller's lock), `run` calls the handler (outside it).
struct RVScriptedAtt {
    RVTestAttResult result;
    std::function<RVTestAttResult()> handler;
    RVTestAttResult run() const { return handler ? handler() : result; }
};
RVScriptedAtt rvPrepareScriptedAtt(RVTestCharacteristic& characteristic, bool isRead, const KQData& data);
inline RVTestAttResult rvRunScriptedAtt(RVTestCharacteristic& characteristic, bool isRead, const KQData& data) {
    return rvPrepareScriptedAtt(characteristic, isRead, data).run();
}

}  // namespace kq::detail
