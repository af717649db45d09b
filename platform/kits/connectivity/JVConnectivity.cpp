/*
 * Turns connectivity error codes into errors with text, and moves message requests, responses and
 * session state through a keyed coder. The base message writes and reads the fields both message
 * kinds share; each kind calls it first and then handles its own keys. Encoding and decoding meet
 * only in the key strings, so a renamed or added key has to change on both sides together.
 * Optional strings are stored by leaving the key out when there is no value.
 */
#include "platform/kits/connectivity/JVConnectivity.h"

#include "platform/core/KQFormat.h"

// The three concrete records are registered, while JVMessage is not: it has no initWithCoder of
// its own and is built only as part of a subclass.
KQ_REGISTER_SECURE_CODING(JVMessageRequest)
KQ_REGISTER_SECURE_CODING(JVMessageResponse)
KQ_REGISTER_SECURE_CODING(JVSessionState)

namespace {

// Gives text for any number, since codes can come from the other side and need not be in the enum:
// 7009 gives the "not reachable" sentence, 7002 falls to the default and gives "Connectivity error
// 7002."
std::string textForCode(int64_t code) {
    switch (code) {
        case JVErrorCodeGenericError: return "The operation could not be completed.";
        case JVErrorCodeDeviceNotReachable: return "The paired watch is not reachable.";
        case JVErrorCodeFileNotReadable: return "The file could not be read.";
        case JVErrorCodeWrongPairing: return "The session is not for the active watch.";
        case JVErrorCodePayloadTooLarge: return "The payload is too large.";
        case JVErrorCodeTransferTimedOut: return "The transfer timed out.";
        default: return KQFormat("Connectivity error %lld.", static_cast<long long>(code));
    }
}

// No value writes no key at all, whereas an empty string is written, so the two stay distinct
// after decoding.
void encodeOptionalString(KQCoder& coder, const std::optional<std::string>& value, std::string_view key) {
    if (value) coder.encodeObjectForKey(KQValue(*value), key);
}

// Counterpart of encodeOptionalString: whatever does not come back as a string reads as no value
// rather than as an empty one.
std::optional<std::string> decodeOptionalString(KQCoder& coder, std::string_view key) {
    KQValue v = coder.decodeObjectOfClassesForKey({KQValueClasses::string()}, key);
    return v.isString() ? std::optional<std::string>(v.stringValue()) : std::nullopt;
}

}  // namespace

KQErrorRef jvErrorWithCode(int64_t code) {
    return KQError::make(JVErrorDomain, code, {{KQLocalizedDescriptionKey, textForCode(code)}});
}

// Zero stands for success and becomes a null error, so callers can test the pointer. Any other
// number yields an error, even one the enum lacks.
KQErrorRef jvErrorFromReceivedCode(int64_t code) { return code == 0 ? nullptr : jvErrorWithCode(code); }

void JVMessage::encodeWithCoder(KQCoder& coder) const {
    coder.encodeObjectForKey(KQValue(identifier), "identifier");
    encodeOptionalString(coder, pairingID, "pairingID");
    coder.encodeObjectForKey(KQValue(data), "data");
    coder.encodeBoolForKey(isDictionaryMessage, "isDictionaryMessage");
}

// Fills an object that already exists, so a subclass's initWithCoder creates itself first, calls
// this, and then reads its own keys. The keys must match those in JVMessage::encodeWithCoder.
void JVMessage::decodeBase(KQCoder& coder) {
    identifier = coder.decodeObjectOfClassesForKey({KQValueClasses::string()}, "identifier").stringValue();
    pairingID = decodeOptionalString(coder, "pairingID");
    data = coder.decodeObjectOfClassesForKey({KQValueClasses::data()}, "data").dataValue();
    isDictionaryMessage = coder.decodeBoolForKey("isDictionaryMessage");
}

// Sizes only: the content is the app's.
std::string JVMessage::description() const {
    return KQFormat("<%@: identifier: %@, pairingID: %@, size: %tu%@>", className(), identifier,
                    pairingID.value_or("(null)"), data.size(), std::string(isDictionaryMessage ? ", dictionary" : ""));
}

std::shared_ptr<JVMessageRequest> JVMessageRequest::init() {
    // Uses plain new because the constructor is protected and std::make_shared could not reach it.
    return std::shared_ptr<JVMessageRequest>(new JVMessageRequest());
}

std::shared_ptr<JVMessageRequest> JVMessageRequest::initWithCoder(KQCoder& coder) {
    auto request = init();
    request->decodeBase(coder);
    request->expectsResponse = coder.decodeBoolForKey("expectsResponse");
    return request;
}

// The base call must stay: without it the identifier, pairing and data would be lost and only the
// flag would travel.
void JVMessageRequest::encodeWithCoder(KQCoder& coder) const {
    JVMessage::encodeWithCoder(coder);
    coder.encodeBoolForKey(expectsResponse, "expectsResponse");
}

std::shared_ptr<JVMessageResponse> JVMessageResponse::init() {
    return std::shared_ptr<JVMessageResponse>(new JVMessageResponse());
}

std::shared_ptr<JVMessageResponse> JVMessageResponse::initWithCoder(KQCoder& coder) {
    auto response = init();
    response->decodeBase(coder);
    // The presence of "errorCode" alone decides whether there is an error, so a stored code of 0
    // still decodes to an error object. Without the key, error stays null.
    if (coder.containsValueForKey("errorCode")) {
        KQValue domain = coder.decodeObjectOfClassesForKey({KQValueClasses::string()}, "errorDomain");
        const int64_t code = coder.decodeInt64ForKey("errorCode");
        // The text does not travel and is rebuilt here. With the framework's own domain, or none
        // readable, code 7015 gets "The payload is too large." again; a foreign domain keeps its
        // domain and code but gets no description from this table.
        response->error = domain.isString() && domain.stringValue() != JVErrorDomain
                              ? KQError::make(domain.stringValue(), code)
                              : jvErrorWithCode(code);
    }
    return response;
}

void JVMessageResponse::encodeWithCoder(KQCoder& coder) const {
    JVMessage::encodeWithCoder(coder);
    // Writes neither key when there is no error, which is how the decoder recognises a successful
    // response.
    if (!error) return;
    coder.encodeObjectForKey(KQValue(error->domain()), "errorDomain");
    coder.encodeInt64ForKey(error->code(), "errorCode");
}

// Takes the strings and the list by value and moves them in, so a caller that passes temporaries
// pays for no extra copy.
std::shared_ptr<JVSessionState>
JVSessionState::initWithReachablePairedAppInstalledComplicationEnabledRemainingComplicationUserInfoTransfersActivePairingIDPairedDevicesPairingIDsAppInstallationID(
    bool reachable, bool paired, bool appInstalled, bool complicationEnabled, int64_t remaining,
    std::optional<std::string> activePairingID, std::vector<std::string> pairedDevicesPairingIDs,
    std::optional<std::string> appInstallationID) {
    auto state = std::shared_ptr<JVSessionState>(new JVSessionState());
    state->reachable = reachable;
    state->paired = paired;
    state->appInstalled = appInstalled;
    state->complicationEnabled = complicationEnabled;
    state->remainingComplicationUserInfoTransfers = remaining;
    state->activePairingID = std::move(activePairingID);
    state->pairedDevicesPairingIDs = std::move(pairedDevicesPairingIDs);
    state->appInstallationID = std::move(appInstallationID);
    return state;
}

// Every field read here has a line in encodeWithCoder and in isEqual; a new field needs all three,
// or it is dropped in transit or ignored in comparisons.
std::shared_ptr<JVSessionState> JVSessionState::initWithCoder(KQCoder& coder) {
    auto state = std::shared_ptr<JVSessionState>(new JVSessionState());
    state->reachable = coder.decodeBoolForKey("reachable");
    state->paired = coder.decodeBoolForKey("paired");
    state->appInstalled = coder.decodeBoolForKey("appInstalled");
    state->complicationEnabled = coder.decodeBoolForKey("complicationEnabled");
    state->remainingComplicationUserInfoTransfers = coder.decodeInt64ForKey("remainingComplicationUserInfoTransfers");
    state->activePairingID = decodeOptionalString(coder, "activePairingID");
    // Both the array and the string class are listed, because the array's elements are decoded
    // under the same allowed set.
    KQValue ids = coder.decodeObjectOfClassesForKey({KQValueClasses::array(), KQValueClasses::string()},
                                                    "pairedDevicesPairingIDs");
    // Entries that are not strings are skipped instead of failing the whole state. Order and
    // duplicates are kept.
    for (const KQValue& id : ids.arrayValue())
        if (id.isString()) state->pairedDevicesPairingIDs.push_back(id.stringValue());
    state->appInstallationID = decodeOptionalString(coder, "appInstallationID");
    return state;
}

void JVSessionState::encodeWithCoder(KQCoder& coder) const {
    coder.encodeBoolForKey(reachable, "reachable");
    coder.encodeBoolForKey(paired, "paired");
    coder.encodeBoolForKey(appInstalled, "appInstalled");
    coder.encodeBoolForKey(complicationEnabled, "complicationEnabled");
    coder.encodeInt64ForKey(remainingComplicationUserInfoTransfers, "remainingComplicationUserInfoTransfers");
    encodeOptionalString(coder, activePairingID, "activePairingID");
    // Unlike the optional strings, the list is written even when empty, as an empty array.
    KQArray ids;
    for (const auto& id : pairedDevicesPairingIDs) ids.add(KQValue(id));
    coder.encodeObjectForKey(KQValue(ids), "pairedDevicesPairingIDs");
    encodeOptionalString(coder, appInstallationID, "appInstallationID");
}

// An object of another type fails the cast and compares unequal. The paired list is compared in
// order, so {A, B} differs from {B, A}, and a missing activePairingID differs from an empty one.
bool JVSessionState::isEqual(const KQObject& other) const {
    auto* o = dynamic_cast<const JVSessionState*>(&other);
    return o && o->reachable == reachable && o->paired == paired && o->appInstalled == appInstalled &&
           o->complicationEnabled == complicationEnabled &&
           o->remainingComplicationUserInfoTransfers == remainingComplicationUserInfoTransfers &&
           o->activePairingID == activePairingID && o->pairedDevicesPairingIDs == pairedDevicesPairingIDs &&
           o->appInstallationID == appInstallationID;
}

// Shows the number of paired devices instead of their identifiers, and leaves appInstallationID
// out; two unequal states can therefore print the same text.
std::string JVSessionState::description() const {
    return KQFormat("<JVSessionState reachable: %d, paired: %d, appInstalled: %d, complicationEnabled: %d, "
                    "remaining: %lld, activePairingID: %@, paired devices: %tu>",
                    int(reachable), int(paired), int(appInstalled), int(complicationEnabled),
                    static_cast<long long>(remainingComplicationUserInfoTransfers), activePairingID.value_or("(null)"),
                    pairedDevicesPairingIDs.size());
}
