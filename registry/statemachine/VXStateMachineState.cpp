#include "registry/statemachine/VXStateMachineState.h"

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "registry/statemachine/VXStateMachineNames.h"
#include "registry/store/VXDataCollector.h"
#include "registry/store/VXPairingReporter.h"

#include <map>
#include <mutex>

KQ_REGISTER_SECURE_CODING(VXStateMachineState)

namespace kq::detail {
namespace {

constexpr uint32_t kUnknownClientSubreason = 35;
constexpr uint32_t kUnknownRemoteReasonSubreason = 36;
constexpr uint32_t kUnknownRemoteCodeSubreason = 200;

using ReasonTable = std::map<std::string, uint32_t>;

const std::map<std::string, ReasonTable>& clientAbortTable() {
    static const std::map<std::string, ReasonTable> table = [] {
        std::map<std::string, ReasonTable> made{
            {"Zizazi",
             {{"FailureExpiredInBackground", 3},
              {"FailureInActivation", 27},
              {"FailureInDiscovery", 18},
              {"FailureMessageFailedToSend", 25},
              {"FailurePairing", 3},
              {"VXPairedDeviceRegistryAbortPairingUserRequested", 1},
              {"UserDismissedSetupBecauseOfTroubleConnecting", 10},
              {"FailureInActivationUserActionable", 27}}},
            {"Setup",
             {{"BackgroundAssertionExpired", 4},
              {"ExpiredInBackground", 4},
              {"FailureTrovikVersionWasAhead", 6},
              {VXSetupUserTriggeredUnpairReason, 2},
              {"VXPairedDeviceRegistryAbortPairingUserRequested", 2}}},
        };
        ReasonTable brisvel;
        uint32_t subreason = 11;
        for (const char* reason : VXBrisvelAbortReasons) brisvel[reason] = subreason++;
        made[VXBrisvelProcessName] = brisvel;
        return made;
    }();
    return table;
}

const ReasonTable& remoteAbortReasonTable() {
    static const ReasonTable table{
        {"ExpiredInBackground", 4},
        {"FailureExpiredInBackground", 4},
        {"BackgroundAssertionExpired", 4},
        {"FailureTrovikVersionWasAhead", 7},
        {"FailurePairing", 36},
        {"FailureInActivation", 28},
        {"RemoteFailedActivation", 28},
        {"FailureInActivationUserActionable", 28},
        {"FailureMessageFailedToSend", 26},
        {VXSetupUserTriggeredUnpairReason, 2},
        {"UserDismissedSetupBecauseOfTroubleConnecting", 9},
    };
    return table;
}

const std::map<uint64_t, uint32_t>& remoteCodeTable() {
    static const std::map<uint64_t, uint32_t> table{{29, 2}, {22, 24}, {14, 22}, {11, 32}, {0, 30}, {27, 34}};
    return table;
}

uint32_t remoteSubreason(uint64_t code, const std::optional<std::string>& reason) {
    if (code == 19) {
        if (!reason) return kUnknownRemoteReasonSubreason;
        const auto& reasons = remoteAbortReasonTable();
        auto found = reasons.find(*reason);
        return found == reasons.end() ? kUnknownRemoteReasonSubreason : found->second;
    }
    const auto& codes = remoteCodeTable();
    auto found = codes.find(code);
    return found == codes.end() ? kUnknownRemoteCodeSubreason : found->second;
}

// The context's reports also name code 17, which the kit's list leaves unnamed; every
// other unnamed code comes back from the kit as "missingError<code>".
std::string reportNameOfCode(uint64_t code) {
    if (code == 17) return "activationError";
    return VXPairingErrorCodeName(static_cast<int64_t>(code));
}

std::string lastPathComponent(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const auto slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::mutex& submitterMutex() {
    static std::mutex mutex;
    return mutex;
}

VXStateMachineState::ReportSubmitter& submitterSlot() {
    // Finished attempts go to the pairing reporter unless a test takes them.
    static VXStateMachineState::ReportSubmitter* submitter = [] {
        auto* made = new VXStateMachineState::ReportSubmitter(&VXPairingReporter::submitReport);
        addTestResetHook([made] {
            std::lock_guard<std::mutex> lock(submitterMutex());
            *made = &VXPairingReporter::submitReport;
        });
        return made;
    }();
    return *submitter;
}

KQValue optionalValue(const std::optional<std::string>& text) { return text ? KQValue(*text) : KQValue(); }

std::optional<std::string> decodeString(KQCoder& coder, const char* key) {
    KQValue value = coder.decodeObjectOfClassForKey(KQValueClasses::string(), key);
    if (!value.isString()) return std::nullopt;
    return value.stringValue();
}

std::optional<KQUUID> decodeUUID(KQCoder& coder, const char* key) {
    KQValue value = coder.decodeObjectOfClassForKey(KQValueClasses::uuid(), key);
    if (!value.isUUID()) return std::nullopt;
    return value.uuidValue();
}

std::optional<KQDate> decodeDate(KQCoder& coder, const char* key) {
    KQValue value = coder.decodeObjectOfClassForKey(KQValueClasses::date(), key);
    if (!value.isDate()) return std::nullopt;
    return value.dateValue();
}

}  // namespace
}  // namespace kq::detail

std::shared_ptr<VXStateMachineState> VXStateMachineState::init() {
    std::shared_ptr<VXStateMachineState> state(new VXStateMachineState());
    state->startupEventQueue_ = std::vector<std::string>();
    state->pairingReport_ = VXPairingReport::init();
    state->qlxDisconnectCounter_ = -1;
    return state;
}

std::shared_ptr<VXStateMachineState> VXStateMachineState::initWithCoder(KQCoder& coder) {
    using namespace kq::detail;
    auto state = init();
    state->currentStateName_ = decodeString(coder, "currentStateName");
    state->deviceID_ = decodeUUID(coder, "deviceID");
    state->advertisedName_ = decodeString(coder, "advertisedName");
    state->isPairingVersionMismatched_ = coder.decodeBoolForKey("pairingVersionMismatched");
    state->remotePairingVersion_ = coder.decodeInt32ForKey("remotePairingVersion");
    state->isPairingClientProcessMonitoringDisabled_ = coder.decodeBoolForKey("pairingClientProcessMonitoringDisabled");
    state->trovikCompatibilityState_ = static_cast<uint16_t>(coder.decodeInt32ForKey("trovikCompatibilityState"));
    state->lastCompatibilityDialogDisplayDate_ = decodeDate(coder, "lastCompatibilityDialogDisplayDate");
    state->pairingStartEventName_ = decodeString(coder, "pairingStartEventName");
    if (auto report = coder.decodeObjectOfClassForKey<VXPairingReport>("pairingReport")) state->pairingReport_ = report;
    state->remoteDeviceBuild_ = decodeString(coder, "remoteDeviceBuild");
    state->screenName_ = decodeString(coder, "screenName");
    state->pairingStartTime_ = decodeDate(coder, "pairingStartTime");
    return state;
}

void VXStateMachineState::encodeWithCoder(KQCoder& coder) const {
    using kq::detail::optionalValue;
    coder.encodeObjectForKey(optionalValue(currentStateName_), "currentStateName");
    coder.encodeObjectForKey(deviceID_ ? KQValue(*deviceID_) : KQValue(), "deviceID");
    coder.encodeObjectForKey(optionalValue(advertisedName_), "advertisedName");
    coder.encodeBoolForKey(isPairingVersionMismatched_, "pairingVersionMismatched");
    coder.encodeInt32ForKey(static_cast<int32_t>(remotePairingVersion_), "remotePairingVersion");
    coder.encodeBoolForKey(isPairingClientProcessMonitoringDisabled_, "pairingClientProcessMonitoringDisabled");
    coder.encodeInt32ForKey(trovikCompatibilityState_, "trovikCompatibilityState");
    coder.encodeObjectForKey(lastCompatibilityDialogDisplayDate_ ? KQValue(*lastCompatibilityDialogDisplayDate_)
                                                                 : KQValue(),
                             "lastCompatibilityDialogDisplayDate");
    coder.encodeObjectForKey(optionalValue(pairingStartEventName_), "pairingStartEventName");
    coder.encodeObjectForKey(KQValue(pairingReport_), "pairingReport");
    coder.encodeObjectForKey(optionalValue(remoteDeviceBuild_), "remoteDeviceBuild");
    coder.encodeObjectForKey(optionalValue(screenName_), "screenName");
    coder.encodeObjectForKey(pairingStartTime_ ? KQValue(*pairingStartTime_) : KQValue(), "pairingStartTime");
}

bool VXStateMachineState::_isCurrentStateOneOf(std::initializer_list<const char*> names) const {
    if (!currentStateName_) return false;
    for (const char* name : names) {
        if (*currentStateName_ == name) return true;
    }
    return false;
}

bool VXStateMachineState::isOkayToStartOrRestartPairing() const {
    return !currentStateName_ || _isCurrentStateOneOf({VXStateNameBluetoothAdvertising, VXStateNameUnpaired});
}

bool VXStateMachineState::isPairing() const {
    return _isCurrentStateOneOf({VXStateNameBluetoothDiscovering, VXStateNameBluetoothAdvertising,
                                 VXStateNameCompleteBTQLXPairing, VXStateNameConfigure, VXStateNameEnablingDaemons,
                                 VXStateNameFinalizePairing, VXStateNameCompatibilityCheckState,
                                 VXStateNameCompatibilityUpdateState});
}

bool VXStateMachineState::shouldAllowConnectionDuringPairing() const {
    return _isCurrentStateOneOf(
        {VXStateNameCompatibilityCheckState, VXStateNameCompatibilityUpdateState, VXStateNameConfigure});
}

bool VXStateMachineState::isPaired() const {
    return _isCurrentStateOneOf({VXStateNamePaired, VXStateNameMigrationCheckState,
                                 VXStateNamePairedCompatibilityUpdateState, VXStateNamePairedConfigureState,
                                 VXStateNameFinalizePairing});
}

bool VXStateMachineState::isUnpaired() const {
    return !currentStateName_ || *currentStateName_ == VXStateNameUnpaired;
}

bool VXStateMachineState::isBusy() const { return !isPaired() && !isUnpaired(); }

void VXStateMachineState::setPairingError(const KQErrorRef& error) {
    if (!isPairing()) return;
    if (isPairingErrorSet()) {
        KQLogDefault(vx_daemon_log(),
                     "Not setting pairing error %{public}@ because pairing report has already recorded a failure "
                     "reason: %{public}@",
                     error, pairingReport_);
        return;
    }
    if (!error) return;
    KQLogError(vx_pairing_reporter_log(), "Setting pairing error: %{public}@", error);
    pairingReport_->setOriginalError(error);
    pairingReport_->setSubreasonWithPairingError(error);
}

KQErrorRef VXStateMachineState::pairingError() const { return pairingReport_->detailedError(); }

void VXStateMachineState::setPairingReportErrorForPairingClientReason(const std::string& clientPath,
                                                                      const std::string& reason) {
    if (!isPairing()) return;
    if (isPairingErrorSet()) {
        KQLogDefault(vx_daemon_log(),
                     "Not setting pairing report error because pairing report has already recorded a failure "
                     "reason: %{public}@",
                     pairingReport_);
        return;
    }
    KQLogDefault(vx_daemon_log(), "Setting pairing report with client: %{public}@\treason: %{public}@", clientPath,
                 reason);
    const std::string process = kq::detail::lastPathComponent(clientPath);
    pairingReport_->setProcessName(process);
    pairingReport_->setAbortPairingReason(reason);
    pairingReport_->setTallydReportString(KQFormat("pairingAborted.%@.%@", process, reason));

    uint32_t subreason = kq::detail::kUnknownClientSubreason;
    const auto& clients = kq::detail::clientAbortTable();
    if (auto client = clients.find(process); client != clients.end()) {
        if (auto found = client->second.find(reason); found != client->second.end()) subreason = found->second;
    }
    pairingReport_->setSubreason(subreason);
    pairingReport_->setOriginalError(vxGetPairingError(subreason == 1 || subreason == 2 ? 29 : 19));
}

void VXStateMachineState::setPairingReportErrorForRemoteErrorWithReason(uint64_t code, const OptionalString& reason) {
    if (!isPairing()) return;
    if (isPairingErrorSet()) {
        KQLogDefault(vx_daemon_log(),
                     "Not setting pairing remote error because pairing report has already recorded a failure "
                     "reason: %{public}@",
                     pairingReport_);
        return;
    }
    const KQValue reasonValue = kq::detail::optionalValue(reason);
    KQLogDefault(vx_daemon_log(), "Setting pairing error with error code: %lu\treason: %{public}@",
                 static_cast<unsigned long>(code), reasonValue);
    if (reason) pairingReport_->setAbortPairingReason(*reason);
    const std::string codeName = kq::detail::reportNameOfCode(code);
    pairingReport_->setTallydReportString(KQFormat("remoteUnpair.%@.%@", codeName, reasonValue));
    pairingReport_->setSubreason(kq::detail::remoteSubreason(code, reason));
}

void VXStateMachineState::
    submitPairingReportWithPairingAttemptCounterAndSwitchCounterAndPairedDeviceCountAndTrovikHardwareAndTrovikSerialAndBuildTypeAndEnclosureMaterialShouldLogOnly(
        uint32_t attemptCounter, uint32_t switchCounter, uint32_t pairedDeviceCount, const OptionalString& hardware,
        const OptionalString& serial, const OptionalString& buildType, uint32_t enclosureMaterial, bool logOnly) {
    if (pairingReport_->submitted()) {
        KQLogDefault(vx_daemon_log(), "Pairing report already submitted: %{public}@", pairingReport_);
        return;
    }
    pairingReport_->setAttemptCounter(attemptCounter);
    pairingReport_->setTrovikBuild(remoteDeviceBuild_);
    pairingReport_->setTrovikHardware(hardware);
    pairingReport_->setFinalScreenName(screenName_);
    pairingReport_->setSwitchCounter(switchCounter);
    pairingReport_->setPairedDeviceCount(pairedDeviceCount);
    pairingReport_->setTrovikSerial(serial);
    pairingReport_->setLossOfQLXConnectivity(qlxDisconnectCounter_);
    pairingReport_->setTrovikBuildtype(buildType);
    pairingReport_->setTrovikEnclosureMaterial(enclosureMaterial);
    qlxDisconnectCounter_ = -1;

    uint32_t duration = 0;
    if (pairingStartTime_) {
        const double seconds = KQDate::now().timeIntervalSinceDate(*pairingStartTime_);
        // A clock set back would otherwise wrap to a huge duration.
        duration = seconds > 0 ? static_cast<uint32_t>(seconds) : 0;
    }
    pairingReport_->setFinalDurationSeconds(duration);

    uint32_t retries = 0;
    if (auto collector = VXDataCollector::sharedInstance()) {
        retries = static_cast<uint32_t>(collector->getValueForKey(VXDataCollectorBTPairingRetryCountKey).integerValue());
    }
    pairingReport_->setBtPairingRetryCount(retries);

    KQLogDefault(vx_daemon_log(), "%@ubmitting pairing report: %{public}@", logOnly ? "Log only- NOT s" : "S",
                 pairingReport_);
    if (!logOnly) {
        ReportSubmitter submitter;
        {
            std::lock_guard<std::mutex> lock(kq::detail::submitterMutex());
            submitter = kq::detail::submitterSlot();
        }
        if (submitter) submitter(pairingReport_);
    }
    pairingReport_->setSubmitted(true);
}

void VXStateMachineState::setReportSubmitter(ReportSubmitter submitter) {
    std::lock_guard<std::mutex> lock(kq::detail::submitterMutex());
    kq::detail::submitterSlot() = std::move(submitter);
}

bool VXStateMachineState::didPairingReportRecordAFailure() const {
    const uint32_t subreason = pairingReport_->subreason();
    return subreason == 6 || subreason == 8 || subreason == 38 || subreason == 43 || pairingReport_->reason() != 0;
}

bool VXStateMachineState::isPairingErrorSet() const {
    return pairingReport_->reason() != 0 || pairingReport_->subreason() != 0;
}

uint16_t VXStateMachineState::compatibilityStateWithStateName(const OptionalString& name) {
    static const std::map<std::string, uint16_t> table{
        {VXStateNameCompatibilityCheckState, 1},
        {VXStateNameMigrationCheckState, 1},
        {VXStateNameCompleteBTQLXPairing, 1},
        {VXStateNameCompatibilityUpdateState, 2},
        {VXStateNamePairedCompatibilityUpdateState, 2},
        {VXStateNameConfigure, 3},
        {VXStateNamePairedConfigureState, 3},
        {VXStateNamePaired, 4},
        {VXStateNameEnablingDaemons, 4},
        {VXStateNameFinalizePairing, 4},
    };
    if (!name) return 0;
    auto found = table.find(*name);
    return found == table.end() ? 0 : found->second;
}

std::string VXStateMachineState::description() const {
    return KQFormat("Current State:%@ Error:%@ BTID:%@", kq::detail::optionalValue(currentStateName_), pairingError(),
                    deviceID_ ? KQValue(deviceID_->UUIDString()) : KQValue());
}
