/*
 * Plays the watches' side of a simulated Bluetooth link between scripted peers and the phone's
 * radio, with dictionaries as messages. addWatch fills the peers that the other methods look up by
 * identifier, and handle answers what the phone sends. The methods event, central and pipeControl
 * turn a request into at most one radio event and return it, while an accepted pairing with a
 * report queues a whole series in events_. Pipes opened by either route share one table and one
 * counter, and closed ones stay listed with what they received.
 */
#include "platform/tools/watchsim/KQWatchRadio.h"

#include "platform/kits/setupsupport/QDRZizaziMagicCode.h"

#include <sys/random.h>

#include <algorithm>
#include <iterator>

#include "platform/bluetooth/RVScriptedPeer.h"
#include "platform/fs/KQZipArchive.h"
#include "platform/log/KQLog.h"

namespace kq::watchsim {
namespace {

KQ_LOG_HANDLE(radioLog, "com.kq.watchsim", "radio")

KQData randomKey() {
    KQData key(16);
    size_t got = 0;
    // getrandom may deliver fewer bytes than asked, or -1 when a signal interrupts it. Only a
    // positive count moves the position, so the key is returned once all 16 bytes are filled.
    while (got < key.size()) {
        ssize_t n = ::getrandom(key.data() + got, key.size() - got, 0);
        if (n > 0) got += size_t(n);
    }
    return key;
}

}  // namespace

// Each check runs before the peer is appended at the end, so a refused entry leaves the radio as
// it was and puts the reason in error.
bool WatchRadio::addWatch(const KQUUID& device, const std::string& name, const KQDictionary& entry,
                          std::string& error) {
    // Works on a copy so that the defaults do not touch the script entry. An identifier or name in
    // the entry wins over the arguments.
    KQDictionary wire = entry;
    if (!wire.contains("identifier")) wire.set("identifier", device.UUIDString());
    if (!wire.contains("name")) wire.set("name", name);
    auto script = kq::detail::rvPeerFromDictionary(wire);
    if (!script) {
        error = "the radio entry of " + device.UUIDString() + " has no valid identifier";
        return false;
    }
    const KQDictionary pairing = entry["pairing"].dictionaryValue();
    if (pairing["expectedPasskey"].isNumber())
        script->pairing.expectedPasskey = static_cast<uint32_t>(pairing["expectedPasskey"].unsignedValue());
    const std::string outcome = pairing["outcome"].stringValue();
    // A missing outcome or "complete" leaves the parsed one in place. Any other word is refused,
    // so a misspelt "fail" cannot pass for a successful pairing.
    if (outcome == "fail") script->pairing.outcome = RVTestPairingOutcome::Fail;
    else if (!outcome.empty() && outcome != "complete") {
        error = "unknown pairing outcome \"" + outcome + "\"";
        return false;
    }
    const KQData key = entry["oobKey"].dataValue();
    // Without a scripted key each watch gets a random one; tests can learn it through pairingKey
    // or magicCode.
    script->pairing.expectedOOBKey = key.empty() ? randomKey() : key;
    const KQDictionary report = entry["report"].dictionaryValue();
    std::string folder;
    if (!report.empty()) {
        folder = report["folder"].stringValue();
        const uint64_t passkey = report["passkey"].unsignedValue();
        // 999999 is the largest passkey taken; 1000000 would need a seventh digit and is refused.
        if (folder.empty() || passkey > 999999) {
            error = "the report entry of " + device.UUIDString() + " needs a folder and a six-digit passkey";
            return false;
        }
        // A report watch always pairs by passkey entry, whatever its "pairing" entry says. The
        // same number goes into both fields, so the one reportPasskey hands out is the one the
        // phone's answer is judged against.
        script->pairing.type = RVPairingType::PasskeyEntry;
        script->pairing.passkey = static_cast<uint32_t>(passkey);
        script->pairing.expectedPasskey = static_cast<uint32_t>(passkey);
    }
    Peer peer{std::move(*script)};
    // Copies only the fields that the entry has, which lets magicCode tell a missing one and use
    // its fallback.
    for (const char* k : {"PairingVersion", "Material", "Size"})
        if (entry.contains(KQValue(k))) peer.codeFields.set(k, entry[k]);
    peer.reportFolder = folder;
    peers_.push_back(std::move(peer));
    return true;
}

// Identifiers are compared as text, so a request must spell them exactly as UUIDString does.
// addWatch does not look for duplicates; the first match wins.
WatchRadio::Peer* WatchRadio::find(const std::string& identifier) {
    for (auto& p : peers_)
        if (p.script.identifier.UUIDString() == identifier) return &p;
    return nullptr;
}

// One-way messages (unpairing, pipe traffic, central results) return nothing, even when their peer
// or pipe is unknown. Other requests get a reply that carries back their "rid", so the sender can
// match it.
std::optional<KQDictionary> WatchRadio::handle(const KQDictionary& request) {
    const std::string op = request["op"].stringValue();
    KQDictionary reply{{"op", "reply"}, {"rid", request["rid"]}};
    if (op == "radioUnpair") {
        if (Peer* peer = find(request["peer"].stringValue())) {
            peer->paired = false;
            // Counts the phone's requests, including one for a peer that was not paired.
            ++peer->phoneUnpairs;
            KQLogDefault(radioLog(), "The phone unpaired %{public}s", request["peer"].stringValue().c_str());
        }
        return std::nullopt;
    }
    if (op == "radioPipeWrite" || op == "radioPipeClosed") {
        auto it = pipes_.find(request["pipe"].integerValue());
        if (it == pipes_.end()) return std::nullopt;
        // The close is applied before the data is looked at, so bytes in a close message are
        // dropped, like writes to a pipe closed earlier. The entry stays, and pipes() can still
        // show what arrived.
        if (op == "radioPipeClosed") it->second.open = false;
        const KQData data = request["data"].dataValue();
        if (it->second.open) it->second.received.insert(it->second.received.end(), data.begin(), data.end());
        return std::nullopt;
    }
    if (op == "radioCentralResult") {
        if (Peer* peer = find(request["peer"].stringValue()))
            peer->centralResults.add(KQDictionary{{"characteristic", request["characteristic"]},
                                                  {"att", request["att"]},
                                                  {"value", request["value"]}});
        return std::nullopt;
    }
    if (op == "radioHello") {
        KQArray list;
        for (const auto& p : peers_) {
            // A bond outlives the phone process that made it, as a stack's stored keys do.
            KQDictionary d = kq::detail::rvPeerToDictionary(p.script);
            d.set("paired", p.paired);
            // The report passkey is for the user's eyes: the phone's radio never hears it.
            if (!p.reportFolder.empty()) {
                KQDictionary pairing = d["pairing"].dictionaryValue();
                pairing.remove("passkey");
                d.set("pairing", pairing);
            }
            list.add(d);
        }
        reply.set("peers", list);
        return reply;
    }
    Peer* peer = find(request["peer"].stringValue());
    if (op == "radioAtt") {
        const uint64_t s = request["service"].unsignedValue(), c = request["characteristic"].unsignedValue();
        // Service and characteristic are positions in the script's lists, not UUIDs, and the
        // service is checked first because it indexes the second list. With one service of two
        // characteristics, 0/1 is found, while 0/2 and 1/0 get the error.
        if (!peer || s >= peer->script.gatt.size() || c >= peer->script.gatt[s].characteristics.size()) {
            reply.set("att", RVATTErrorAttributeNotFound);
            return reply;
        }
        auto result = kq::detail::rvRunScriptedAtt(peer->script.gatt[s].characteristics[c], request["read"].boolValue(),
                                                   request["data"].dataValue());
        reply.set("att", result.att);
        reply.set("value", result.value);
        return reply;
    }
    if (op == "radioPair") {
        KQErrorRef error;
        auto type = RVPairingTypeFromInteger(request["type"].integerValue());
        // An unknown peer or pairing type is refused without counting an attempt or changing a
        // bond.
        if (!peer || !type) {
            error = kq::detail::rvError(RVInternalErrorDomain, RVInternalErrorAuthenticationFailed, "Pairing failed");
        } else {
            ++peer->attempts;
            error = kq::detail::rvJudgePairingAnswer(peer->script.pairing, *type, request["accept"].boolValue(),
                                                     request["passkey"], request["oobKey"]);
            // A refused attempt also clears a bond made earlier. The report starts only after
            // acceptance, and its events are queued before this reply is returned.
            peer->paired = !error;
            if (!error && !peer->reportFolder.empty()) streamReport(*peer);
        }
        // The key itself never reaches the log.
        KQLogDefault(radioLog(), "Pairing answer for %{public}s: %{public}s", request["peer"].stringValue().c_str(),
                     error ? "refused" : "accepted");
        // Acceptance is shown by the absence of the two error keys.
        if (error) {
            reply.set("errorDomain", error->domain());
            reply.set("errorCode", error->code());
        }
        return reply;
    }
    reply.set("error", "unknown request");
    return reply;
}

// Validates first, so a request that returns nothing has changed nothing. Only "unpaired" alters
// the peer: it drops the bond but leaves phoneUnpairs alone, as that counts what the phone did.
std::optional<KQDictionary> WatchRadio::event(const KQDictionary& request) {
    Peer* peer = find(request["peer"].stringValue());
    const std::string kind = request["event"].stringValue();
    static const char* const kKinds[] = {"linkDrop", "unpaired", "disappear", "appear", "rssi", "requestPairing"};
    if (!peer || std::find(std::begin(kKinds), std::end(kKinds), kind) == std::end(kKinds)) return std::nullopt;
    if (kind == "rssi" && !request["rssi"].isNumber()) return std::nullopt;
    if (kind == "unpaired") peer->paired = false;
    KQDictionary event{{"op", "radioEvent"}, {"peer", peer->script.identifier.UUIDString()}, {"event", kind}};
    if (kind == "rssi") event.set("rssi", request["rssi"].integerValue());
    return event;
}

// Nothing comes back for a watch without a report folder, even if its script sets a passkey.
std::optional<uint32_t> WatchRadio::reportPasskey(const std::string& identifier) const {
    for (const auto& p : peers_)
        if (p.script.identifier.UUIDString() == identifier && !p.reportFolder.empty()) return p.script.pairing.passkey;
    return std::nullopt;
}

// The report: the folder's zip on a pipe of its own, in blocks, then the end of the watch's output.
void WatchRadio::streamReport(const Peer& peer) {
    std::string why;
    // Zipping comes before the pipe is made, so a failure leaves no pipe and no queued events; the
    // pairing itself still stands.
    auto zip = KQZipArchive::zippedDataForPath(peer.reportFolder, &why);
    if (!zip) {
        KQLogError(radioLog(), "Could not zip the report folder: %{public}s", why.c_str());
        return;
    }
    const int64_t pipe = nextPipe_++;
    Pipe& made = pipes_[pipe];
    made.peer = peer.script.identifier.UUIDString();
    made.endpoint = "snagbookReporterEndpoint";
    // The events must stay in this order: the open event introduces the pipe number that the data
    // and end events refer to.
    events_.push_back({{"op", "radioEvent"}, {"event", "pipeOpen"}, {"peer", made.peer}, {"endpoint", made.endpoint},
                       {"pipe", pipe}});
    constexpr size_t kBlock = 4096;
    for (size_t at = 0; at < zip->size(); at += kBlock) {
        // The last block is cut to what remains: 10000 bytes go out as 4096, 4096 and 1808.
        const size_t end = std::min(zip->size(), at + kBlock);
        events_.push_back({{"op", "radioEvent"}, {"event", "pipeData"}, {"peer", made.peer}, {"pipe", pipe},
                           {"data", KQData(zip->begin() + at, zip->begin() + end)}});
    }
    // This ends the watch's output only. The pipe's open flag is left as it is, so bytes the phone
    // writes afterwards are still collected until it closes the pipe.
    events_.push_back({{"op", "radioEvent"}, {"event", "pipeEnd"}, {"peer", made.peer}, {"pipe", pipe}});
    KQLogDefault(radioLog(), "Streaming a report of %llu bytes", static_cast<unsigned long long>(zip->size()));
}

// Returns the event meant for the phone, or nothing when the request is refused. Only opening
// fills answer, with the new pipe's number, which later sends and closes must name.
std::optional<KQDictionary> WatchRadio::pipeControl(const std::string& op, const KQDictionary& request,
                                                    KQDictionary& answer) {
    if (op == "radioPipeOpen") {
        Peer* peer = find(request["peer"].stringValue());
        const std::string endpoint = request["endpoint"].stringValue();
        if (!peer || endpoint.empty()) return std::nullopt;
        const int64_t pipe = nextPipe_++;
        Pipe& made = pipes_[pipe];
        made.peer = peer->script.identifier.UUIDString();
        made.endpoint = endpoint;
        answer.set("pipe", pipe);
        return KQDictionary{{"op", "radioEvent"}, {"event", "pipeOpen"}, {"peer", pipes_[pipe].peer},
                            {"endpoint", endpoint}, {"pipe", pipe}};
    }
    auto it = pipes_.find(request["pipe"].integerValue());
    // A closed pipe is refused like an unknown one, so a second close produces no second event.
    if (it == pipes_.end() || !it->second.open) return std::nullopt;
    KQDictionary event{{"op", "radioEvent"}, {"peer", it->second.peer}, {"pipe", it->first}};
    if (op == "radioPipeSend") {
        event.set("event", "pipeData");
        event.set("data", request["data"].dataValue());
    } else if (op == "radioPipeClose") {
        it->second.open = false;
        event.set("event", "pipeClose");
    } else {
        return std::nullopt;
    }
    return event;
}

// Maps an action of the watch as central to the event name the phone's radio gets. Outcomes come
// back separately, as "radioCentralResult" messages that handle adds to the peer.
std::optional<KQDictionary> WatchRadio::central(const KQDictionary& request) {
    Peer* peer = find(request["peer"].stringValue());
    const std::string action = request["action"].stringValue();
    static const std::pair<const char*, const char*> kActions[] = {
        {"connect", "centralConnect"}, {"disconnect", "centralDisconnect"}, {"read", "centralRead"},
        {"write", "centralWrite"},     {"subscribe", "centralSubscribe"},   {"unsubscribe", "centralUnsubscribe"},
        {"pair", "centralRequestPairing"}};
    auto known = std::find_if(std::begin(kActions), std::end(kActions), [&](const auto& a) { return action == a.first; });
    if (!peer || known == std::end(kActions)) return std::nullopt;
    // The new key replaces the expected one for later pairing answers, with whichever action it
    // came. An empty key refuses the whole request and keeps the old one.
    if (request.contains("oobKey")) {
        const KQData key = request["oobKey"].dataValue();
        if (key.empty()) return std::nullopt;
        peer->script.pairing.expectedOOBKey = key;
    }
    KQDictionary event{{"op", "radioEvent"}, {"peer", peer->script.identifier.UUIDString()}, {"event", known->second}};
    if (request.contains("characteristic")) event.set("characteristic", request["characteristic"].stringValue());
    if (request.contains("data")) event.set("data", request["data"].dataValue());
    return event;
}

// Lists closed pipes too, so received bytes can be checked after the end.
KQArray WatchRadio::pipes() const {
    KQArray out;
    for (const auto& [pipe, p] : pipes_)
        out.add(KQDictionary{{"pipe", pipe}, {"peer", p.peer}, {"endpoint", p.endpoint}, {"open", p.open},
                             {"received", p.received}});
    return out;
}

KQArray WatchRadio::status() const {
    KQArray out;
    for (const auto& p : peers_)
        out.add(KQDictionary{{"peer", p.script.identifier.UUIDString()},
                             {"name", p.script.name},
                             {"paired", p.paired},
                             {"pairingAttempts", p.attempts},
                             {"phoneUnpairs", p.phoneUnpairs},
                             {"centralResults", p.centralResults}});
    return out;
}

// addWatch gives every peer a key, so an empty result means that the peer is unknown.
std::optional<KQData> WatchRadio::pairingKey(const std::string& peer) const {
    for (const auto& p : peers_)
        if (p.script.identifier.UUIDString() == peer) return p.script.pairing.expectedOOBKey;
    return std::nullopt;
}

std::optional<std::string> WatchRadio::magicCode(const std::string& peer, const std::string& osVersion) const {
    for (const auto& p : peers_) {
        if (p.script.identifier.UUIDString() != peer) continue;
        const std::string hex = KQDataHexString(p.script.pairing.expectedOOBKey.value_or(KQData{}));
        // A field that is missing or not a number takes the fallback: without "PairingVersion" the
        // code carries "11".
        auto number = [&](const char* key, int64_t fallback) {
            const KQValue v = p.codeFields.get(KQValue(key));
            return std::to_string(v.isNumber() ? v.intValue() : fallback);
        };
        // The fields are positional, so their order matters. The hex text is the key that pairing
        // answers are judged against, and it follows any change made through central.
        return QDRZizaziMagicCodeString(
            {"1", number("PairingVersion", 11), p.script.name, hex, number("Material", 0), number("Size", 0), osVersion});
    }
    return std::nullopt;
}

}  // namespace kq::watchsim
