#include "registry/store/VXAggregateReporter.h"

#include "platform/core/KQFormat.h"
#include "platform/core/KQURL.h"
#include "platform/core/KQValue.h"
#include "platform/diagnostics/KQAggregateCounters.h"

#include <map>

namespace kq::detail {
namespace {

const std::map<int64_t, const char*>& pairingErrorNames() {
    static const std::map<int64_t, const char*> names{
        {0, "qipcError"},
        {1, "alreadyPairedError"},
        {2, "multiplePairError"},
        {3, "notInIdleStateError"},
        {4, "unknownDeviceError"},
        {5, "internalError"},
        {6, "connectTimeoutError"},
        {7, "btPairError"},
        {8, "lostQIPCError"},
        {9, "btTurnedOffError"},
        {10, "pairRequestTimeoutError"},
        {11, "restartedError"},
        {12, "btPairTimeoutError"},
        {13, "qlxConnectTimeoutError"},
        {14, "ipsTimeoutError"},
        {15, "qlxUnpairRequestError"},
        {16, "qipcPairUnpairRequestError"},
        {18, "daemonEnableError"},
        {19, "pairingAborted"},
        {21, "busyPairingOrUnpairing"},
        {22, "initialPropertySendFailure"},
        {23, "bluetoothUnpairTimeout"},
        {24, "trovikStateChangeRequestFailedToSend"},
        {25, "companionVersionTooOldForTrovik"},
        {26, "pairingClientTerminated"},
        {27, "diskFullError"},
        {28, "badPINError"},
        {29, "abortPairingUserRequested"},
        {30, "restriction"},
        {31, "passcodeEntryTimeout"},
        {32, "bluetoothDiscoveryTimeout"},
        {33, "qlxLocalPairingAPIFailure"},
        {34, "switchFailedDueToActiveAssertion"},
        {35, "configureStateRequestedDevicesNotCompatible"},
        {36, "pairedDeviceNotCompatibleWithQuickSwitch"},
    };
    return names;
}

const std::map<uint64_t, const char*>& unpairReasonNames() {
    static const std::map<uint64_t, const char*> names{
        {1, "unpairReasonBluetooth"},
        {2, "unpairReasonOther"},
        {3, "unpairReasonRestoredFromBackup"},
    };
    return names;
}

KQValue optionalText(const std::optional<std::string>& text) { return text ? KQValue(*text) : KQValue(); }

}  // namespace
}  // namespace kq::detail

std::string VXAggregateReporter::errorName(int64_t code) {
    const auto& names = kq::detail::pairingErrorNames();
    auto found = names.find(code);
    return found != names.end() ? std::string(found->second) : KQFormat("missingError%ld", static_cast<long>(code));
}

std::string VXAggregateReporter::unpairReasonName(uint64_t reason) {
    const auto& names = kq::detail::unpairReasonNames();
    auto found = names.find(reason);
    return found != names.end() ? std::string(found->second)
                                : KQFormat("missingUnpairReason%ld", static_cast<long>(reason));
}

void VXAggregateReporter::incrementCounter(const std::string& key) {
    KQAggregateCounters::incrementValue("com.orvane.bluetoothregistry." + key);
}

void VXAggregateReporter::reportError(int64_t code) { incrementCounter(errorName(code)); }

void VXAggregateReporter::reportUnpairReason(uint64_t reason) { incrementCounter(unpairReasonName(reason)); }

void VXAggregateReporter::reportRemoteErrorWithReason(int64_t code, const std::optional<std::string>& reason) {
    incrementCounter(KQFormat("remoteUnpair.%@.%@", errorName(code), kq::detail::optionalText(reason)));
}

void VXAggregateReporter::reportAbortPairingClientReason(const std::string& clientPath,
                                                         const std::optional<std::string>& reason) {
    incrementCounter(KQFormat("pairingAborted.%@.%@", KQURL::fileURLWithPath(clientPath).lastPathComponent(),
                              kq::detail::optionalText(reason)));
}

void VXAggregateReporter::reportQIPCReconnectSuccess() { incrementCounter("qipcReconnectSuccess"); }

void VXAggregateReporter::reportPairingSuccess() { incrementCounter("pairSuccess"); }

void VXAggregateReporter::reportPairingFailureWithReportString(const std::optional<std::string>& reportString) {
    incrementCounter("pairFailure");
    if (reportString) incrementCounter(*reportString);
}
