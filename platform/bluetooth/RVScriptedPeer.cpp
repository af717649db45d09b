/*
 * Turns a scripted watch peer into a dictionary and back, and plays the peer's side of pairing
 * answers and attribute operations. Handlers, delays, the pairing outcome and the expected keys
 * are not written out, so a peer read back has their defaults. Nothing here takes the radio lock;
 * a caller that shares a peer or characteristic between threads has to guard it.
 */
#include "platform/bluetooth/RVScriptedPeer.h"

#include "platform/bluetooth/RVRadio.h"

namespace kq::detail {
namespace {

KQArray uuidStrings(const std::vector<KQUUID>& ids) {
    KQArray out;
    for (const auto& id : ids) out.add(id.UUIDString());
    return out;
}

// Strings that do not parse as a UUID are dropped, so the result can be shorter than the input.
std::vector<KQUUID> uuidsOf(const KQValue& value) {
    std::vector<KQUUID> out;
    for (const auto& v : value.arrayValue())
        if (auto id = KQUUID::initWithUUIDString(v.stringValue())) out.push_back(*id);
    return out;
}

}  // namespace

KQDictionary rvPeerToDictionary(const RVTestPeer& peer) {
    KQArray gatt;
    for (const auto& service : peer.gatt) {
        KQArray characteristics;
        for (const auto& c : service.characteristics)
            characteristics.add(KQDictionary{{"uuid", c.uuid.UUIDString()},
                                             {"properties", static_cast<int64_t>(c.properties)},
                                             {"value", c.value}});
        gatt.add(KQDictionary{{"uuid", service.uuid.UUIDString()}, {"characteristics", characteristics}});
    }
    // The expected keys stay with the watch: the phone learns only the type.
    KQDictionary pairing{{"type", static_cast<int64_t>(peer.pairing.type)}};
    // Left out when unset, so that the reader's passkey stays empty instead of turning into a
    // number.
    if (peer.pairing.passkey) pairing.set("passkey", static_cast<int64_t>(*peer.pairing.passkey));
    return KQDictionary{{"identifier", peer.identifier.UUIDString()},
                        {"name", peer.name},
                        {"services", uuidStrings(peer.services)},
                        {"extras", peer.advertisementExtras},
                        {"rssi", peer.rssi},
                        {"interval", peer.interval},
                        {"gatt", gatt},
                        {"pairing", pairing}};
}

std::optional<RVTestPeer> rvPeerFromDictionary(const KQDictionary& dict) {
    auto id = KQUUID::initWithUUIDString(dict["identifier"].stringValue());
    if (!id) return std::nullopt;
    RVTestPeer peer;
    peer.identifier = *id;
    peer.name = dict["name"].stringValue();
    peer.services = uuidsOf(dict["services"]);
    peer.advertisementExtras = dict["extras"].dictionaryValue();
    if (dict["rssi"].isNumber()) peer.rssi = dict["rssi"].integerValue();
    // An interval of zero or less is ignored and the default of 0.1 seconds stays.
    if (dict["interval"].isNumber() && dict["interval"].doubleValue() > 0) peer.interval = dict["interval"].doubleValue();
    for (const auto& s : dict["gatt"].arrayValue()) {
        const KQDictionary sd = s.dictionaryValue();
        auto sid = KQUUID::initWithUUIDString(sd["uuid"].stringValue());
        // A service with a bad uuid is dropped with all its characteristics; a bad characteristic
        // below costs only itself.
        if (!sid) continue;
        RVTestService service{*sid, {}};
        for (const auto& c : sd["characteristics"].arrayValue()) {
            const KQDictionary cd = c.dictionaryValue();
            auto cid = KQUUID::initWithUUIDString(cd["uuid"].stringValue());
            if (!cid) continue;
            RVTestCharacteristic ch;
            ch.uuid = *cid;
            if (cd["properties"].isNumber()) ch.properties = static_cast<uint32_t>(cd["properties"].unsignedValue());
            ch.value = cd["value"].dataValue();
            service.characteristics.push_back(std::move(ch));
        }
        peer.gatt.push_back(std::move(service));
    }
    const KQDictionary pd = dict["pairing"].dictionaryValue();
    if (auto type = RVPairingTypeFromInteger(pd["type"].integerValue())) peer.pairing.type = *type;
    if (pd["passkey"].isNumber()) peer.pairing.passkey = static_cast<uint32_t>(pd["passkey"].unsignedValue());
    return peer;
}

// A refusal is checked before the keys: with an expected passkey of 42, an accepted 41 gives
// AuthenticationFailed, but a refused 41 gives PairingRejected. The scripted failure comes last,
// and every other outcome returns null, leaving the caller to act on it. The script's
// answerHandler is not consulted here.
KQErrorRef rvJudgePairingAnswer(const RVTestPairing& script, RVPairingType type, bool accept, const KQValue& passkey,
                                const KQValue& oobKey) {
    bool keyOK = type == script.type;
    if (type == RVPairingType::OutOfBand) {
        const KQData key = oobKey.dataValue();
        // An out-of-band answer needs a non-empty key even when the script expects no particular
        // one.
        keyOK = keyOK && !key.empty() && (!script.expectedOOBKey || key == *script.expectedOOBKey);
    } else if (script.expectedPasskey) {
        // Applies to every other pairing type once an expected passkey is set; without one the
        // passkey is not looked at.
        keyOK = keyOK && passkey.isNumber() && passkey.unsignedValue() == *script.expectedPasskey;
    }
    if (!accept) return rvError(RVInternalErrorDomain, RVInternalErrorPairingRejected, "Pairing was rejected");
    if (!keyOK) return rvError(RVInternalErrorDomain, RVInternalErrorAuthenticationFailed, "Pairing failed");
    if (script.outcome == RVTestPairingOutcome::Fail)
        return script.failError ? script.failError
                                : rvError(RVInternalErrorDomain, RVInternalErrorAuthenticationFailed, "Pairing failed");
    return nullptr;
}

// Reads and writes choose their handler separately: with only a readHandler set, a write still
// replaces the value, but reads keep answering from the handler.
RVScriptedAtt rvPrepareScriptedAtt(RVTestCharacteristic& characteristic, bool isRead, const KQData& data) {
    RVScriptedAtt att;
    if (isRead) {
        if (characteristic.readHandler) att.handler = characteristic.readHandler;
        else att.result.value = characteristic.value;
    } else if (characteristic.writeHandler) {
        // Handler and data are captured by copy, so the operation can run after the lock is
        // released and the characteristic has changed or gone.
        att.handler = [handler = characteristic.writeHandler, data] { return handler(data); };
    } else {
        characteristic.value = data;
    }
    return att;
}

}  // namespace kq::detail
