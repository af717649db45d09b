/*
 * Makes pairing errors from numeric codes and reads codes back out of recorded values. The number
 * is what travels between daemon and client; the name only goes into the description, so an
 * unnamed code still yields a usable error.
 */
#include "platform/kits/registry/VXPairingError.h"

#include <array>
#include <string>

namespace {
// Code 17 and 20 were never given a name.
constexpr std::array<const char*, 37> kCodeNames = {
    "qipcError", "alreadyPairedError", "multiplePairError", "notInIdleStateError", "unknownDeviceError",
    "internalError", "connectTimeoutError", "btPairError", "lostQIPCError", "btTurnedOffError",
    "pairRequestTimeoutError", "restartedError", "btPairTimeoutError", "qlxConnectTimeoutError", "ipsTimeoutError",
    "qlxUnpairRequestError", "qipcPairUnpairRequestError", nullptr, "daemonEnableError", "pairingAborted",
    nullptr, "busyPairingOrUnpairing", "initialPropertySendFailure", "bluetoothUnpairTimeout",
    "trovikStateChangeRequestFailedToSend", "companionVersionTooOldForTrovik", "pairingClientTerminated",
    "diskFullError", "badPINError", "abortPairingUserRequested", "restriction", "passcodeEntryTimeout",
    "bluetoothDiscoveryTimeout", "qlxLocalPairingAPIFailure", "switchFailedDueToActiveAssertion",
    "configureStateRequestedDevicesNotCompatible", "pairedDeviceNotCompatibleWithQuickSwitch",
};
}  // namespace

std::string VXPairingErrorCodeName(int64_t code) {
    // The range is checked before the cast and the lookup, so a negative code never becomes a huge
    // index; the null check catches the gaps. Code 5 gives "internalError", 17 gives
    // "missingError17" and 40 gives "missingError40".
    if (code >= 0 && code < static_cast<int64_t>(kCodeNames.size()) && kCodeNames[static_cast<size_t>(code)]) {
        return kCodeNames[static_cast<size_t>(code)];
    }
    return "missingError" + std::to_string(code);
}

KQErrorRef vxGetPairingError(int64_t code) {
    std::string description = "Pairing failed: " + VXPairingErrorCodeName(code);
    return KQError::make(VXPairingErrorDomain, code, {{KQLocalizedDescriptionKey, description}});
}

int64_t VXPairingErrorCode(const KQValue& value) {
    // A bare number is taken as it is; otherwise the value must hold an error object. An empty
    // value or another type gives 0, which _queue_comparePairing reads as no error.
    if (value.isNumber()) return value.integerValue();
    auto error = value.objectAs<KQError>();
    return error ? error->code() : 0;
}
