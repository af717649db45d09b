#include "registry/store/VXPairingReport.h"

#include "platform/core/KQFormat.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "registry/store/VXAggregateReporter.h"

#include <map>
#include <utility>

KQ_REGISTER_SECURE_CODING(VXPairingReport)

namespace kq::detail {
namespace {

struct SubreasonEntry {
    const char* name;
    uint32_t reason;
};

const std::map<uint32_t, const char*>& reasonNames() {
    static const std::map<uint32_t, const char*> names{
        {0, "VXPairingReportReasonSuccessOrUserAbort"}, {1, "VXPairingReportReasonInitialTimeout"},
        {2, "VXPairingReportReasonMessageSendFailure"}, {4, "VXPairingReportReasonCrashWriteFailure"},
        {5, "VXPairingReportReasonNonuserAbort"},       {200, "VXPairingReportReasonOther"},
    };
    return names;
}

const std::map<uint32_t, SubreasonEntry>& subreasons() {
    static const std::map<uint32_t, SubreasonEntry> table{
        {0, {"VXPairingReportSubreasonSuccess", 0}},
        {1, {"VXPairingReportSubreasonCompanionUserAbort", 0}},
        {2, {"VXPairingReportSubreasonTrovikUserAbort", 0}},
        {3, {"VXPairingReportSubreasonZizaziResigned", 0}},
        {4, {"VXPairingReportSubreasonSetupResigned", 0}},
        {5, {"VXPairingReportSubreasonCompanionBluetoothTurnedOff", 0}},
        {6, {"VXPairingReportSubreasonCompanionVersionOld", 0}},
        {7, {"VXPairingReportSubreasonSoftwareUpdateAbort", 0}},
        {8, {"VXPairingReportSubreasonManagedConfigRestriction", 0}},
        {9, {"VXPairingReportSubreasonTrovikTroubleConnectingAbort", 0}},
        {10, {"VXPairingReportSubreasonCompanionTroubleConnectingAbort", 0}},
        {11, {"VXPairingReportSubreasonBrisvelMissingInfo", 5}},
        {12, {"VXPairingReportSubreasonBrisvelKeyStorage", 5}},
        {13, {"VXPairingReportSubreasonBrisvelKeyCreation", 5}},
        {14, {"VXPairingReportSubreasonBrisvelSendRequest", 5}},
        {15, {"VXPairingReportSubreasonBrisvelSendResponse", 5}},
        {16, {"VXPairingReportSubreasonBrisvelResponseTimeout", 5}},
        {17, {"VXPairingReportSubreasonBrisvelResponseCreation", 5}},
        {18, {"VXPairingReportSubreasonCompanionBluetoothDiscoveryTimeout", 1}},
        {19, {"VXPairingReportSubreasonCompanionBluetoothConnectTimeout", 1}},
        {20, {"VXPairingReportSubreasonCompanionQLXConnectTimeout", 1}},
        {21, {"VXPairingReportSubreasonCompanionInitialPropertyReceiveTimeout", 1}},
        {22, {"VXPairingReportSubreasonTrovikInitialPropertyReceiveTimeout", 1}},
        {23, {"VXPairingReportSubreasonVeskaRegistryCompanionMessageSendFailure", 2}},
        {24, {"VXPairingReportSubreasonVeskaRegistryTrovikMessageSendFailure", 2}},
        {25, {"VXPairingReportSubreasonZizaziCompanionMessageSendFailure", 2}},
        {26, {"VXPairingReportSubreasonSetupTrovikSendFailure", 2}},
        {29, {"VXPairingReportSubreasonCompanionPairingClientDied", 4}},
        {30, {"VXPairingReportSubreasonTrovikPairingClientDied", 4}},
        {31, {"VXPairingReportSubreasonCompanionVeskaRegistryDied", 4}},
        {32, {"VXPairingReportSubreasonTrovikVeskaRegistryDied", 4}},
        {33, {"VXPairingReportSubreasonCompanionFileWriteError", 4}},
        {34, {"VXPairingReportSubreasonTrovikFileWriteError", 4}},
        {35, {"VXPairingReportSubreasonCompanionClientAbort", 5}},
        {36, {"VXPairingReportSubreasonTrovikClientAbort", 5}},
        {37, {"VXPairingReportSubreasonCompanionBluetoothConnectFailure", 1}},
        {38, {"VXPairingReportSubreasonCompanionBluetoothBadPIN", 0}},
        {39, {nullptr, 1}},
        {40, {nullptr, 200}},
        {41, {nullptr, 200}},
        {42, {nullptr, 200}},
        {43, {"VXPairingReportSubreasonAlreadyPairedWithDevice", 0}},
        {200, {"VXPairingReportSubreasonOther", 200}},
    };
    return table;
}

// Pairing error code -> subreason; the report string is the code's counter name.
const std::map<int64_t, uint32_t>& pairingErrorSubreasons() {
    static const std::map<int64_t, uint32_t> table{
        {0, 29},    // qipcError
        {1, 43},    // alreadyPairedError
        {2, 200},   // multiplePairError
        {3, 200},   // notInIdleStateError
        {4, 200},   // unknownDeviceError
        {5, 200},   // internalError
        {6, 19},    // connectTimeoutError
        {7, 37},    // btPairError
        {8, 29},    // lostQIPCError
        {9, 5},     // btTurnedOffError
        {10, 200},  // pairRequestTimeoutError
        {11, 31},   // restartedError
        {12, 19},   // btPairTimeoutError
        {13, 20},   // qlxConnectTimeoutError
        {14, 21},   // ipsTimeoutError
        {15, 2},    // qlxUnpairRequestError
        {16, 200},  // qipcPairUnpairRequestError
        {18, 200},  // daemonEnableError
        {19, 35},   // pairingAborted
        {21, 200},  // busyPairingOrUnpairing
        {22, 23},   // initialPropertySendFailure
        {23, 200},  // bluetoothUnpairTimeout
        {24, 23},   // trovikStateChangeRequestFailedToSend
        {25, 6},    // companionVersionTooOldForTrovik
        {26, 29},   // pairingClientTerminated
        {27, 33},   // diskFullError
        {28, 38},   // badPINError
        {29, 1},    // abortPairingUserRequested
        {30, 8},    // restriction
        {31, 19},   // passcodeEntryTimeout
        {32, 18},   // bluetoothDiscoveryTimeout
        {33, 39},   // qlxLocalPairingAPIFailure
        {34, 40},   // switchFailedDueToActiveAssertion
        {35, 41},   // configureStateRequestedDevicesNotCompatible
        {36, 42},   // pairedDeviceNotCompatibleWithQuickSwitch
    };
    return table;
}

KQValue optionalString(const std::optional<std::string>& text) { return text ? KQValue(*text) : KQValue(); }

std::optional<std::string> decodeOptionalString(KQCoder& coder, const char* key) {
    KQValue value = coder.decodeObjectOfClassForKey(KQValueClasses::string(), key);
    if (!value.isString()) return std::nullopt;
    return value.stringValue();
}

}  // namespace
}  // namespace kq::detail

const char* VXPairingReport::reasonName(uint32_t reason) {
    const auto& names = kq::detail::reasonNames();
    auto found = names.find(reason);
    return found == names.end() ? nullptr : found->second;
}

const char* VXPairingReport::subreasonName(uint32_t subreason) {
    const auto& table = kq::detail::subreasons();
    auto found = table.find(subreason);
    return found == table.end() ? nullptr : found->second.name;
}

const char* VXPairingReport::attemptTypeName(uint32_t type) {
    switch (type) {
    case 1:
        return "VXPairingReportAttemptTypeMagic";
    case 2:
        return "VXPairingReportAttemptTypePIN";
    default:
        return nullptr;
    }
}

uint32_t VXPairingReport::reasonForSubreason(uint32_t subreason) {
    const auto& table = kq::detail::subreasons();
    auto found = table.find(subreason);
    return found == table.end() ? 200 : found->second.reason;
}

std::shared_ptr<VXPairingReport> VXPairingReport::init() {
    std::shared_ptr<VXPairingReport> report(new VXPairingReport());
    KQLogDefault(vx_pairing_reporter_log(), "Initialized new VXPairingReport");
    return report;
}

std::shared_ptr<VXPairingReport> VXPairingReport::initWithCoder(KQCoder& coder) {
    using kq::detail::decodeOptionalString;
    auto report = init();
    // A missing key reads as 0, NO or none, not as the initial value.
    report->reason_ = static_cast<uint32_t>(coder.decodeInt32ForKey("reason"));
    report->subreason_ = static_cast<uint32_t>(coder.decodeInt32ForKey("subreason"));
    report->incorrectPINcount_ = static_cast<uint32_t>(coder.decodeInt32ForKey("incorrectPINcount"));
    report->pairingType_ = static_cast<uint32_t>(coder.decodeInt32ForKey("pairingType"));
    report->isAutomated_ = coder.decodeBoolForKey("isAutomated");
    report->tallydReportString_ = decodeOptionalString(coder, "tallydReportString");
    report->processName_ = decodeOptionalString(coder, "processName");
    report->abortPairingReason_ = decodeOptionalString(coder, "abortPairingReason");
    report->submitted_ = coder.decodeBoolForKey("submitted");
    if (auto error = coder.decodeObjectOfClassForKey(KQError::kqClass(), "originalError").objectAs<KQError>()) {
        report->originalError_ = error;
    }
    report->trovikBuild_ = decodeOptionalString(coder, "trovikBuild");
    report->trovikHardware_ = decodeOptionalString(coder, "trovikHardware");
    report->trovikMaxPairingVersion_ = coder.decodeInt32ForKey("trovikMaxPairingVersion");
    report->shouldFilePairingReport_ = coder.decodeBoolForKey("shouldFilePairingReport");
    report->lossOfQLXConnectivity_ = coder.decodeInt64ForKey("lossOfQLXConnectivity");
    return report;
}

void VXPairingReport::encodeWithCoder(KQCoder& coder) const {
    using kq::detail::optionalString;
    coder.encodeInt32ForKey(static_cast<int32_t>(reason_), "reason");
    coder.encodeInt32ForKey(static_cast<int32_t>(subreason_), "subreason");
    coder.encodeInt32ForKey(static_cast<int32_t>(incorrectPINcount_), "incorrectPINcount");
    coder.encodeInt32ForKey(static_cast<int32_t>(pairingType_), "pairingType");
    coder.encodeBoolForKey(isAutomated_, "isAutomated");
    coder.encodeObjectForKey(optionalString(tallydReportString_), "tallydReportString");
    coder.encodeObjectForKey(optionalString(processName_), "processName");
    coder.encodeObjectForKey(optionalString(abortPairingReason_), "abortPairingReason");
    coder.encodeBoolForKey(submitted_, "submitted");
    if (originalError_) {
        coder.encodeObjectForKey(KQValue(std::const_pointer_cast<KQError>(originalError_)), "originalError");
    }
    coder.encodeObjectForKey(optionalString(trovikBuild_), "trovikBuild");
    coder.encodeObjectForKey(optionalString(trovikHardware_), "trovikHardware");
    coder.encodeInt32ForKey(trovikMaxPairingVersion_, "trovikMaxPairingVersion");
    coder.encodeBoolForKey(shouldFilePairingReport_, "shouldFilePairingReport");
    coder.encodeInt64ForKey(lossOfQLXConnectivity_, "lossOfQLXConnectivity");
}

void VXPairingReport::setSubreason(uint32_t subreason) {
    if (subreason_ != 0 || reason_ != 0) return;
    subreason_ = subreason;
    reason_ = reasonForSubreason(subreason);
    if (!tallydReportString_) tallydReportString_ = KQFormat("missingOWDError%ld", static_cast<long>(subreason));
    KQLogDefault(vx_pairing_reporter_log(), "Set subreason: %{public}@", description());
}

void VXPairingReport::setSubreasonWithPairingError(const KQErrorRef& error) {
    // The domain is not consulted; no error reads as code 0.
    const int64_t code = error ? error->code() : 0;
    const auto& table = kq::detail::pairingErrorSubreasons();
    auto found = table.find(code);
    setTallydReportString(VXAggregateReporter::errorName(code));
    setSubreason(found == table.end() ? 200 : found->second);
}

void VXPairingReport::setTallydReportString(const std::string& text) {
    if (tallydReportString_ && *tallydReportString_ == "pairSuccess") tallydReportString_ = text;
}

void VXPairingReport::setProcessName(const std::string& name) {
    if (!processName_) processName_ = name;
}

void VXPairingReport::setAbortPairingReason(const std::string& reason) {
    if (!abortPairingReason_) abortPairingReason_ = reason;
}

void VXPairingReport::setSubmitted(bool submitted) {
    if (!submitted_) submitted_ = submitted;
}

void VXPairingReport::incrementIncorrectPINcount() {
    ++incorrectPINcount_;
    KQLogDefault(vx_pairing_reporter_log(), "Incremented incorrect pin count: %{public}@", description());
}

KQErrorRef VXPairingReport::detailedError() const {
    if (!originalError_ && reason_ == 0 && subreason_ == 0) return nullptr;
    KQDictionary details = originalError_ ? originalError_->userInfo() : KQDictionary();
    details.set("reason", KQValue(static_cast<uint64_t>(reason_)));
    details.set("subreason", KQValue(static_cast<uint64_t>(subreason_)));
    if (const char* name = reasonName(reason_)) details.set("reasonString", name);
    if (const char* name = subreasonName(subreason_)) details.set("subreasonString", name);
    return KQError::make(originalError_ ? originalError_->domain() : std::string("com.orvane.VeskaRegistry"),
                         originalError_ ? originalError_->code() : 0, details);
}

std::string VXPairingReport::description() const {
    using kq::detail::optionalString;
    return KQFormat(
        "Reason: %@\tSubreason: %@\tIncorrect PIN Count: %d\tPairing Type: %@\tIs Automated: %x\tTALLYD ReportString: "
        "%@\tProcess Name: %@\tAbort Pairing Reason: %@",
        KQValue(reasonName(reason_)), KQValue(subreasonName(subreason_)), incorrectPINcount_, KQValue(attemptTypeName(pairingType_)),
        isAutomated_ ? 1u : 0u, optionalString(tallydReportString_), optionalString(processName_),
        optionalString(abortPairingReason_));
}
