// What the daemon does while a watch's recovery runs: it drops everything that
// belongs to the watch being unpaired when the recovery begins, records the
// unpair (with the report of a failed pairing), and removes the record at the
// end. Also the watch's own request to be unpaired.

#include "platform/core/KQString.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/kits/registry/VXSecureDevicePropertyStore.h"
#include "platform/log/KQLog.h"
#include "platform/stores/accounts/ATAccount.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/daemon/VXTethraFacade.h"
#include "registry/devicelink/VXConnectivityPublisher.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/statemachine/VXRecoveryStepRemoteUnpair.h"
#include "registry/statemachine/VXStateMachine.h"
#include "registry/statemachine/VXStateMachineState.h"
#include "registry/statemachine/VXUnixProcessSignaler.h"
#include "registry/store/VXActiveDeviceAssertionManager.h"
#include "registry/store/VXPairingReport.h"
#include "registry/store/VXSimpleReferenceCounter.h"
#include "registry/workflows/KWMigrationKeyPusher.h"

namespace {
KQLogHandle log() { return vx_daemon_log(); }
std::shared_ptr<VXQueue> daemonQueue() { return VXQueue::registryDaemonQueue(); }
constexpr int64_t kRemoteUnpairPairingError = 15;

std::shared_ptr<VXRecoveryStepRemoteUnpair> remoteUnpairStep(const std::shared_ptr<VXRecoveryManager>& manager) {
    if (!manager) return nullptr;
    return std::dynamic_pointer_cast<VXRecoveryStepRemoteUnpair>(
        manager->objectForKeyedSubscript(VXRecoveryStepRemoteUnpair::kqClass()));
}

std::optional<std::string> stringOf(const KQValue& value) {
    if (!value.isString()) return std::nullopt;
    return value.stringValue();
}
}  // namespace

// ---- the recovery manager's calls

void VXPairingDaemon::recoveryManagerActiveStateDidChange(const std::shared_ptr<VXRecoveryManager>& manager,
                                                          bool active) {
    if (!active) return;
    unpairInFlight_.reset();
    if (manager && manager->deviceID() && manager->deviceID() == mirrorOfActiveDeviceID_ && pairingClients_)
        pairingClients_->removeAllObjects();
    _castRecoveryVote();
    clearPairingTransaction();
    if (pairingClients_) pairingClients_->removeAllObjects();
}

void VXPairingDaemon::recoveryManagerDidBeginRecovery(const std::shared_ptr<VXRecoveryManager>& manager) {
    VXUnixProcessSignaler::killProcessNamed(ATAccountsDaemonProcessName);
    if (pairingClients_) pairingClients_->removeAllObjects();
    KQQueue::main()->async([weak = kq::weakSelf(this)] {
        auto self = weak.lock();
        if (!self || !self->pairingInitialSyncSwitchAssertion_) return;
        KQLogDefault(log(), "recoveryManagerDidBeginRecovery: clearing _pairingInitialSyncSwitchAssertion");
        VXActiveDeviceAssertionManager::sharedInstance()->releaseAssertionWithIdentifier(
            *self->pairingInitialSyncSwitchAssertion_);
        self->pairingInitialSyncSwitchAssertion_.reset();
    });
    if (!delayPairingRequestQueueSuspended_) {
        delayPairingRequestQueueSuspended_ = true;
        VXQueue::delayPairingRequestQueue()->suspend();
    }
    logIfVersionsAreOverridden();
    auto state = activeMachine_ ? activeMachine_->state() : nullptr;
    isPairedWhenUnpairing_ = state && state->isPaired();
    const auto unpairedID = state ? state->deviceID() : std::nullopt;
    if (unpairedID) sendUnpairMessageUnpairingFromPairedState(*unpairedID, isPairedWhenUnpairing_);
    notifyStateChangedWithCompletion(nullptr);
    if (kw_) kw_->resetWithMachine(nullptr);
    if (activeMachine_) activeMachine_->invalidate();
    for (const VXRemoteObjectRef& service : std::vector<VXRemoteObjectRef>{qlxServiceCloud_, qlxServiceClassA_,
                                                                           qlxServiceClassC_, qlxService_})
        if (service) service->invalidate();
    neighbours_->migrationAutoTriggerSetCloud(nullptr);
    if (migrationKeyPusher_) migrationKeyPusher_->setKeyChannel(nullptr);
    qlxServiceCloud_.reset();
    qlxServiceClassA_.reset();
    qlxServiceClassC_.reset();
    qlxService_.reset();
    if (unpairedID) cancelCompanionBluetoothPairingRequest(*unpairedID);
    forceEndAdvertising();
    forceEndDiscovery();
    if (auto step = remoteUnpairStep(manager)) {
        if (state && state->pairingError() && !isPairedWhenUnpairing_)
            step->setPairingErrorCode(static_cast<uint64_t>(state->pairingError()->code()));
        step->setWasNotPaired(!isPairedWhenUnpairing_);
    }
    bool keepTriggerFile = false;
    grabRegistryWithReadBlock([&](const Collection& collection, const SecureStore&) {
        if (!collection) return;
        collection->enumerateDevices([&](const KQUUID& id, const std::shared_ptr<const VXDevice>& device) {
            if (id != unpairedID && (device->isPaired() || device->isArchived())) keepTriggerFile = true;
        });
    });
    if (keepTriggerFile) {
        KQLogDefault(log(), "Not going to delete the unpair trigger file.");
    } else {
        KQLogDefault(log(), "Going to delete the unpair trigger file!");
        daemonQueue()->dispatchAsync([weak = kq::weakSelf(this)] {
            if (auto self = weak.lock()) self->createUnpairTriggerFile(false);
        });
    }
}

void VXPairingDaemon::recoveryManagerDidEndRecovery(const std::shared_ptr<VXRecoveryManager>& manager) {
    const auto deviceID = manager ? manager->deviceID() : std::nullopt;
    unpairInFlight_.reset();
    for (const auto& [bluetoothID, pairingID] : std::map<KQUUID, KQUUID>(bluetoothIDToPairingID_))
        if (pairingID == deviceID) bluetoothIDToPairingID_.erase(bluetoothID);
    if (deviceID) {
        pairingIDToBluetoothPeer_.erase(*deviceID);
        nukeCompletion(*deviceID, nullptr);
        return;
    }
    KQLogError(log(), "recoveryManagerDidEndRecovery no deviceID in recovery manager so not deleting anything");
    if (recoveryStatusCodeVote_) recoveryStatusCodeVote_->invalidate();
    recoveryStatusCodeVote_.reset();
}

// ---- recording the unpair

void VXPairingDaemon::sendUnpairMessageUnpairingFromPairedState(const KQUUID& pairingID, bool fromPairedState) {
    auto state = activeMachine_ ? activeMachine_->state() : nullptr;
    const KQErrorRef error = state ? state->pairingError() : nullptr;
    const bool didFail = !fromPairedState && state && state->didPairingReportRecordAFailure();
    KQLogDefault(log(), "deviceID=%{public}@ error=%{public}@ didFail=%@", pairingID.UUIDString(),
                 error ? error->domain() + " " + std::to_string(error->code()) : std::string("(null)"), KQString::yesNo(didFail));
    struct Facts {
        uint32_t switchIndex = 0;
        uint32_t deviceCount = 0;
        std::optional<std::string> hardware, buildType, serial;
        uint32_t enclosure = 0;
    } facts;
    const bool internal = isInternalInstall();
    grabHistoryWithWriteBlock([&](const auto& history, const SecureStore& secure) {
        facts.switchIndex = history->switchIndex();
        const auto& collection = history->deviceCollection();
        facts.deviceCount = static_cast<uint32_t>(collection->count());
        auto device = collection->objectForKeyedSubscript(pairingID);
        if (!device) return false;
        facts.hardware = stringOf(device->valueForProperty(VXDevicePropertyHWModelString));
        facts.buildType = stringOf(device->valueForProperty(VXDevicePropertyBuildType));
        const KQValue enclosure = device->valueForProperty(VXDevicePropertyEnclosureMaterial);
        facts.enclosure = enclosure.isNumber() ? static_cast<uint32_t>(enclosure.intValue()) : 0;
        if (internal && device->valueForProperty(VXDevicePropertyIsInternalInstall).boolValue()) {
            const KQValue serial = device->valueForProperty(VXDevicePropertySerialNumber);
            facts.serial = stringOf(secure ? secure->resolve(serial) : serial);
        }
        VXDevicePropertyDiffs diffs = {
            {VXDevicePropertyIsPaired, VXDevicePropertyDiffType::addValue(false)},
            {VXDevicePropertyPairingStatusBluetoothPaired, VXDevicePropertyDiffType::remove()},
            {VXDevicePropertyLastPairingError,
             didFail && error ? VXDevicePropertyDiffType::addValue(KQValue(error)) : VXDevicePropertyDiffType::remove()},
        };
        // Change type 1, as the other writes into an existing record.
        auto diff = VXDeviceCollectionDiff::initWithDevice(pairingID, std::move(diffs), VXDiffChangeType::Update);
        return history->applyDiff(*diff) != nullptr;
    });
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this), state, error, didFail, fromPairedState, facts] {
        auto self = weak.lock();
        if (!self || !state) return;
        if (state->qlxDisconnectCounter() != -1 && self->connectivityPublisher_)
            state->setQlxDisconnectCounter(self->connectivityPublisher_->getDropoutCounter() -
                                           state->qlxDisconnectCounter());
        bool failed = didFail;
        if (!fromPairedState) {
            state->setPairingError(error);
            if (state->pairingReport() && state->pairingReport()->shouldFilePairingReport())
                state->submitPairingReportWithPairingAttemptCounterAndSwitchCounterAndPairedDeviceCountAndTrovikHardwareAndTrovikSerialAndBuildTypeAndEnclosureMaterialShouldLogOnly(
                    self->pairingAttemptCounter_, facts.switchIndex, facts.deviceCount, facts.hardware, facts.serial,
                    facts.buildType, facts.enclosure, false);
            ++self->pairingAttemptCounter_;
            self->_saveVXState();
            failed = state->didPairingReportRecordAFailure();
        }
        if (failed && self->isInternalInstall()) self->displayRunZizaziDialogVariant(4);
    });
}

// ---- the watch asks to be unpaired

void VXPairingDaemon::remoteObjectReceivedUnpairRequest(const std::shared_ptr<VXRemoteObjectClassD>&,
                                                        const std::optional<std::string>& advertisedName,
                                                        bool shouldObliterate, bool shouldBrick,
                                                        bool shouldPreserveESim,
                                                        std::optional<int32_t> pairingFailureCode,
                                                        const std::optional<std::string>& abortReason,
                                                        const VXRemoteObjectMessageRef& requestIdentifier,
                                                        const std::optional<KQUUID>& fromQLXBTUUID) {
    auto state = activeMachine_ ? activeMachine_->state() : nullptr;
    if (!state) return;
    const bool paired = state->isPaired();
    if (paired && !shouldObliterate) {
        KQLogDefault(log(), "Unpairing when already paired- forcing obliteration.");
        shouldObliterate = true;
    }
    KQLogDefault(log(), "shouldObliterate=%@ shouldBrick=%@ advertised name %{public}@ shouldPreserveESim=%@",
                 KQString::yesNo(shouldObliterate), KQString::yesNo(shouldBrick), advertisedName.value_or("(null)"),
                 KQString::yesNo(shouldPreserveESim));
    if (advertisedName != state->advertisedName()) {
        KQLogError(log(), "advertised name %{public}@ does not match current pairing", advertisedName.value_or("(null)"));
        return;
    }
    // The name is advertised to everyone nearby: a sender that is known and not our watch is not obeyed.
    if (fromQLXBTUUID) {
        const auto ours = _bluetoothIDOfActiveStateMachineDevice();
        if (ours != fromQLXBTUUID) {
            KQLogError(log(), "unpair request from %{public}@, which is not the watch being paired; ignored",
                       fromQLXBTUUID->UUIDString());
            return;
        }
    }
    auto manager = activeRecoveryManager_;
    if (!manager || !manager->containsSteps()) return;
    if (auto step = remoteUnpairStep(manager)) {
        if (requestIdentifier && requestIdentifier->protobuf() && requestIdentifier->protobuf()->context())
            step->setRemoteUnpairRequestID(
                KQUUID::initWithUUIDString(requestIdentifier->protobuf()->context()->outgoingResponseIdentifier()));
        if (shouldObliterate || shouldBrick) {
            step->setObliterationEnabled(true);
            if (shouldBrick) step->setBrickEnabled(true);
            if (shouldPreserveESim) step->setPreserveESimEnabled(true);
        }
    }
    manager->writeRecoveryDatabase();
    if (!paired && !state->pairingError()) {
        if (pairingFailureCode) {
            KQLogError(log(), "pairing failure code returned from paired device: %ld/%{public}@",
                       static_cast<long>(*pairingFailureCode), abortReason.value_or("(null)"));
            state->setPairingReportErrorForRemoteErrorWithReason(static_cast<uint64_t>(*pairingFailureCode),
                                                                 abortReason);
        }
        state->setPairingError(vxGetPairingError(kRemoteUnpairPairingError));
    }
    KQLogDefault(log(), "QLX unpair message- enhanced recovery triggered");
    startRecovery();
}
